// Clip::sampleTrack against a reference written in double precision from
// the track sampling rule: whole cycles c = floor(t / e) and u = t - c e
// (looping) or u = clamp(t, 0, e); frame position v = u 3000 / k, i =
// floor(v), f = v - i; value i sits at frame position i + 1, the value
// before value 0 is last - D looping and first otherwise, D = (last - first)
// n / (n - 1) is the drift of one cycle; past the last value the last value
// holds; every cycle adds one D.
#include "formats/anim/Clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace qz::anim {
namespace {

double referenceCurve(const std::vector<float>& curve, int n, int k, bool loop, double time) {
    if (curve.empty()) return 0.0;
    const double e = double(n) * k / 3000.0;
    double c = 0.0, u = 0.0;
    if (loop) {
        c = std::floor(time / e);
        u = std::clamp(time - c * e, 0.0, e); // rounding may leave it a hair outside
    } else {
        u = std::clamp(time, 0.0, e);
    }
    const double v = u * 3000.0 / k;
    const double i = std::floor(v);
    const double f = v - i;
    const double first = curve.front(), last = curve.back();
    const double drift = n == 1 ? 0.0 : (last - first) * n / (n - 1);
    if (i >= n) return last + c * drift;
    const size_t at = size_t(i);
    const double before = at > 0 ? double(curve[at - 1]) : loop ? last - drift : first;
    return f * double(curve[at]) + (1.0 - f) * before + c * drift;
}

/// A random clip of one bone: each of its nine curves full or empty.
Clip randomClip(std::mt19937& rng, int n, int k) {
    std::uniform_real_distribution<float> value(-200.0f, 200.0f);
    Clip clip;
    clip.frameCount = uint16_t(n);
    clip.frameTicks = uint16_t(k);
    clip.tracks.resize(1);
    for (std::vector<float>& curve : clip.tracks[0].channels) {
        if (rng() % 4 == 0) continue; // an empty curve reads as 0
        for (int i = 0; i < n; ++i) curve.push_back(value(rng));
    }
    return clip;
}

TEST(TrackReference, SampleTrackMatchesTheDoublePrecisionRule) {
    std::mt19937 rng(20261219);
    const int frameTicks[] = {1, 37, 100, 250, 3000};
    int checked = 0;
    for (int round = 0; round < 60; ++round) {
        const int n = 1 + int(rng() % 12);
        const int k = frameTicks[rng() % std::size(frameTicks)];
        const Clip clip = randomClip(rng, n, k);
        const double e = double(n) * k / 3000.0;
        // Times inside and around the clip, on frame and cycle boundaries too.
        std::vector<double> times;
        std::uniform_real_distribution<double> anywhere(-3.0 * e, 4.0 * e);
        for (int j = 0; j < 20; ++j) times.push_back(anywhere(rng));
        for (int j = -2 * n; j <= 3 * n; ++j) times.push_back(double(j) * k / 3000.0);
        for (int cycle = -2; cycle <= 3; ++cycle) times.push_back(cycle * e);
        for (const bool loop : {false, true})
            for (const int row : {0, 3, 6})
                for (const double t : times) {
                    const glm::vec3 got = clip.sampleTrack(loop, row, t);
                    for (int axis = 0; axis < 3; ++axis) {
                        const double want = referenceCurve(clip.tracks[0].channels[size_t(row + axis)], n, k, loop, t);
                        ASSERT_NEAR(got[axis], want, 2e-4 * (1.0 + std::fabs(want)))
                            << "n " << n << " k " << k << " loop " << loop << " row " << row << " axis " << axis
                            << " t " << t;
                        ++checked;
                    }
                }
    }
    EXPECT_GT(checked, 10000);
}

TEST(TrackReference, OneLoopLaterAddsOneDrift) {
    // Uneven steps, so that the drift (last - first) n / (n - 1) is not the
    // last value: n = 5, first 3, last 43, drift 50.
    Clip clip;
    clip.frameCount = 5;
    clip.frameTicks = 100;
    clip.tracks.resize(1);
    clip.tracks[0].channels[6] = {3.0f, 4.0f, 20.0f, 21.0f, 43.0f};
    const double e = 5.0 * 100.0 / 3000.0;
    const double drift = (43.0 - 3.0) * 5.0 / 4.0;
    for (const double t : {0.0, 0.01, 0.05, 0.1, e - 1e-9}) {
        for (int cycles = -3; cycles <= 4; ++cycles) {
            const double now = clip.sampleTrack(true, 6, t).x;
            const double later = clip.sampleTrack(true, 6, t + cycles * e).x;
            EXPECT_NEAR(later - now, cycles * drift, 1e-4) << t << " " << cycles;
        }
        // Not looping, the track ends on the last value and drifts no more.
        EXPECT_NEAR(clip.sampleTrack(false, 6, t + 2.0 * e).x, 43.0, 1e-6);
    }
    // One frame: no drift at all.
    Clip still = clip;
    still.frameCount = 1;
    still.tracks[0].channels[6] = {7.0f};
    EXPECT_EQ(still.sampleTrack(true, 6, 12.3).x, 7.0f);
}

} // namespace
} // namespace qz::anim
