#pragma once
// The run report printed by the Vulkan back end's shutdown when present
// statistics were asked for (QZ_VK_PRESENT_STATS): the pacing of the
// presents and the mean GPU time of each pass. Pure: computed from the
// recorded stamps, counters and GPU records, no device involved.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qz::render::vk {

/// The eleven GPU intervals of one frame, milliseconds, in report order:
/// uploads+BLAS, TLAS, shadow map, reflection, scene, copies+screen, water,
/// fx, FSR masks, post, FSR/end.
using GpuFrameTimes = std::array<double, 11>;

/// Statistics of the intervals between consecutive present stamps, all in
/// milliseconds except `presents`.
struct IntervalStats {
    std::size_t presents = 0; ///< number of stamps (intervals + 1)
    double totalMs = 0.0;     ///< sum of the intervals
    double meanMs = 0.0;
    double medianMs = 0.0;    ///< sorted element at index n / 2 (the upper middle for even n)
    double sdMs = 0.0;        ///< population standard deviation
    double p99Ms = 0.0;       ///< sorted element at index 99 n / 100 (integer division)
    double evenMeanMs = 0.0;  ///< mean of the intervals with even index (d0, d2, ...)
    double oddMeanMs = 0.0;   ///< mean of the intervals with odd index; 0 when there is none
};

/// The statistics of `stampsNs` (steady-clock nanoseconds, in present
/// order). Fewer than 2 stamps give zero statistics with `presents` set.
IntervalStats intervalStats(std::span<int64_t const> stampsNs);

/// Mean of each of the eleven figures over the last `window` records
/// (all of them when `window` exceeds the count; zeros for an empty window).
GpuFrameTimes gpuMeans(std::span<GpuFrameTimes const> records, std::size_t window);

/// What the report reads of the renderer.
struct RunReportInputs {
    std::span<int64_t const> presentTimesNs;  ///< stamp of every present, nanoseconds
    uint64_t presentCount = 0;                ///< real frames presented
    uint64_t generatedCount = 0;              ///< presents that carried a generated frame
    int64_t fenceWaitNs = 0;                  ///< total frame-fence wait
    int64_t acquireNs = 0;                    ///< total time in vkAcquireNextImageKHR
    int64_t presentCallNs = 0;                ///< total time in vkQueuePresentKHR
    std::span<GpuFrameTimes const> gpuFrames; ///< one record per frame whose timestamps were read
};

/// The presents line (with its newline).
std::string presentsLine(IntervalStats const& s, RunReportInputs const& in);

/// One GPU line (with its newline) for a window of `window` records.
std::string gpuLine(std::size_t window, GpuFrameTimes const& means);

/// The whole report: empty with fewer than 3 stamps; else the presents line
/// and, when there are GPU records, two GPU lines (all records, then the
/// last min(count, 500)).
std::string runReport(RunReportInputs const& in);

}  // namespace qz::render::vk
