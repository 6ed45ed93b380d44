#include "PoseRig.h"
#include "game/world/pose/InterpolatedPose.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <numbers>

namespace qz::game {
namespace {

using test::PoseRig;

constexpr double kPi = std::numbers::pi;

/// A bone matrix: rotation about `axis` by `angle`, per-column scale, and
/// the translation.
glm::mat4 bone(glm::vec3 axis, float angle, glm::vec3 scale, glm::vec3 at) {
    glm::mat4 m = glm::rotate(glm::mat4(1.0f), angle, axis);
    for (int c = 0; c < 3; ++c) m[c] *= scale[c];
    m[3] = glm::vec4(at, 1.0f);
    return m;
}

// Against a slerp of the same rotations, scales and translations in double.
TEST(PlayerBonesAt, BlendsRotationScaleAndTranslationAsASlerpInDouble) {
    PoseRig rig;
    World& w = rig.build();
    const struct {
        glm::vec3 axis;
        float from, to;
        glm::vec3 scaleFrom, scaleTo, atFrom, atTo;
    } cases[] = {
        {{0, 0, 1}, 0.0f, 1.5f, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {10, 20, 30}},
        {{1, 1, 0}, 0.3f, -2.9f, {1, 2, 1}, {2, 1, 0.5f}, {5, 5, 5}, {-5, 0, 5}},  // the short way round
        {{0, 1, 0}, 0.7f, 0.7f, {1, 1, 1}, {3, 3, 3}, {0, 0, 0}, {0, 0, 0}},      // same rotation: linear
    };
    w.pose().previousPlayerBonesForTest().clear();
    w.pose().playerBonesForTest().clear();
    for (const auto& c : cases) {
        const glm::vec3 axis = glm::normalize(c.axis);
        w.pose().previousPlayerBonesForTest().push_back(bone(axis, c.from, c.scaleFrom, c.atFrom));
        w.pose().playerBonesForTest().push_back(bone(axis, c.to, c.scaleTo, c.atTo));
    }
    for (double alpha : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        const std::vector<glm::mat4> got = w.pose().playerBonesAt(alpha);
        ASSERT_EQ(got.size(), std::size(cases));
        for (size_t i = 0; i < got.size(); ++i) {
            const auto& c = cases[i];
            const glm::dvec3 axis = glm::normalize(glm::dvec3(c.axis));
            glm::dquat q0 = glm::angleAxis(double(c.from), axis), q1 = glm::angleAxis(double(c.to), axis);
            if (glm::dot(q0, q1) < 0.0) q1 = -q1;
            const double theta = std::acos(std::min(1.0, glm::dot(q0, q1)));
            const glm::dquat q = theta < 1e-9 ? q0
                                              : q0 * (std::sin((1 - alpha) * theta) / std::sin(theta)) +
                                                    q1 * (std::sin(alpha * theta) / std::sin(theta));
            const glm::dmat3 r = glm::mat3_cast(glm::normalize(q));
            for (int col = 0; col < 3; ++col) {
                const double scale = double(c.scaleFrom[col]) * (1 - alpha) + double(c.scaleTo[col]) * alpha;
                const glm::dvec3 want = r[col] * scale;
                EXPECT_LT(glm::length(glm::dvec3(glm::vec3(got[i][col])) - want), 1e-5 * (1 + scale)) << i << " " << alpha;
                EXPECT_EQ(got[i][col].w, 0.0f);
            }
            const glm::dvec3 at = glm::dvec3(c.atFrom) * (1 - alpha) + glm::dvec3(c.atTo) * alpha;
            EXPECT_LT(glm::length(glm::dvec3(glm::vec3(got[i][3])) - at), 1e-5) << i << " " << alpha;
        }
    }
    // Right after a snap every alpha gives the same bones (to rounding).
    rig.tick([&] { rig.play("ng_run", 0.3); });
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    const std::vector<glm::mat4> snapped = w.pose().playerBonesAt(0.3);
    for (size_t i = 0; i < snapped.size(); ++i)
        for (int c = 0; c < 4; ++c) EXPECT_LT(glm::length(snapped[i][c] - w.pose().playerBones()[i][c]), 1e-4f) << i;
}

TEST(InterpolatedPlayerState, BlendsPositionHeadingBodyAndClipTime) {
    PoseRig rig;
    World& w = rig.build();
    PlayerState& before = w.previousPlayerForTest();
    PlayerState& now = w.player().current;
    before.position = {0, 0, 0};
    now.position = {100, -40, 8};
    before.yaw = float(179 * kPi / 180);
    now.yaw = float(-179 * kPi / 180);
    before.bodyPitch = 0.2f, now.bodyPitch = 0.4f;
    before.bodyRoll = -0.1f, now.bodyRoll = 0.1f;
    before.clip = now.clip = "ng_run";
    before.clipTime = 0.5, now.clipTime = 0.6;
    now.state = player_state::kRun;

    const PlayerState atStart = interpolatedPlayerState(w.previousPlayer(), w.player().current, 0.0);
    EXPECT_EQ(atStart.position, before.position);
    EXPECT_EQ(atStart.yaw, before.yaw);
    EXPECT_EQ(atStart.bodyPitch, before.bodyPitch);
    EXPECT_EQ(atStart.state, player_state::kRun); // the rest is the current tick's

    const PlayerState half = interpolatedPlayerState(w.previousPlayer(), w.player().current, 0.5);
    EXPECT_EQ(half.position, glm::vec3(50, -20, 4));
    EXPECT_NEAR(half.yaw, float(kPi), 1e-5f); // through 180 degrees, not back through 0
    EXPECT_NEAR(half.bodyPitch, 0.3f, 1e-6f);
    EXPECT_NEAR(half.bodyRoll, 0.0f, 1e-6f);
    EXPECT_DOUBLE_EQ(half.clipTime, 0.55);

    const PlayerState atEnd = interpolatedPlayerState(w.previousPlayer(), w.player().current, 1.0);
    EXPECT_EQ(atEnd.position, now.position);
    EXPECT_NEAR(std::remainder(double(atEnd.yaw - now.yaw), 2 * kPi), 0.0, 1e-5);

    now.clip = "ng_walk"; // a clip that changed keeps its own time
    now.clipTime = 0.1;
    EXPECT_EQ(interpolatedPlayerState(w.previousPlayer(), w.player().current, 0.5).clipTime, 0.1);
}

} // namespace
} // namespace qz::game
