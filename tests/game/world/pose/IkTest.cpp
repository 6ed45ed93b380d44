#include "PoseRig.h"

#include "formats/anim/QuatFromAxes.h"
#include "transform/Transforms.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <numbers>

namespace qz::game {
namespace {

using test::addFloor;
using test::PoseRig;
using test::Triangle;

constexpr float kPi = std::numbers::pi_v<float>;

/// The floor at z 0 with a square of [x0, x1] x [y0, y1] (world) at `z`
/// under it; the rest of the floor around the square.
std::vector<Triangle> floorWithPatch(float x0, float y0, float x1, float y1, float z) {
    std::vector<Triangle> t;
    addFloor(t, -5000, -5000, x0, 5000, 0);
    addFloor(t, x1, -5000, 5000, 5000, 0);
    addFloor(t, x0, -5000, x1, y0, 0);
    addFloor(t, x0, y1, x1, 5000, 0);
    addFloor(t, x0, y0, x1, y1, z);
    return t;
}

glm::vec3 worldAt(const World& w, size_t bone) {
    const PlayerState& s = w.player().current;
    return glm::vec3(transform::worldMatrix(s.position, s.yaw, s.bodyPitch, s.bodyRoll) * w.pose().playerBones()[bone][3]);
}

/// A target standing at a fixed point.
struct Post : Damageable {
    glm::vec3 at;
    explicit Post(glm::vec3 p) : at(p) {}
    glm::vec3 position() const override { return at; }
    float radius() const override { return 10.0f; }
    float height() const override { return 0.0f; }
    float health() const override { return 1.0f; }
    void applyDamage(const DamageEvent&) override {}
};

TEST(PlayerIk, FlatGroundLeavesTheLegsAsAnimated) {
    PoseRig flat, none;
    World& a = flat.build();
    std::vector<Triangle> far;
    addFloor(far, -5000, -5000, 5000, 5000, -2000);
    World& b = none.build(far);
    EXPECT_TRUE(a.pose().ikReport().feet);
    EXPECT_EQ(a.pose().ikReport().footPlanted, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(a.pose().ikReport().pelvis, 0.0f);
    EXPECT_FALSE(b.pose().ikReport().feet);
    EXPECT_EQ(a.pose().playerBones(), b.pose().playerBones());
    // States outside the standing ones never touch the feet.
    for (int state : {player_state::kJump, player_state::kSwimTread, player_state::kHang, player_state::kDead}) {
        flat.s().state = state;
        a.pose().posePlayer(true, 0.0f, a.poseView(), a.poseRagdoll());
        EXPECT_FALSE(a.pose().ikReport().feet) << state;
        EXPECT_EQ(a.pose().playerBones(), b.pose().playerBones()) << state;
    }
}

// Which floor patch the left foot (bone 6) stands over: the foot goes up
// onto a step, or down into a dip with the pelvis lowered and the right
// foot held where it stood; past the probe the foot is left alone.
TEST(PlayerIk, FeetFollowTheGroundAndThePelvisDrops) {
    PoseRig probe;
    probe.build();
    const glm::vec3 left = worldAt(*probe.world, 6), right = worldAt(*probe.world, 11);
    const struct {
        const char* what;
        float patchZ;
        bool planted;
        float pelvis;
        float leftZ;
    } cases[] = {
        {"step up", 20.0f, true, 0.0f, left.z + 20.0f},
        {"dip", -20.0f, true, 20.0f, left.z - 20.0f},
        {"beyond the probe", -400.0f, false, 0.0f, left.z},
    };
    for (const auto& c : cases) {
        PoseRig rig;
        World& w = rig.build(floorWithPatch(left.x - 15, left.y - 15, left.x + 15, left.y + 15, c.patchZ));
        EXPECT_TRUE(w.pose().ikReport().feet) << c.what;
        EXPECT_EQ(w.pose().ikReport().footPlanted[0], c.planted) << c.what;
        EXPECT_TRUE(w.pose().ikReport().footPlanted[1]) << c.what;
        EXPECT_NEAR(w.pose().ikReport().pelvis, c.pelvis, 1e-3f) << c.what;
        EXPECT_NEAR(worldAt(w, 6).z, c.leftZ, 0.05f) << c.what;
        EXPECT_LT(glm::length(worldAt(w, 11) - right), 0.05f) << c.what;
        EXPECT_NEAR(w.pose().ikReport().footError[0], 0.0f, 0.05f) << c.what;
        EXPECT_NEAR(w.pose().ikReport().footError[1], 0.0f, 0.05f) << c.what;
        if (c.pelvis > 0.0f) EXPECT_NEAR(worldAt(w, 1).z, worldAt(*probe.world, 1).z - c.pelvis, 1e-3f) << c.what;
    }
}

// Hanging from a ledge the hands are put on it: a long ledge at the points
// nearest them, a short one (under twice the end margin) up to its ends.
TEST(PlayerIk, HandsHoldTheLedge) {
    PoseRig probe;
    probe.build();
    const glm::vec3 right = worldAt(*probe.world, 55), left = worldAt(*probe.world, 80);
    const glm::vec3 out = glm::normalize(glm::cross(left - right, glm::vec3(0, 0, 1))) * 10.0f;
    const glm::vec3 mid = (left + right) * 0.5f + out + glm::vec3(0, 0, 15);
    const glm::vec3 along = glm::normalize(left - right);
    const struct {
        const char* what;
        float halfLength;
    } cases[] = {{"long ledge", 200.0f}, {"short ledge", 10.0f}};
    for (const auto& c : cases) {
        PoseRig rig;
        rig.addClip("ledgeb_idle", test::boneClip(14, 0, [](float) { return 0.0f; }));
        World& w = rig.build();
        w.units().collision().markups.push_back(formats::MarkupItem{.points = {mid - along * c.halfLength,
                                                                               mid + along * c.halfLength}});
        rig.s().state = player_state::kHang;
        rig.s().badAttachTime = 0.0f;
        rig.s().attachMarkup = int32_t(w.units().collision().markups.size() - 1);
        rig.play("ledgeb_idle");
        w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
        EXPECT_TRUE(w.pose().ikReport().hands) << c.what;
        EXPECT_FALSE(w.pose().ikReport().feet) << c.what;
        for (size_t hand = 0; hand < 2; ++hand) {
            EXPECT_GT(w.pose().ikReport().handBefore[hand], 10.0f) << c.what << hand;
            EXPECT_LT(w.pose().ikReport().handError[hand], 0.1f) << c.what << hand;
        }
        if (c.halfLength < 20.0f) {
            EXPECT_LT(glm::length(worldAt(w, 55) - (mid - along * c.halfLength)), 0.1f) << c.what;
            EXPECT_LT(glm::length(worldAt(w, 80) - (mid + along * c.halfLength)), 0.1f) << c.what;
        }
        // Only the idle hang clip with a good grip puts the hands on.
        rig.s().badAttachTime = 0.5f;
        w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
        EXPECT_FALSE(w.pose().ikReport().hands) << c.what;
    }
}

// A target straight behind and high up: the head turns by the limits only.
TEST(PlayerIk, TheHeadLooksWithinItsLimits) {
    PoseRig rig;
    World& w = rig.build();
    const glm::vec3 head = worldAt(w, 17);
    const PlayerState& s = rig.s();
    const glm::vec3 forward = glm::vec3(transform::worldMatrix(s.position, s.yaw, 0, 0) * glm::vec4(0, -1, 0, 0));
    Post behind(head - forward * 1000.0f + glm::vec3(5, 0, 2000));
    w.combat().state().target = &behind;
    w.combat().state().drawT = 1.0f;
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    EXPECT_TRUE(w.pose().ikReport().look);
    EXPECT_NEAR(std::abs(w.pose().ikReport().lookYaw), 60.0f * kPi / 180.0f, 1e-5f);
    EXPECT_NEAR(w.pose().ikReport().lookPitch, 15.0f * kPi / 180.0f, 1e-5f);
    const glm::vec3 facing = anim::quatFromAxes(w.pose().playerBones()[17]) * glm::vec3(0, -1, 0);
    EXPECT_NEAR(std::asin(facing.z), 15.0f * kPi / 180.0f, 1e-3f);
    EXPECT_NEAR(std::abs(std::atan2(facing.x, -facing.y)), 60.0f * kPi / 180.0f, 1e-3f);
    EXPECT_EQ(w.pose().ikReport().secondArm, 0.0f);

    w.combat().state().drawT = 0.0f; // holstered: no look
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    EXPECT_FALSE(w.pose().ikReport().look);
}

// A second target far off the aim turns the off arm by exactly 90 degrees.
TEST(PlayerIk, TheSecondArmTurnsAtMostAQuarterTurn) {
    PoseRig rig;
    World& w = rig.build();
    const glm::vec3 shoulder = worldAt(w, 53);
    const PlayerState& s = rig.s();
    const glm::vec3 forward = glm::vec3(transform::worldMatrix(s.position, s.yaw, 0, 0) * glm::vec4(0, -1, 0, 0));
    Post ahead(shoulder + forward * 1000.0f), behind(shoulder - forward * 1000.0f + glm::vec3(0, 0, 300));
    w.combat().state().target = &ahead;
    w.combat().state().aimPoint = ahead.aimPoint();
    w.combat().state().drawT = 1.0f;
    w.combat().state().second = &behind;
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    EXPECT_NEAR(w.pose().ikReport().secondArm, kPi / 2.0f, 1e-5f);
    Post aside(shoulder + glm::vec3(glm::vec2(forward) * 1000.0f, 0) + glm::vec3(0, 0, 500));
    w.combat().state().second = &aside;
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    EXPECT_NEAR(w.pose().ikReport().secondArm, std::atan2(500.0f, 1000.0f), 2e-3f);
}

TEST(PlayerIk, ADeadPlayerGetsNone) {
    PoseRig probe;
    probe.build();
    const glm::vec3 left = worldAt(*probe.world, 6);
    PoseRig rig;
    World& w = rig.build(floorWithPatch(left.x - 15, left.y - 15, left.x + 15, left.y + 15, -20));
    EXPECT_GT(w.pose().ikReport().pelvis, 0.0f);
    Post post({0, -1000, 400});
    w.combat().state().target = &post;
    w.combat().state().drawT = 1.0f;
    rig.s().state = player_state::kDead;
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    EXPECT_FALSE(w.pose().ikReport().feet);
    EXPECT_FALSE(w.pose().ikReport().look);
    EXPECT_EQ(w.pose().ikReport().pelvis, 0.0f);
}

} // namespace
} // namespace qz::game
