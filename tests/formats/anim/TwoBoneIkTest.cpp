#include "formats/anim/BoneMatrices.h"
#include "formats/anim/QuatFromAxes.h"
#include "formats/anim/TwoBoneIk.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::anim {
namespace {

/// A leg: hip (root) 0, thigh 1 → knee 2 → foot 3, the knee bent forward.
struct Leg {
    scene::Skeleton skeleton;
    Pose pose;
    std::vector<glm::mat4> m;
    Leg() {
        skeleton.bones = {{-1, {0, 0, 200}}, {0, {20, 0, 0}}, {1, {0, -10, -90}}, {2, {0, 10, -80}}};
        pose = restPose(skeleton);
        m = boneMatrices(skeleton, pose.data(), pose.size());
    }
    glm::vec3 at(size_t bone) const { return glm::vec3(m[bone][3]); }
    void solve(glm::vec3 target, float weight = 1.0f) {
        solveTwoBoneIk(skeleton, pose.data(), pose.size(), m.data(), m.size(), 3, target, weight);
    }
};

double lengthBetween(glm::dvec3 a, glm::dvec3 b) { return glm::length(a - b); }

// The knee angle follows the law of cosines for the goal's distance
// (computed in double), the foot reaches a reachable goal, an unreachable
// one is approached along its direction to 0.999 of the full length, and
// the foot keeps its model-space orientation.
TEST(TwoBoneIk, LawOfCosinesReachAndFootOrientation) {
    const struct {
        const char* what;
        glm::vec3 target;
        bool reachable;
    } cases[] = {
        {"foot raised", {20, 0, 60}, true},
        {"foot forward", {20, -40, 40}, true},
        {"to the side", {50, 10, 50}, true},
        {"out of reach", {20, 0, -300}, false},
    };
    for (const auto& c : cases) {
        Leg leg;
        const double upper = lengthBetween(leg.at(1), leg.at(2)), lower = lengthBetween(leg.at(2), leg.at(3));
        const glm::quat footBefore = quatFromAxes(leg.m[3]);
        leg.solve(c.target);
        const double reach = lengthBetween(leg.at(1), leg.at(3));
        const double d = lengthBetween(leg.at(1), c.target);
        const double wanted = c.reachable ? d : 0.999 * (upper + lower);
        EXPECT_NEAR(reach, wanted, 0.05) << c.what;
        // The knee's interior angle against the law of cosines in double.
        const glm::dvec3 toHip = glm::dvec3(leg.at(1) - leg.at(2)), toFoot = glm::dvec3(leg.at(3) - leg.at(2));
        const double knee = std::acos(glm::dot(toHip, toFoot) / (glm::length(toHip) * glm::length(toFoot)));
        const double law = std::acos((upper * upper + lower * lower - wanted * wanted) / (2 * upper * lower));
        EXPECT_NEAR(knee, law, 1e-3) << c.what;
        const glm::dvec3 dir = glm::normalize(glm::dvec3(c.target - leg.at(1)));
        EXPECT_NEAR(glm::dot(glm::normalize(glm::dvec3(leg.at(3) - leg.at(1))), dir), 1.0, 1e-5) << c.what;
        EXPECT_NEAR(std::abs(glm::dot(quatFromAxes(leg.m[3]), footBefore)), 1.0f, 1e-4f) << c.what;
        EXPECT_EQ(glm::vec3(leg.m[1][3]), glm::vec3(20, 0, 200)) << c.what; // the root stays put
    }
}

TEST(TwoBoneIk, WeightBlendsTheGoalAndBadInputsDoNothing) {
    Leg half;
    const glm::vec3 foot = half.at(3);
    half.solve({20, 0, 60}, 0.5f);
    EXPECT_NEAR(glm::length(half.at(3) - (foot + glm::vec3(20, 0, 60)) * 0.5f), 0.0f, 0.05f);

    const auto unchanged = [](Leg& leg, size_t end, glm::vec3 target, float weight) {
        const std::vector<glm::mat4> before = leg.m;
        solveTwoBoneIk(leg.skeleton, leg.pose.data(), leg.pose.size(), leg.m.data(), leg.m.size(), end, target, weight);
        return leg.m == before;
    };
    Leg leg;
    EXPECT_TRUE(unchanged(leg, 3, {20, 0, 60}, 0.0f));       // no weight
    EXPECT_TRUE(unchanged(leg, 1, {20, 0, 60}, 1.0f));       // no grandparent
    EXPECT_TRUE(unchanged(leg, 9, {20, 0, 60}, 1.0f));       // past the skeleton
    EXPECT_TRUE(unchanged(leg, 3, leg.at(1), 1.0f));         // goal on the root
}

TEST(TwoBoneIk, AStraightLimbStillBends) {
    Leg leg;
    leg.skeleton.bones[2].offset = {0, 0, -90};
    leg.skeleton.bones[3].offset = {0, 0, -80};
    leg.pose = restPose(leg.skeleton);
    leg.m = boneMatrices(leg.skeleton, leg.pose.data(), leg.pose.size());
    leg.solve({20, 0, 100});
    EXPECT_NEAR(glm::length(leg.at(3) - glm::vec3(20, 0, 100)), 0.0f, 0.1f);
}

TEST(RotationBetween, ShortestArcIdentityAndHalfTurn) {
    const glm::quat q = rotationBetween({1, 0, 0}, {0, 1, 0});
    EXPECT_NEAR(glm::length(q * glm::vec3(1, 0, 0) - glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, std::cos(float(M_PI / 4)), 1e-6f);
    EXPECT_EQ(rotationBetween({0, 0, 1}, {0, 0, 1}), glm::quat(1, 0, 0, 0));
    const glm::quat half = rotationBetween({1, 0, 0}, {-1, 0, 0});
    EXPECT_EQ(half, glm::quat(std::cos(1.5707964f), 0, 0, 1));
}

} // namespace
} // namespace qz::anim
