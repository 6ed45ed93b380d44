#include "PlayerRig.h"

#include "game/world/player/ClipTransition.h"
#include "game/world/player/Heading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(ClipTransition, TableEntriesAndTheRunStartAndWallJumpRules) {
    struct Case {
        const char* from;
        const char* to;
        float blendFrames;
        double startFrames;
    };
    const Case cases[] = {
        {"ng_idle", "ng_run", 4, 4},
        {"ng_run_start", "ng_run", 2, 14},     // the run start hands over late and fast
        {"ng_idle", "ng_run_start", 4, 2},     // max(0, 6 - 4)
        {"", "ng_standing_jump", 6, 0},        // max(0, 6 - 6)
        {"", "wall_jump_attach_air", 4, -3},   // 1 - 4: a delayed start
        {"", "wall_jump_jump_back", 2, -1},
        {"", "HPole_idleHangPerp", 0, 0},
        {"", "ladder_attach_ground_bottom", 14, 14},
        {"", "swim_climbout", 12, 6},
        {"", "NG_RUN", 3, 0},                  // names compare exactly
        {"", "not_in_the_table", 3, 0},
    };
    for (const Case& c : cases) {
        const ClipTransition t = clipTransition(c.from, c.to);
        EXPECT_FLOAT_EQ(t.blend, c.blendFrames / 30.0f) << c.to;
        EXPECT_DOUBLE_EQ(t.start, c.startFrames / 30.0) << c.to;
    }
    EXPECT_EQ(clipCycleGroup("sprint_loop"), 1);
    EXPECT_EQ(clipCycleGroup("swim_sub_down"), 2);
    EXPECT_EQ(clipCycleGroup("ng_idle"), 0);
}

TEST(ClipPlayback, SameRequestKeepsTheClipAFlagChangeRestartsIt) {
    PlayerRig r;
    r.addClip("ng_walk", forwardClip(300));
    r.player.playClip("ng_walk", true, false, 1.0f);
    r.s().clipTime = 0.3;
    r.player.playClip("ng_walk", true, false, 1.0f);
    EXPECT_DOUBLE_EQ(r.s().clipTime, 0.3);
    r.player.playClip("ng_walk", true, true, 1.0f); // mirror differs: from 0, no table
    EXPECT_DOUBLE_EQ(r.s().clipTime, 0.0);
    EXPECT_TRUE(r.s().clipMirror);
}

TEST(ClipPlayback, GaitPhaseCarriesOverOnlyBetweenLoopingClipsOfOneGroup) {
    PlayerRig r;
    r.addClip("ng_walk", forwardClip(300, 30));   // 1 s
    r.addClip("ng_run", forwardClip(900, 15));    // 0.5 s
    r.addClip("ng_turn_center", forwardClip(0, 15));
    r.player.playClip("ng_walk", true, false, 1.0f);
    r.s().clipTime = 2.4; // 40 % into its third cycle
    r.player.playClip("ng_run", true, false, 1.0f);
    EXPECT_NEAR(r.s().clipTime, 0.2, 1e-12);
    r.player.playClip("ng_turn_center", false, false, 1.0f);
    r.player.playClip("ng_run", true, false, 1.0f); // from a clip of no group: the table's 4 frames
    EXPECT_DOUBLE_EQ(r.s().clipTime, 4.0 / 30.0);
}

TEST(ClipPlayback, LoopingRootMotionRunsOnByOneDriftPerCycle) {
    PlayerRig r;
    // Uneven steps, so that the drift (last - first) n / (n - 1) differs
    // from the last value: n = 4, drift = 20 x 4 / 3.
    anim::Clip clip = rootClip(4, 7, [](float) { return 0.0f; });
    clip.tracks[0].channels[7] = {0.0f, 5.0f, 7.0f, 20.0f};
    r.addClip("loop", clip);
    const double length = 4.0 / 30.0;
    const double drift = 20.0 * 4.0 / 3.0;
    EXPECT_NEAR(clip.sampleTrack(true, 6, 0.0).y, 20.0 - drift, 1e-5);
    EXPECT_NEAR(clip.sampleTrack(false, 6, 0.0).y, 0.0, 1e-6);
    r.player.playClip("loop", true, false, 1.0f);
    r.s().clipTime = 0.05;
    r.player.current.clipSpeed = float(length / kDt); // one tick is one whole cycle
    const glm::vec3 d = r.player.advanceClip(kDt);
    EXPECT_NEAR(d.y, drift, 1e-3);
    EXPECT_NEAR(r.s().clipTime, 0.05 + length, 1e-7); // the time is not wrapped
}

TEST(ClipPlayback, OneShotClipsStopAtTheirEndsAndMissingClipsAreDoneAtOnce) {
    PlayerRig r;
    r.addClip("once", forwardClip(300, 3)); // 0.1 s
    r.player.playClip("once", false, false, 1.0f);
    for (int i = 0; i < 10; ++i) r.player.advanceClip(kDt);
    EXPECT_DOUBLE_EQ(r.s().clipTime, 0.1);
    EXPECT_TRUE(r.player.clipDone());
    r.player.playClip("once", false, false, -1.0f); // backwards from 0 stays at 0
    r.player.advanceClip(kDt);
    EXPECT_DOUBLE_EQ(r.s().clipTime, 0.0);

    r.player.playClip("missing", false, false, 1.0f);
    r.s().clipTime = 0.5;
    EXPECT_EQ(r.player.advanceClip(kDt), glm::vec3(0.0f));
    EXPECT_DOUBLE_EQ(r.s().clipTime, 0.5);
    EXPECT_TRUE(r.player.clipDone());
}

TEST(ClipPlayback, DelayedStartMovesNothingUntilTimeZero) {
    PlayerRig r;
    r.addClip("wall_jump_attach_air", forwardClip(600, 30));
    r.player.playClip("wall_jump_attach_air", false, false, 1.0f);
    EXPECT_DOUBLE_EQ(r.s().clipTime, -0.1);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(glm::length(r.player.advanceClip(kDt)), 0.0f, 1e-6f) << i;
    EXPECT_NEAR(r.s().clipTime, 0.0, 1e-7);
    float moved = 0.0f;
    for (int i = 0; i < 4; ++i) moved += glm::length(r.player.advanceClip(kDt));
    EXPECT_GT(moved, 1.0f);
}

TEST(ClipPlayback, TurningClipsTurnTheYawAndMirrorTurnsTheOtherWay) {
    for (const bool mirror : {false, true}) {
        PlayerRig r;
        anim::Clip clip = rootClip(30, 2, [](float t) { return 1.0f * t; }); // 1 rad/s
        clip.tracks[0].channels[6] = clip.tracks[0].channels[2];            // and 1 unit/s along x
        r.addClip("turn", clip);
        r.player.playClip("turn", false, mirror, 1.0f);
        r.s().clipTime = 0.1;              // the root has turned 0.1 there
        r.s().yaw = mirror ? -0.1f : 0.1f; // so the step starts from heading 0
        const glm::vec3 d = r.player.advanceClipTurning(0.5f);
        EXPECT_NEAR(r.s().yaw, mirror ? -0.6f : 0.6f, 1e-5f);
        // Turned by the heading the step started from (0): local x (mirrored
        // -x) is world y.
        EXPECT_NEAR(d.x, 0.0f, 1e-5f);
        EXPECT_NEAR(d.y, mirror ? -0.5f : 0.5f, 1e-5f);
    }
}

TEST(ClipPlayback, SteeredMoveEndsExactlyOnTheTargetAndStretchesLikePaths) {
    PlayerRig r;
    // The clip moves 100 sideways (local x) over 0.5 s.
    anim::Clip clip = rootClip(15, 6, [](float) { return 0.0f; });
    for (int i = 0; i < 15; ++i) clip.tracks[0].channels[6][size_t(i)] = 100.0f * float(i) / 14.0f;
    r.addClip("steer", clip);
    const float now = clip.sampleTrack(false, 6, 0.25).x - clip.sampleTrack(false, 6, 0.0).x;
    for (const float sideways : {125.0f, 1000.0f}) {
        r.s() = PlayerState{};
        r.s().moveFromYaw = -glm::half_pi<float>(); // rotateByYaw turns local x onto world x
        r.s().moveTo = {sideways, 0, 50};
        r.s().moveToYaw = 3.0f;
        r.player.playClip("steer", false, false, 1.0f);
        r.player.advanceSteeredClip(0.25f);
        // Half way: 25 % farther stretches the clip's own path by 1.25; ten
        // times as far adds the difference by the smoothstep (0.5 here).
        const float expected = sideways == 125.0f ? now * 1.25f : now + (1000.0f - 100.0f) * 0.5f;
        EXPECT_NEAR(r.s().position.x, expected, 1e-3f) << sideways;
        EXPECT_NEAR(r.s().position.z, 25.0f, 1e-4f) << sideways;
        EXPECT_FALSE(r.player.advanceSteeredClip(0.2f));
        EXPECT_TRUE(r.player.advanceSteeredClip(0.1f));
        EXPECT_EQ(r.s().position, glm::vec3(sideways, 0, 50));
        EXPECT_EQ(r.s().yaw, 3.0f);
    }
}

TEST(Heading, TurnTowardTakesTheShorterArcAndWraps) {
    const float pi = glm::pi<float>();
    EXPECT_NEAR(turnToward(3.0f, -3.0f, 0.1f), wrapAngle(3.1f), 1e-6f); // across pi
    EXPECT_NEAR(turnToward(0.0f, 1.0f, 2.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(wrapAngle(pi), -pi, 1e-6f);
    const glm::vec3 w = rotateByYaw(0.3f, {0, -1, 0});
    EXPECT_NEAR(w.x, std::cos(0.3f), 1e-6f);
    EXPECT_NEAR(w.y, std::sin(0.3f), 1e-6f);
    EXPECT_TRUE(isDetachJumpClip("Wall_hug_Jump_Up_Twist"));
    EXPECT_FALSE(isDetachJumpClip("wall_hug_jump_up_twist"));
}

} // namespace
} // namespace qz::game::test
