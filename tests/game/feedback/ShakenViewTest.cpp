// The shakes on the drawn camera against a double-precision reference:
// each rotation by Rodrigues' formula, applied pitch first, then yaw, then
// roll, about the unshaken camera's axes.

#include "game/feedback/ShakenView.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <cmath>

namespace qz::game {
namespace {

using D3 = glm::dvec3;

/// v turned by `angle` radians about the unit `axis` (right-handed).
D3 rodrigues(D3 v, D3 axis, double angle) {
    return v * std::cos(angle) + glm::cross(axis, v) * std::sin(angle) +
           axis * glm::dot(axis, v) * (1.0 - std::cos(angle));
}

struct Reference {
    D3 eye, target, up;
    double fov;
};

Reference reference(const ShakeValues& v, const ShakenView& in) {
    const D3 f = glm::normalize(D3(in.target) - D3(in.eye));
    const D3 r = glm::normalize(glm::cross(f, D3(in.up)));
    const D3 d = glm::cross(f, r);
    const D3 eye = D3(in.eye) + r * double(v[0]) + d * double(v[1]) + f * double(v[2]);
    const auto turn = [&](D3 x) { return rodrigues(rodrigues(rodrigues(x, r, v[3]), d, v[4]), f, v[5]); };
    const double fov = std::clamp(in.fov * 3.14159265358979 / 180 + v[6], 0.1, 3.0415928) * 180 / 3.14159265358979;
    return {eye, eye + 1000.0 * turn(f), turn(-d), fov};
}

void expectNear(glm::vec3 got, D3 want, double tolerance, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}

TEST(ShakenView, MovesAndTurnsTheCameraAsTheDoublePrecisionRotations) {
    const ShakenView level{{100, -50, 30}, {900, 250, 10}, {0, 0, 1}, 60};
    const ShakenView tilted{{0, 0, 0}, {0, -10, 10}, {0.3f, 0.2f, 1}, 75};
    const ShakeValues cases[] = {
        {1, 0, 0, 0, 0, 0, 0},             // right only
        {0, 2.5f, -4, 0, 0, 0, 0},         // down and forward
        {0, 0, 0, 0.2f, 0, 0, 0},          // pitch alone
        {0, 0, 0, 0, -0.3f, 0, 0},         // yaw alone
        {0, 0, 0, 0, 0, 0.4f, 0},          // roll alone
        {3, -1, 2, 0.15f, -0.25f, 0.35f, 0.05f}, // everything: the order of the turns matters
        {0, 0, 0, 1.2f, 0.9f, -2.0f, -0.2f},
    };
    for (const ShakenView& view : {level, tilted}) {
        for (const ShakeValues& v : cases) {
            const ShakenView got = applyCameraShake(v, view);
            const Reference want = reference(v, view);
            expectNear(got.eye, want.eye, 1e-3, "eye");
            expectNear(got.target, want.target, 2e-3, "target");
            expectNear(got.up, want.up, 1e-5, "up");
            EXPECT_NEAR(got.fov, want.fov, 1e-3);
        }
    }
}

TEST(ShakenView, AllZeroValuesLeaveTheCameraAsItIs) {
    // Even a camera whose axes are undefined (up along the view) is kept.
    const ShakenView view{{0, 0, 0}, {0, 0, 10}, {0, 0, 1}, 65};
    EXPECT_EQ(applyCameraShake(ShakeValues{}, view), view);
    EXPECT_EQ(applyCameraShake(blendShakes(ShakeValues{}, ShakeValues{}, 0.5f), view), view);
}

TEST(ShakenView, TheFieldOfViewStaysWithinItsLimits) {
    const ShakenView view{{0, 0, 0}, {10, 0, 0}, {0, 0, 1}, 60};
    const struct {
        float change;
        float fov;
    } cases[] = {{-5.0f, 0.1f * 57.29578f}, {5.0f, 3.0415928f * 57.29578f}, {0.1f, (60 * 0.017453292f + 0.1f) * 57.29578f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(applyCameraShake({0, 0, 0, 0, 0, 0, c.change}, view).fov, c.fov) << c.change;
}

TEST(ShakenView, FramesBlendThePreviousAndCurrentTick) {
    const ShakeValues previous{1, 2, 3, 4, 5, 6, 7};
    const ShakeValues current{3, 2, 1, 0, -1, -2, -3};
    EXPECT_EQ(blendShakes(previous, current, 0), previous);
    EXPECT_EQ(blendShakes(previous, current, 1), current);
    EXPECT_EQ(blendShakes(previous, current, 0.25f), (ShakeValues{1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f}));
}

} // namespace
} // namespace qz::game
