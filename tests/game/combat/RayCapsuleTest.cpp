// The ray's entry into an upright capsule against brute-force marching in
// double precision, and the cases that skip a part.

#include "game/combat/RayCapsule.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <random>

namespace qz::game {
namespace {

/// Distance from `x` to the capsule's axis segment, in double precision.
double axisDistance(glm::dvec3 x, glm::dvec3 lower, glm::dvec3 upper) {
    const glm::dvec3 a = upper - lower;
    const double s = std::clamp(glm::dot(x - lower, a) / std::max(glm::dot(a, a), 1e-12), 0.0, 1.0);
    return glm::length(x - (lower + s * a));
}

/// The first distance at which a ray starting outside enters the capsule,
/// by marching in steps of 0.5 units and halving the last step down to
/// 0.0001; -1 when it does not within `m`.
double march(glm::vec3 o, glm::vec3 d, double m, glm::vec3 p, double r, double h) {
    const glm::dvec3 lower = glm::dvec3(p) + glm::dvec3(0, 0, r);
    const glm::dvec3 upper = glm::dvec3(p) + glm::dvec3(0, 0, std::max(h - r, r));
    const auto inside = [&](double t) { return axisDistance(glm::dvec3(o) + t * glm::dvec3(d), lower, upper) <= r; };
    if (inside(0.0)) return 0.0;
    for (double t = 0.5; t <= m + 0.5; t += 0.5) {
        if (!inside(t)) continue;
        double out = t - 0.5, in = t;
        while (in - out > 0.0001) {
            const double mid = 0.5 * (in + out);
            (inside(mid) ? in : out) = mid;
        }
        return in <= m ? in : -1.0;
    }
    return -1.0;
}

TEST(RayCapsuleHit, MatchesBruteForceMarching) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const glm::vec3 foot(10.0f, -20.0f, 5.0f);
    const float r = 30.0f, h = 180.0f;
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        // Origins outside the capsule aiming near it.
        const glm::vec3 o = foot + glm::vec3(u(rng) * 300.0f, u(rng) * 300.0f, 90.0f + u(rng) * 200.0f);
        const glm::vec3 aimAt = foot + glm::vec3(u(rng) * 40.0f, u(rng) * 40.0f, 90.0f + u(rng) * 120.0f);
        const glm::vec3 d = glm::normalize(aimAt - o);
        if (march(o, d, 0.0, foot, r, h) == 0.0) continue; // starts inside
        const double expected = march(o, d, 600.0, foot, r, h);
        const std::optional<float> got = rayCapsuleHit(o, d, 600.0f, foot, r, h);
        if (expected < 0.0) {
            EXPECT_FALSE(got) << i;
        } else {
            ASSERT_TRUE(got) << i;
            EXPECT_NEAR(*got, expected, 0.01) << i;
            ++hits;
        }
    }
    EXPECT_GT(hits, 100);
}

TEST(RayCapsuleHit, EdgeCases) {
    const glm::vec3 foot(0.0f);
    // A vertical ray skips the side and meets the upper sphere's top.
    const std::optional<float> down = rayCapsuleHit({0, 0, 500}, {0, 0, -1}, 1000.0f, foot, 30.0f, 180.0f);
    ASSERT_TRUE(down);
    EXPECT_NEAR(*down, 500.0f - 180.0f, 0.001f);
    // A horizontal ray passing just inside the radius between the centres hits the side.
    const std::optional<float> side = rayCapsuleHit({-100, 29.999f, 90}, {1, 0, 0}, 1000.0f, foot, 30.0f, 180.0f);
    ASSERT_TRUE(side);
    EXPECT_NEAR(*side, 100.0f, 0.5f);
    // Beyond the maximum, behind the origin, or from inside: nothing.
    EXPECT_FALSE(rayCapsuleHit({-100, 0, 90}, {1, 0, 0}, 50.0f, foot, 30.0f, 180.0f));
    EXPECT_FALSE(rayCapsuleHit({100, 0, 90}, {1, 0, 0}, 1000.0f, foot, 30.0f, 180.0f));
    EXPECT_FALSE(rayCapsuleHit({0, 0, 90}, {1, 0, 0}, 1000.0f, foot, 30.0f, 180.0f));
}

} // namespace
} // namespace qz::game
