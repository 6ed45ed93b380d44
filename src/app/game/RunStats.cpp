#include "app/game/RunStats.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace qz::app {

SampleStats sampleStats(std::span<const double> samples) {
    SampleStats s;
    s.count = samples.size();
    if (samples.empty()) return s;
    std::vector<double> sorted(samples.begin(), samples.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    s.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / double(n);
    s.median = sorted[n / 2];
    s.p95 = sorted[std::min(n * 95 / 100, n - 1)];
    s.max = sorted[n - 1];
    return s;
}

std::string frameTimeLine(std::span<const double> frameTimesMs) {
    if (frameTimesMs.empty()) return {};
    const SampleStats s = sampleStats(frameTimesMs);
    char line[256];
    std::snprintf(line, sizeof line, "qz-game: frame time mean %.3f ms p95 %.3f ms max %.3f ms (%zu frames)\n",
                  s.mean, s.p95, s.max, s.count);
    return line;
}

std::string tickTimeLine(std::span<const double> tickTimesMs, const PhaseMillis& phases) {
    if (tickTimesMs.empty()) return {};
    const SampleStats s = sampleStats(tickTimesMs);
    const double n = double(s.count);
    char line[320];
    std::snprintf(line, sizeof line,
                  "qz-game: tick time mean %.3f ms median %.3f ms p95 %.3f ms, script %.3f ms, physics %.3f ms, "
                  "player %.3f ms (%zu ticks)\n",
                  s.mean, s.median, s.p95, phases.script / n, phases.physics / n, phases.player / n, s.count);
    return line;
}

} // namespace qz::app
