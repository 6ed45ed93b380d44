#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace qz::app {

/// The summary of a list of time samples in milliseconds.
struct SampleStats {
    double mean = 0.0;
    double median = 0.0; ///< sorted[n / 2]: the upper middle value of an even count
    double p95 = 0.0;    ///< sorted[min(n * 95 / 100, n - 1)], integer arithmetic
    double max = 0.0;
    std::size_t count = 0;
};

/// The statistics of `samples`; all zero for an empty list.
SampleStats sampleStats(std::span<const double> samples);

/// Per-tick averages of the World's phase timers over the recorded ticks.
struct PhaseMillis {
    double script = 0.0;  ///< ms summed over the recorded ticks
    double physics = 0.0;
    double player = 0.0;
};

/// The frame-time line of the exit report ("qz-game: frame time mean ...",
/// ending in a newline); empty when there is no sample.
std::string frameTimeLine(std::span<const double> frameTimesMs);

/// The tick-time line of the exit report, the phase sums divided by the
/// number of ticks; empty when there is no sample.
std::string tickTimeLine(std::span<const double> tickTimesMs, const PhaseMillis& phases);

} // namespace qz::app
