// The root's turn of a clip against a curve unwrapped by hand.

#include "formats/anim/Clip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::anim {
namespace {

Clip turning(std::vector<float> yaw, uint16_t frameTicks = 100) {
    Clip c;
    c.frameCount = uint16_t(yaw.size());
    c.frameTicks = frameTicks;
    c.tracks.resize(1);
    c.tracks[0].channels[2] = std::move(yaw);
    return c;
}

TEST(RootYaw, UnwrapsThroughHalfATurn) {
    // Stored wrapped: 3.0, -3.1, -2.9, 3.0 turns on through pi; by hand the
    // curve is 3.0, 2pi - 3.1, 2pi - 2.9, 2pi + 3.0 - 2pi ... each step the
    // short way.
    const double tau = 2.0 * 3.14159265358979;
    const std::vector<double> hand{3.0, -3.1 + tau, -2.9 + tau, 3.0};
    const Clip c = turning({3.0f, -3.1f, -2.9f, 3.0f}); // 4 frames of 1/30 s
    struct Case {
        double time;
        double yaw;
    };
    const Case cases[] = {
        {0.0, hand[0]},                                 // before the first key: frame 0
        {1.0 / 60.0, hand[0]},                          // p = 0.5: u[-1] reads as u[0]
        {1.0 / 30.0 + 1.0 / 120.0, hand[0] + (hand[1] - hand[0]) * 0.25},
        {2.5 / 30.0, hand[1] + (hand[2] - hand[1]) * 0.5},
        {4.0 / 30.0, hand[3]},                          // the end
        {9.0, hand[3]},                                 // clamped
        {-1.0, hand[0]},
    };
    for (const Case& k : cases) EXPECT_NEAR(c.rootYawAt(k.time), k.yaw, 1e-5) << k.time;
}

TEST(RootYaw, ZeroWithoutTheCurveOrFrames) {
    EXPECT_EQ(Clip{}.rootYawAt(0.5), 0.0f);
    Clip noCurve = turning({});
    noCurve.frameCount = 5;
    EXPECT_EQ(noCurve.rootYawAt(0.1), 0.0f);
    Clip noTicks = turning({1.0f, 2.0f}, 0);
    EXPECT_EQ(noTicks.rootYawAt(0.1), 0.0f);
    EXPECT_EQ(turning({1.0f, 2.0f}).duration(), 2.0 / 30.0);
}

} // namespace
} // namespace qz::anim
