#include "render/vk/frame/VkRunReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qz::render::vk {

namespace {

/// GPU records averaged by the second GPU line at most.
constexpr std::size_t kRecentGpuFrames = 500;

template <typename... Args>
std::string format(char const* fmt, Args... args) {
    int const n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), fmt, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

IntervalStats intervalStats(std::span<int64_t const> stampsNs) {
    IntervalStats s;
    s.presents = stampsNs.size();
    if (stampsNs.size() < 2) return s;
    std::vector<double> d;
    d.reserve(stampsNs.size() - 1);
    for (std::size_t i = 1; i < stampsNs.size(); ++i)
        d.push_back(static_cast<double>(stampsNs[i] - stampsNs[i - 1]) / 1e6);
    std::size_t const n = d.size();

    double even = 0.0;
    double odd = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        s.totalMs += d[i];
        (i % 2 == 0 ? even : odd) += d[i];
    }
    s.meanMs = s.totalMs / static_cast<double>(n);
    double squares = 0.0;
    for (double v : d) squares += (v - s.meanMs) * (v - s.meanMs);
    s.sdMs = std::sqrt(squares / static_cast<double>(n));
    s.evenMeanMs = even / static_cast<double>((n + 1) / 2);
    s.oddMeanMs = n / 2 > 0 ? odd / static_cast<double>(n / 2) : 0.0;

    std::sort(d.begin(), d.end());
    s.medianMs = d[n / 2];
    s.p99Ms = d[99 * n / 100];
    return s;
}

GpuFrameTimes gpuMeans(std::span<GpuFrameTimes const> records, std::size_t window) {
    GpuFrameTimes mean{};
    std::size_t const w = std::min(window, records.size());
    if (w == 0) return mean;
    for (GpuFrameTimes const& r : records.last(w))
        for (std::size_t k = 0; k < mean.size(); ++k) mean[k] += r[k];
    for (double& v : mean) v /= static_cast<double>(w);
    return mean;
}

std::string presentsLine(IntervalStats const& s, RunReportInputs const& in) {
    std::size_t const n = s.presents > 0 ? s.presents - 1 : 0;
    // Identical stamps give a zero span: report a rate of 0 rather than inf.
    double const rate = s.totalMs > 0.0 ? static_cast<double>(n) * 1000.0 / s.totalMs : 0.0;
    double const realFrames = in.presentCount > 0 ? static_cast<double>(in.presentCount) : 1.0;
    return format("qz: presents %zu in %.2f s = %.1f/s (real %llu, generated %llu); interval mean %.2f ms "
                  "median %.2f sd %.2f p99 %.2f; alternate intervals %.2f / %.2f ms; per real frame: fence wait "
                  "%.2f ms, acquire %.2f ms, vkQueuePresentKHR %.2f ms\n",
                  s.presents, s.totalMs / 1000.0, rate, static_cast<unsigned long long>(in.presentCount),
                  static_cast<unsigned long long>(in.generatedCount), s.meanMs, s.medianMs, s.sdMs, s.p99Ms,
                  s.evenMeanMs, s.oddMeanMs, static_cast<double>(in.fenceWaitNs) * 1e-6 / realFrames,
                  static_cast<double>(in.acquireNs) * 1e-6 / realFrames,
                  static_cast<double>(in.presentCallNs) * 1e-6 / realFrames);
}

std::string gpuLine(std::size_t window, GpuFrameTimes const& m) {
    return format("qz: GPU ms per frame (last %zu): uploads+BLAS %.2f, TLAS %.2f, shadow map %.2f, reflection "
                  "%.2f, scene %.2f, copies+screen %.2f, water %.2f, fx %.2f, FSR masks %.2f, post %.2f, "
                  "FSR/end %.2f\n",
                  window, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10]);
}

std::string runReport(RunReportInputs const& in) {
    if (in.presentTimesNs.size() < 3) return {};
    std::string out = presentsLine(intervalStats(in.presentTimesNs), in);
    std::size_t const m = in.gpuFrames.size();
    if (m == 0) return out;
    for (std::size_t w : {m, std::min(m, kRecentGpuFrames)}) out += gpuLine(w, gpuMeans(in.gpuFrames, w));
    return out;
}

}  // namespace qz::render::vk
