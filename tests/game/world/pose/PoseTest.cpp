#include "PoseRig.h"

#include "game/combat/WeaponClipNames.h"
#include "game/combat/WeaponList.h"
#include "game/world/pose/AimPose.h"
#include "game/world/pose/PoseLayers.h"

#include <gtest/gtest.h>

#include <numbers>

namespace qz::game {
namespace {

using test::boneClip;
using test::PoseRig;

constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

TEST(PosePlayer, ASnapLeavesNoHistoryAndTicksMoveTheBones) {
    PoseRig rig;
    World& w = rig.build();
    ASSERT_EQ(w.pose().playerBones().size(), 110u);
    EXPECT_EQ(w.pose().previousPlayerBones(), w.pose().playerBones());
    EXPECT_EQ(rig.at(6), glm::vec3(25, 0, 30));
    EXPECT_EQ(rig.at(0), glm::vec3(0, 0, 100)); // the root at rest
    ASSERT_EQ(w.pose().playerAnim().entries.size(), 1u);
    EXPECT_EQ(w.pose().playerAnim().entries[0].clip, rig.library.findClip("ng_idle"));

    rig.tick([&] { rig.play("ng_run", 0.25); });
    rig.tick();
    EXPECT_GT(rig.at(6).z, 30.0f);
    EXPECT_NE(w.pose().previousPlayerBones(), w.pose().playerBones());
    const double twoTicks = 2.0 * double(1.0f / 60.0f);
    EXPECT_DOUBLE_EQ(w.pose().aimTime(), twoTicks);
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    EXPECT_EQ(w.pose().previousPlayerBones(), w.pose().playerBones());
    EXPECT_DOUBLE_EQ(w.pose().aimTime(), twoTicks); // a snap does not advance the aim clock
}

// A light hit is laid over the running clip; snapped, it lies over the
// idle (the submerged idle in water). Restarting a clip pushes an entry.
TEST(PosePlayer, LightHitsLieOverTheClipAndRestartsPush) {
    PoseRig rig;
    rig.addClip("hit_light_front", boneClip(15, 0, [](float t) { return t; }));
    rig.addClip("swim_submerged_idle", boneClip(14, 0, [](float) { return 0.1f; }));
    World& w = rig.build();
    rig.tick([&] { rig.play("ng_run"); });
    rig.tick([&] { rig.play("hit_light_front"); });
    ASSERT_GE(w.pose().playerAnim().entries.size(), 2u);
    const auto& top = w.pose().playerAnim().entries.back();
    EXPECT_TRUE(top.additive);
    EXPECT_EQ(w.pose().playerAnim().entries[w.pose().playerAnim().entries.size() - 2].clip, rig.library.findClip("ng_run"));

    for (const int water : {-1, 3}) {
        rig.s().waterIndex = water;
        w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
        ASSERT_EQ(w.pose().playerAnim().entries.size(), 2u) << water;
        EXPECT_EQ(w.pose().playerAnim().entries[0].clip, rig.library.findClip(water < 0 ? "ng_idle" : "swim_submerged_idle"));
        EXPECT_FALSE(w.pose().playerAnim().entries[0].additive);
        EXPECT_TRUE(w.pose().playerAnim().entries[1].additive);
    }
    rig.s().waterIndex = -1;

    rig.tick([&] { rig.play("ng_run", 0.5); });
    const size_t entries = w.pose().playerAnim().entries.size();
    rig.tick();                       // unchanged: the newest entry follows the clip time
    EXPECT_EQ(w.pose().playerAnim().entries.size(), entries);
    EXPECT_EQ(w.pose().playerAnim().entries.back().time, rig.s().clipTime);
    rig.tick([&] { rig.s().clipTime = 0.0; }); // the same clip from its start
    EXPECT_EQ(w.pose().playerAnim().entries.size(), std::min<size_t>(entries + 1, anim::BlendQueue::kMaxEntries));
    EXPECT_EQ(w.pose().playerAnim().entries.back().time, 0.0);
}

TEST(PosePlayer, AClipTheLibraryLacksGivesTheRestPose) {
    PoseRig rig;
    World& w = rig.build();
    rig.play("ng_gone");
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    ASSERT_EQ(w.pose().playerBones().size(), 110u);
    EXPECT_EQ(w.pose().playerAnim().entries.size(), 1u);
    EXPECT_EQ(w.pose().playerAnim().entries[0].clip, nullptr);
    const std::vector<glm::vec3> rest = anim::restPositions(rig.library.skeleton);
    for (size_t b = 0; b < rest.size(); ++b) EXPECT_LT(glm::length(rig.at(b) - rest[b]), 1e-3f) << b;
}

TEST(PosePlayer, TheUpperBodyMaskStartsAtBone14) {
    const std::vector<bool> mask = upperBodyMask(test::bodySkeleton());
    for (size_t bone : {14u, 15u, 17u, 55u, 80u, 108u}) EXPECT_TRUE(mask[bone]) << bone;
    for (size_t bone : {0u, 1u, 6u, 11u, 13u, 109u}) EXPECT_FALSE(mask[bone]) << bone;
    scene::Skeleton small;
    small.bones.resize(14);
    EXPECT_EQ(upperBodyMask(small), std::vector<bool>(14, false));
}

TEST(CombatOverlay, BreakpointTables) {
    const struct {
        AimContext context;
        float degrees;
        int low;
        float weight;
    } cases[] = {
        {AimContext::Standing, -104, 0, 0.0f},  {AimContext::Standing, -52, 0, 0.5f},
        {AimContext::Standing, 0, 0, 1.0f},     {AimContext::Standing, 54.5f, 1, 0.5f},
        {AimContext::Standing, 200, 1, 1.0f},   {AimContext::TwoHanded, -47, 0, 1.0f},
        {AimContext::TwoHanded, -23.5f, 1, 0.5f}, {AimContext::TwoHanded, 29, 2, 0.5f},
        {AimContext::TwoHanded, 74, 3, 0.5f},   {AimContext::Traversal, -157.5f, 0, 0.5f},
        {AimContext::Traversal, -100, 1, 35.0f / 45.0f}, {AimContext::Traversal, -45, 2, 1.0f},
        {AimContext::Traversal, -10, 3, 35.0f / 45.0f},  {AimContext::Bike, -134, 0, 1.0f},
        {AimContext::Bike, -114, 1, 0.5f},     {AimContext::Bike, -70.5f, 2, 0.5f},
        {AimContext::Bike, 10, 3, 1.0f},
    };
    for (const auto& c : cases) {
        const AimSector h = horizontalAimSector(c.context, c.degrees * kDeg);
        EXPECT_EQ(h.low, c.low) << int(c.context) << " " << c.degrees;
        EXPECT_EQ(h.high, c.low + 1) << int(c.context) << " " << c.degrees;
        EXPECT_NEAR(h.weight, c.weight, 1e-5f) << int(c.context) << " " << c.degrees;
    }
    const struct {
        AimContext context;
        float degrees;
        int row;
        float weight;
    } rows[] = {
        {AimContext::Standing, 20, 0, 0.5f},  {AimContext::Standing, -28.5f, 2, 0.5f},
        {AimContext::Bike, 33, 0, 1.0f},      {AimContext::Bike, -15, 2, 0.5f},
        {AimContext::Traversal, 90, 0, 1.0f}, {AimContext::TwoHanded, -19.5f, 2, 0.5f},
        {AimContext::TwoHanded, 0, 0, 0.0f},
    };
    for (const auto& r : rows) {
        const AimSector v = verticalAimRow(r.context, r.degrees * kDeg);
        EXPECT_EQ(v.low, r.row) << int(r.context) << " " << r.degrees;
        EXPECT_NEAR(v.weight, r.weight, 1e-5f) << int(r.context) << " " << r.degrees;
    }
}

/// A rig whose pistol and shotgun aim clips (every cell) turn bone 15.
struct ArmedRig : PoseRig {
    ArmedRig() {
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                addClip("wp_handgun:" + aimPoseClipName(kWeaponList[0], row, column),
                        boneClip(15, 0, [](float) { return 0.5f; }));
            for (int column = 0; column < 5; ++column)
                addClip("wp_shotgun:" + aimPoseClipName(kWeaponList[2], row, column),
                        boneClip(15, 0, [](float) { return 0.5f; }));
        }
        addClip("wp_handgun:combat_pistol_RfireE", boneClip(18, 6, [](float t) { return 30.0f * t; }, 10));
        addClip("wp_handgun:combat_pistol_LfireE", boneClip(19, 6, [](float t) { return 30.0f * t; }, 10));
        addClip("wp_shotgun:combat_shotgun_pump", boneClip(18, 6, [](float t) { return 30.0f * t; }, 30));
        build();
        combat().drawn = true;
        combat().drawT = 1.0f;
    }
    PlayerCombat& combat() { return world->combat().state(); }
    void pose() { world->pose().posePlayer(true, 0.0f, world->poseView(), world->poseRagdoll()); }
    /// Bone `bone`'s offset from its parent in the pose.
    glm::vec3 local(size_t bone) const {
        const int32_t parent = library.skeleton.bones[bone].parent;
        return glm::vec3(glm::inverse(world->pose().playerBones()[size_t(parent)]) * world->pose().playerBones()[bone][3]);
    }
};

TEST(CombatOverlay, TheAimPoseTakesTheUpperBodyOnlyWhileDrawn) {
    ArmedRig rig;
    const std::vector<glm::mat4> holstered = [&] {
        rig.combat().drawT = 0.0f;
        rig.pose();
        return rig.world->pose().playerBones();
    }();
    rig.combat().drawT = 1.0f;
    rig.pose();
    EXPECT_NE(rig.world->pose().playerBones()[17], holstered[17]); // above the turned chest
    EXPECT_EQ(rig.world->pose().playerBones()[6], holstered[6]);   // the legs as animated
    // Half drawn without a draw clip: the smoothstep weight (0.5 here).
    rig.combat().drawT = 0.5f;
    rig.pose();
    const glm::vec3 half = glm::vec3(rig.world->pose().playerBones()[16][3]);
    EXPECT_GT(glm::length(half - glm::vec3(holstered[16][3])), 1.0f);
}

TEST(AimPose, TheCellsClipByContextWithItsFallbacksAndClock) {
    // Clip k turns bone 15 by k + t over one second (frame n at (n + 1) / 30 s),
    // so the sampled value names the clip and the time it was sampled at.
    PoseRig rig;
    const auto clipOf = [](float k) { return boneClip(15, 0, [k](float t) { return k + t; }); };
    rig.addClip("wp_handgun:" + aimPoseClipName(kWeaponList[0], 0, 2), clipOf(10));
    rig.addClip("wp_handgun:combat_pistol_motorcycle_aim_left_side", clipOf(20));
    rig.addClip("wp_handgun:" + pistolAimClipName(player_state::kHang, 2, 4), clipOf(30));
    rig.addClip("wp_shotgun:" + pistolPoseClipName(kWeaponList[2], 0, 2), clipOf(40));
    rig.addClip("wp_shotgun:" + aimPoseClipName(kWeaponList[2], 0, 2), clipOf(50));
    rig.addClip("neutral", clipOf(60));
    World& w = rig.build();
    const anim::Clip* neutral = rig.library.findClip("neutral");
    struct Case {
        const char* what;
        int weapon, state;
        AimPoseContext request;
        int row, column;
        float value; ///< bone 15's turn; 0 for the rest pose
    };
    const Case cases[] = {
        {"standing, looping at the aim clock", 0, player_state::kIdle, {.aimTime = 1.25}, 0, 2, 10.25f},
        {"standing, held at the last frame", 0, player_state::kIdle, {.aimTime = 0.3, .holdLastFrame = true}, 0, 2, 11},
        {"on the bike", 0, player_state::kVehicle, {.onBike = true, .aimTime = 0.5}, 1, 2, 20.5f},
        {"hanging, one-handed", 0, player_state::kHang, {.traversal = true, .aimTime = 0.5}, 2, 4, 30.5f},
        {"shotgun fire pose at the time since the shot", 2, player_state::kIdle, {.firing = true, .aimTime = 0.9}, 0, 2,
         40.5f},
        {"shotgun not firing: its aim clip", 2, player_state::kIdle, {.aimTime = 0.5}, 0, 2, 50.5f},
        {"fire pose missing: the aim clip", 2, player_state::kIdle, {.firing = true, .aimTime = 0.5}, 1, 2, 60.5f},
        {"a cell without a clip: the neutral one", 0, player_state::kIdle, {.neutral = neutral, .aimTime = 0.5}, 2, 0,
         60.5f},
        {"neither: the rest pose", 0, player_state::kIdle, {.aimTime = 0.5}, 2, 0, 0},
    };
    for (Case c : cases) {
        if (c.value >= 60.0f) c.request.neutral = neutral;
        w.combat().state().weapon = c.weapon;
        w.combat().state().sinceShot = {0.5f, 0.1f};
        w.player().current.state = c.state;
        const anim::Pose pose = samplePistolAimPose(w.poseView(), c.request, c.row, c.column);
        ASSERT_EQ(pose.size(), rig.library.skeleton.bones.size()) << c.what;
        EXPECT_NEAR(pose[15].rotation.x, c.value, 0.04f) << c.what;
    }
}

// On the bike the pistols' aim clips show their last frame whatever the
// aim clock; standing, the clip loops on the clock.
TEST(CombatOverlay, TheBikesAimClipsHoldTheirLastFrame) {
    const auto bonePose = [](int state, bool moving) {
        ArmedRig rig;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 5; ++column) {
                const auto value = [moving](float t) { return moving ? 0.5f * t : 0.5f; }; // 0.5 at the end
                rig.addClip("wp_handgun:combat_pistol_motorcycle_aim_" +
                                std::string(kMotorcycleAimWords[size_t(row)][size_t(column)]),
                            boneClip(15, 0, value));
                if (column < 3)
                    rig.addClip("wp_handgun:" + aimPoseClipName(kWeaponList[0], row, column), boneClip(15, 0, value));
            }
        rig.s().state = state;
        rig.world->pose().setAimTimeForTest(0.5); // halfway through the looping clips
        rig.pose();
        return glm::vec3(rig.world->pose().playerBones()[15][1]); // bone 15's turned axis
    };
    EXPECT_LT(glm::length(bonePose(player_state::kVehicle, true) - bonePose(player_state::kVehicle, false)), 1e-3f);
    EXPECT_GT(glm::length(bonePose(player_state::kIdle, true) - bonePose(player_state::kIdle, false)), 0.1f);
}

TEST(CombatOverlay, FireMotionsPerHandAndThePumpWindow) {
    const struct {
        const char* what;
        int weapon;
        int state;
        std::array<float, 2> sinceShot;
        /// The moved bones' offsets added by the fire motion: the clip's
        /// value at that time (frame n reached at (n + 1) / 30 s) minus its first.
        glm::vec3 right, left;
    } cases[] = {
        {"dual pistols standing", 0, player_state::kIdle, {0.2f, 0.1f}, {5, 0, 0}, {2, 0, 0}},
        {"right only hanging", 0, player_state::kHang, {0.2f, 0.1f}, {5, 0, 0}, {0, 0, 0}},
        {"after the fire clip", 0, player_state::kIdle, {0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}},
        {"pump inside its window", 2, player_state::kIdle, {13.0f / 30.0f + 0.5f, 1e9f}, {14, 0, 0}, {0, 0, 0}},
        {"pump after its window", 2, player_state::kIdle, {13.0f / 30.0f + 0.84f, 1e9f}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        ArmedRig rig;
        if (c.state == player_state::kHang) {
            rig.addClip("wp_handgun:" + pistolAimClipName(c.state, 1, 4), boneClip(15, 0, [](float) { return 0.0f; }));
        }
        rig.combat().weapon = c.weapon;
        rig.s().state = c.state;
        rig.combat().sinceShot = {1e9f, 1e9f};
        rig.pose();
        const glm::vec3 right0 = rig.local(18), left0 = rig.local(19);
        rig.combat().sinceShot = c.sinceShot;
        rig.pose();
        EXPECT_LT(glm::length(rig.local(18) - right0 - c.right), 0.05f) << c.what;
        EXPECT_LT(glm::length(rig.local(19) - left0 - c.left), 0.05f) << c.what;
    }
}

TEST(CombatOverlay, SmallSkeletonsGetNoOverlays) {
    ArmedRig rig;
    rig.addClip("g_grenade_thrower:combat_grenade_Throw1", boneClip(15, 0, [](float) { return 1.0f; }));
    rig.library.skeleton.bones.resize(80);
    rig.world->combat().throwTime() = 0.2f;
    rig.pose();
    EXPECT_EQ(rig.world->pose().playerBones().size(), 80u);
    const glm::mat4 thrown = rig.world->pose().playerBones()[16];
    rig.library.skeleton.bones.resize(14);
    rig.pose();
    EXPECT_EQ(rig.world->pose().playerBones().size(), 14u);
    rig.library.skeleton = test::bodySkeleton();
    rig.world->combat().throwTime() = -1.0f;
    rig.combat().drawT = 0.0f;
    rig.pose();
    EXPECT_NE(rig.world->pose().playerBones()[16], thrown); // the throw turned the chest at 80 bones
}

TEST(GrenadeOverlay, FadesInAndOutOverATenthOfASecond) {
    PoseRig rig;
    rig.addClip("g_grenade_thrower:combat_grenade_Throw1", boneClip(15, 0, [](float) { return 1.0f; }));
    World& w = rig.build();
    const glm::vec3 rest(w.pose().playerBones()[16][3]);
    const auto chestTurn = [&](float t) {
        w.combat().throwTime() = t;
        w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
        return glm::length(glm::vec3(w.pose().playerBones()[16][3]) - rest);
    };
    const float full = chestTurn(0.5f);
    EXPECT_GT(full, 1.0f);
    EXPECT_EQ(chestTurn(0.0f), 0.0f);
    EXPECT_EQ(chestTurn(-1.0f), 0.0f);
    EXPECT_GT(chestTurn(0.05f), 0.1f);
    EXPECT_LT(chestTurn(0.05f), full);
    EXPECT_LT(chestTurn(0.95f), full); // 0.05 s before the one-second clip ends
}

// Dead: the death clip plays while it runs; then each bone follows the
// ragdoll body of its bone (or its parent's).
TEST(PoseRagdoll, TheBonesFollowTheBodiesOnceTheDeathClipEnded) {
    PoseRig rig;
    physics::RagdollDesc ragdoll;
    ragdoll.bones = {physics::RagdollBone{.startBone = 1}, physics::RagdollBone{.startBone = 14, .parent = 0}};
    rig.library.ragdoll = ragdoll;
    rig.addClip("death_toknee", boneClip(14, 0, [](float) { return 0.0f; }, 15));
    World& w = rig.build();
    rig.s().state = player_state::kDead;
    rig.play("death_toknee", 0.25);
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    EXPECT_EQ(w.combat().state().ragdollPhase, 0);
    rig.s().clipTime = 0.5;
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    ASSERT_EQ(w.combat().state().ragdollPhase, 1);
    ASSERT_EQ(w.combat().state().ragdoll.size(), 2u);
    EXPECT_EQ(w.combat().state().ragdoll[1], w.pose().playerBones()[14]);
    const glm::vec3 foot = rig.at(6), hand = rig.at(55);
    for (glm::mat4& body : w.combat().state().ragdoll) body[3] += glm::vec4(0, 0, -100, 0);
    w.combat().state().ragdoll[1][3] += glm::vec4(50, 0, 0, 0);
    w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
    EXPECT_LT(glm::length(rig.at(6) - (foot + glm::vec3(0, 0, -100))), 1e-3f);   // the pelvis body
    EXPECT_LT(glm::length(rig.at(55) - (hand + glm::vec3(50, 0, -100))), 1e-3f); // the upper body's
}

// An outfit whose skeleton is smaller than the IK setup, the ragdoll and
// the hair expect: every bone past the skeleton is skipped.
TEST(PosePlayer, BonesPastASmallerSkeletonAreSkipped) {
    PoseRig rig;
    physics::RagdollDesc ragdoll;
    ragdoll.bones = {physics::RagdollBone{.startBone = 1}, physics::RagdollBone{.startBone = 90, .parent = 0}};
    rig.library.ragdoll = ragdoll;
    rig.library.hairSegments = {{102, -1, true, 0}, {103, 0, false, 0}};
    rig.library.hairLinks = {{1, 0, 25.0f}};
    World& w = rig.build();
    rig.library.skeleton.bones.resize(12);
    w.combat().state().drawT = 1.0f;
    struct Target : Damageable {
        glm::vec3 position() const override { return {0, -500, 300}; }
        float radius() const override { return 10; }
        float height() const override { return 100; }
        float health() const override { return 1; }
        void applyDamage(const DamageEvent&) override {}
    } target;
    w.combat().state().target = w.combat().state().second = &target;
    for (int state : {player_state::kIdle, player_state::kDead}) {
        rig.s().state = state;
        w.pose().posePlayer(true, 0.0f, w.poseView(), w.poseRagdoll());
        for (int i = 0; i < 3; ++i) rig.tick();
        EXPECT_EQ(w.pose().playerBones().size(), 12u) << state;
    }
    EXPECT_TRUE(w.pose().hair().segments.empty());
}

} // namespace
} // namespace qz::game
