// Wave heights against a double-precision sum, and the current's sink,
// source and channel rules with the 64-unit surface rule.
#include "game/world/unit/WaterVolume.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

/// A volume record of `bytes` bytes (a multiple of 12), floats set by index.
struct Record {
    formats::MarkupItem item;
    explicit Record(size_t bytes) {
        item.kind = 10;
        item.points.assign(bytes / 12, glm::vec3(0.0f));
    }
    Record& f(size_t index, float v) {
        WaterVolume::setRecordFloat(item, index, v);
        return *this;
    }
    Record& v(size_t index, glm::vec3 p) { return f(index, p.x).f(index + 1, p.y).f(index + 2, p.z); }
};

Record wavy(size_t bytes) {
    Record r(bytes);
    r.f(5, 100.0f);
    r.v(15, {0.01f, 0.02f, 1.5f}).f(27, 3.0f);
    r.v(18, {-0.03f, 0.005f, 0.7f}).f(30, 1.25f);
    r.v(21, {0.0f, 0.0f, 0.0f}).f(33, 9.0f); // no wave vector or speed: cos(0) - 1 = 0
    r.v(24, {0.002f, 0.0f, 2.2f}).f(36, 0.5f);
    return r;
}

double referenceHeight(const formats::MarkupItem& v, glm::vec2 xy, double time) {
    const double t = double(float(std::fmod(time, 628.3185307179587)));
    double h = 0.0;
    for (size_t k = 0; k < 4; ++k) {
        const double kx = WaterVolume::recordFloat(v, 15 + 3 * k), ky = WaterVolume::recordFloat(v, 16 + 3 * k);
        const double w = WaterVolume::recordFloat(v, 17 + 3 * k), a = WaterVolume::recordFloat(v, 27 + 3 * k);
        h += a * (std::cos(kx * xy.x + ky * xy.y + w * t) - 1.0);
    }
    return h;
}

TEST(WaterVolumeWaves, SumFourCosinesBelowTheStillLevelAndWrapEvery200Pi) {
    const Record r = wavy(156);
    for (const double time : {0.0, 1.0, 17.25, 600.0, 1000.5}) {
        for (const glm::vec2 xy : {glm::vec2(0, 0), glm::vec2(120.5f, -33.0f), glm::vec2(-900, 410)}) {
            const float h = WaterVolume::waveHeight(r.item, xy, time);
            EXPECT_NEAR(h, referenceHeight(r.item, xy, time), 1e-3) << time;
            EXPECT_LE(h, 0.0f);
            EXPECT_NEAR(WaterVolume::waveHeight(r.item, xy, time + 628.3185307179587), h, 2e-3) << time;
        }
    }
    // 144 bytes hold no waves; the first float past it (156 bytes) brings all four.
    EXPECT_EQ(WaterVolume::waveHeight(wavy(144).item, {120.5f, -33.0f}, 1.0), 0.0f);
    EXPECT_NE(WaterVolume::waveHeight(wavy(156).item, {120.5f, -33.0f}, 1.0), 0.0f);
}

/// A 204-byte record with a current: top 0, speed 2 (60 units/s), radius,
/// groups, T and F.
Record current(float radius, float fromGroup, float toGroup, glm::vec3 from, glm::vec3 to, bool horizontal = false) {
    Record r(204);
    r.f(5, 0.0f).v(39, to).v(42, from).f(45, 2.0f).f(46, radius).f(47, horizontal ? 1.0f : 0.0f);
    r.f(48, fromGroup).f(49, toGroup);
    return r;
}

void expectNear(glm::vec3 got, glm::vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

TEST(WaterVolumeCurrent, SinkSourceAndChannelRules) {
    const glm::vec3 f(0, 0, -200), t(1000, 0, -200);
    struct Case {
        const char* what;
        Record volume;
        glm::vec3 at;
        glm::vec3 want;
    };
    const Case cases[] = {
        // Sink: toward T at full speed inside R, with (R / d)^2 beyond; the
        // vertical pull stays near the surface.
        {"sink inside", current(500, 0, 7, f, t), {900, 0, -200}, {60, 0, 0}},
        {"sink beyond R", current(100, 0, 7, f, t), {1000, 400, -200}, {0, -60 * (100.0f / 400) * (100.0f / 400), 0}},
        {"sink near the surface keeps z", current(0, 0, 7, f, t), {1000, 0, -10}, {0, 0, -60}},
        {"sink exactly at T", current(0, 0, 7, f, t), {1000, 0, -200}, {0, 0, 0}},
        // Source: away from F; near the surface horizontal, the falloff by
        // the full distance.
        {"source deep", current(0, 3, -1, f, t), {0, 0, -500}, {0, 0, -60}},
        {"source near the surface", current(0, 3, -1, f, t), {0, 300, -20}, {0, 60, 0}},
        {"source falloff in 3D", current(100, 3, 0, f, t), {0, 300, -20},
         {0, 60 * (100.0f * 100.0f) / (300.0f * 300.0f + 180.0f * 180.0f), 0}},
        // Channel: uniform inside R (and everywhere with R = 0).
        {"channel inside", current(300, 3, 7, f, t), {500, 100, -200}, {60, 0, 0}},
        {"channel R 0 behind F", current(0, 3, 7, f, t), {-5000, 800, -200}, {60, 0, 0}},
        {"channel R 0 past T", current(0, 3, 7, f, t), {9000, -50, 0}, {60, 0, 0}},
        // No flow: equal groups, both unused, no speed.
        {"equal groups", current(0, 4, 4, f, t), {500, 0, -200}, {0, 0, 0}},
        {"equal unused groups", current(0, -2, -2, f, t), {500, 0, -200}, {0, 0, 0}},
        {"no groups", current(0, 0, -1, f, t), {500, 0, -200}, {0, 0, 0}},
        {"horizontal only", current(0, 0, 7, f, t, true), {1000, 0, 500}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        expectNear(WaterVolume::currentAt(c.volume.item, glm::vec2(c.at), c.at.z), c.want, c.what);
    // 192 bytes hold no current.
    Record short192(192);
    short192.f(45, 2.0f).f(49, 7.0f);
    EXPECT_EQ(WaterVolume::currentAt(short192.item, {0, 0}, 0), glm::vec3(0.0f));
}

TEST(WaterVolumeCurrent, ChannelOutsideItsRadiusAddsTheTwoEndTerms) {
    // Point halfway along, 400 from the line, deep: a = b = 0.5, S' = 60 x (100 / 400)^2.
    const glm::vec3 f(0, 0, -200), t(1000, 0, -200), p(500, 400, -200);
    const Record r = current(100, 3, 7, f, t);
    const float s = 60.0f * (100.0f / 400.0f) * (100.0f / 400.0f);
    const glm::vec3 fromF = glm::normalize(p - f), toT = glm::normalize(t - p);
    expectNear(WaterVolume::currentAt(r.item, glm::vec2(p), p.z), 0.5f * s * fromF + 0.5f * s * toT, "halfway");
    // Behind F (a > 1): drawn toward F; past T's far side (b < 0) nothing from T.
    const glm::vec3 behind(-500, 400, -200);
    const float sb = 60.0f * (100.0f / 400.0f) * (100.0f / 400.0f);
    expectNear(WaterVolume::currentAt(r.item, glm::vec2(behind), behind.z), -sb * glm::normalize(behind - f), "behind F");
    // Near the surface the F term is horizontal.
    const glm::vec3 high(500, 400, -30);
    const glm::vec3 w = high - f;
    const float dist = std::sqrt(400.0f * 400.0f + 170.0f * 170.0f), sh = 60.0f * (100.0f / dist) * (100.0f / dist);
    const glm::vec3 got = WaterVolume::currentAt(r.item, glm::vec2(high), high.z);
    const glm::vec3 wantF = 0.5f * sh * glm::normalize(glm::vec3(w.x, w.y, 0.0f));
    const glm::vec3 wantT = 0.5f * sh * glm::normalize(t - high);
    expectNear(got, wantF + wantT, "near the surface");
}

TEST(WaterVolumeCurrent, FlowIsTheCurrentItself) {
    // The physics scene divides the flow by 30 and by 280 itself: the flow
    // hands the current on unchanged (60 units a second here).
    Record r = current(0, 3, 7, {0, 0, 0}, {100, 0, 0});
    EXPECT_EQ(WaterVolume::flow(&r.item, 5, 5, -300), glm::vec3(60, 0, 0));
    EXPECT_EQ(normalizeOrZero({0, 0}, 0), glm::vec3(0.0f));
    EXPECT_EQ(normalizeOrZero({3, 0}, 4), glm::vec3(0.6f, 0.0f, 0.8f));
}

} // namespace
} // namespace qz::game
