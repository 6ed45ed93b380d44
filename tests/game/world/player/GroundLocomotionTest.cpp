#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::test {
namespace {


/// A rig on a floor with the gait clips: walk 300, run 900, sprint 1300
/// units a second; the run start, stop and exhaustion clips 15 frames.
struct GaitRig : PlayerRig {
    GaitRig() {
        setMesh(bigFloor());
        addClip("ng_idle", forwardClip(0, 30));
        addClip("ng_walk", forwardClip(300));
        addClip("ng_run", forwardClip(900));
        addClip("sprint_loop", forwardClip(1300));
        addClip("ng_run_start", forwardClip(450, 15));
        addClip("ng_running_stop", forwardClip(450, 15));
        addClip("ng_sprint_to_exhaust", forwardClip(900, 15));
        addClip("ng_run_exhaust", forwardClip(900, 15));
        addClip("ng_turn_center", rootClip(15, 2, [](float t) { return 6.2831855f * t; }));
        player.resetAt({0, 0}, 0, 0);
    }
    /// Runs until "ng_run" has played `frames` frames of 1/30 s.
    void runFor(int frames) {
        s().state = player_state::kRun;
        player.playClip("ng_run", true, false, 1.0f);
        s().runTime = 0.0f;
        ticks(2 * frames - 1, {}, {1, 0});
    }
};

TEST(GroundLocomotion, WalkAndRunMoveByTheirClipsRootMotion) {
    GaitRig r;
    Actions walk;
    walk.walk = true;
    r.ticks(61, walk, {1, 0});
    EXPECT_EQ(r.s().state, player_state::kWalk);
    EXPECT_NEAR(r.s().position.x, 300.0f, 6.0f); // the first tick only starts the clip
    EXPECT_NEAR(r.s().position.y, 0.0f, 1e-3f);
    r.ticks(60, {}, {1, 0});
    EXPECT_EQ(r.s().state, player_state::kRun);
    EXPECT_EQ(r.s().clip, "ng_run");
    EXPECT_NEAR(r.s().position.x, 1200.0f, 20.0f);
}

TEST(GroundLocomotion, AStickPushedPastTheTurnLimitTurnsOnTheSpot) {
    // The limit itself (1.75) walks or runs; beyond it the player turns.
    for (const float angle : {1.749f, 1.751f}) {
        GaitRig r;
        r.ticks(1, {}, {std::cos(angle), std::sin(angle)});
        EXPECT_EQ(r.s().state, angle > 1.75f ? player_state::kTurn : player_state::kRun) << angle;
    }
    // The turn clip sets the turn speed and never turns past the stick.
    GaitRig turning;
    const glm::vec2 back{-1.0f, 0.0f};
    turning.ticks(1, {}, back);
    turning.ticks(10, {}, back);
    EXPECT_GT(std::fabs(turning.s().yaw), 1.0f);
    int ticks = 0;
    while (turning.s().state == player_state::kTurn && ticks++ < 60) turning.ticks(1, {}, back);
    EXPECT_EQ(turning.s().state, player_state::kIdle); // within 0.2 of the stick
    EXPECT_NEAR(std::fabs(turning.s().yaw), 3.14159265f, 0.2f);
}

TEST(GroundLocomotion, ReleasingTheRunStopsOnlyAfterFifteenFrames) {
    for (const int frames : {14, 15}) {
        GaitRig r;
        r.runFor(frames);
        r.ticks(1);
        EXPECT_EQ(r.s().state, frames == 15 ? player_state::kStop : player_state::kIdle) << frames;
        EXPECT_EQ(r.s().clip, frames == 15 ? "ng_running_stop" : "ng_idle") << frames;
    }
    GaitRig r;
    r.runFor(15);
    r.ticks(31);
    EXPECT_EQ(r.s().state, player_state::kIdle);
}

TEST(GroundLocomotion, SprintExhaustsAtItsLimitAndRestartsOnlyAfterRecovery) {
    GaitRig r;
    std::vector<Triangle> t;
    addFloor(t, -1000, -1000, 40000, 1000, 0); // 13 s of sprint and run
    r.setMesh(t);
    Actions sprint;
    sprint.sprint = true;
    r.s().state = player_state::kRun;
    r.player.playClip("ng_run", true, false, 1.0f);
    r.ticks(1, sprint, {1, 0});
    EXPECT_EQ(r.s().clip, "sprint_loop");
    int ticks = 1;
    while (r.s().clip == "sprint_loop" && ticks < 2000) {
        r.ticks(1, sprint, {1, 0});
        ++ticks;
    }
    EXPECT_EQ(r.s().clip, "ng_sprint_to_exhaust");
    EXPECT_NEAR(r.s().sprintTime, 9.7f, 0.02f);
    r.ticks(31, sprint, {1, 0});
    EXPECT_EQ(r.s().clip, "ng_run_exhaust");
    r.ticks(31, sprint, {1, 0});
    // Back in the run: sprinting again waits until 8.8 s are left.
    EXPECT_EQ(r.s().clip, "ng_run");
    EXPECT_GT(r.s().sprintTime, 8.8f);
    while (r.s().sprintTime > 8.8f) r.ticks(1, sprint, {1, 0});
    r.ticks(1, sprint, {1, 0});
    EXPECT_EQ(r.s().clip, "sprint_loop");
}

TEST(GroundLocomotion, RunningOffAnEdgeFalls) {
    GaitRig r;
    std::vector<Triangle> t;
    addFloor(t, -1000, -1000, 500, 1000, 0);
    r.setMesh(t);
    r.s().state = player_state::kRun;
    r.player.playClip("ng_run", true, false, 1.0f);
    int ticks = 0;
    while (r.s().state == player_state::kRun && ticks++ < 120) r.ticks(1, {}, {1, 0});
    EXPECT_EQ(r.s().state, player_state::kFall);
    EXPECT_GT(r.s().position.x, 500.0f);
    EXPECT_NEAR(r.s().velocity.x, 900.0f, 1.0f);
    EXPECT_EQ(r.s().fallStartZ, 0.0f);
}

TEST(GroundLocomotion, DropHeldCrouchesAndJumpPressedPreparesAJump) {
    GaitRig crouching;
    crouching.ticks(1, Actions{.drop = true});
    EXPECT_EQ(crouching.s().state, player_state::kCrouch);
    EXPECT_EQ(crouching.s().clip, "crouch_idleToCrouch");

    struct Case {
        glm::vec2 stick;
        const char* clip;
        bool running;
    };
    const Case cases[] = {
        {{0, 0}, "ng_standing_jump", false},
        {{1, 0}, "ng_run_start", false},
        {{-1, 0}, "ng_running_jump_forwards", true},
    };
    for (const Case& c : cases) {
        GaitRig r;
        r.ticks(1, Actions{.jump = true}, c.stick);
        EXPECT_EQ(r.s().state, player_state::kJumpPrep) << c.clip;
        EXPECT_EQ(r.s().clip, c.clip);
        EXPECT_EQ(r.s().runningJump, c.running) << c.clip;
    }
}

/// A floor at z 0 ending at x = `edge`, nothing beyond it.
std::vector<Triangle> floorTo(float edge) {
    std::vector<Triangle> t;
    addFloor(t, -2000, -2000, edge, 2000, 0);
    return t;
}

TEST(GroundLocomotion, DropPressedAtAnEdgeDropsToALedgeWithinFortyBelow) {
    // A ledge along +y at x 50 (its top on the left, towards the player; the
    // drop at +x, where the floor ends), 40 or 41 below the feet.
    for (const float below : {40.0f, 41.0f}) {
        GaitRig r;
        r.setMesh(floorTo(50));
        r.mesh.markups = {formats::MarkupItem{.kind = 1, .points = {{50, -500, -below}, {50, 500, -below}}}};
        r.ticks(1, Actions{.drop = true});
        if (below == 40.0f) {
            EXPECT_EQ(r.s().state, player_state::kDropToHang);
            EXPECT_EQ(r.s().clip, "drop_to_ledgeb");
            EXPECT_EQ(r.s().attachMarkup, 0);
            EXPECT_NEAR(r.s().attachParam, 500.0f, 1e-3f);
            EXPECT_EQ(r.s().attachDir, -1.0f);
        } else {
            EXPECT_EQ(r.s().state, player_state::kCrouch);
        }
    }
    // Walking off an edge across a ledge drops onto it; moving along it does not.
    for (const bool across : {true, false}) {
        GaitRig r;
        r.setMesh(floorTo(10));
        r.mesh.markups = {formats::MarkupItem{.kind = 1, .points = {{0, 500, -20}, {0, -500, -20}}}};
        EXPECT_EQ(r.player.dropToLedge("drop_to_ledgeb", across ? glm::vec2(600, 0) : glm::vec2(0, 600)), across);
        EXPECT_EQ(r.s().state, across ? player_state::kDropToHang : player_state::kIdle);
        if (across) EXPECT_EQ(r.s().attachDir, 1.0f);
    }
}

TEST(GroundLocomotion, DropPressedNeverHangsTheBodyUnderTheFloorItStandsOn) {
    // A ledge along +y 200 ahead, level with the feet, its drop side at +x.
    // Where the floor goes on past the ledge (to x 280: ground 40 and 80
    // beside the edge, nothing from 120 on), a hang would put the body under
    // that floor: the player crouches instead. Where the floor ends at the
    // ledge, the same ledge 200 away is dropped to.
    for (const float floorEnd : {280.0f, 200.0f}) {
        GaitRig r;
        std::vector<Triangle> t;
        addFloor(t, -2000, -2000, floorEnd, 2000, 0);
        r.setMesh(t);
        r.mesh.markups = {formats::MarkupItem{.kind = 1, .points = {{200, -500, 2}, {200, 500, 2}}}};
        r.ticks(1, Actions{.drop = true});
        if (floorEnd > 200.0f) {
            EXPECT_EQ(r.s().state, player_state::kCrouch);
            EXPECT_EQ(glm::vec2(r.s().position), glm::vec2(0.0f)) << "the player stays where it stood";
        } else {
            EXPECT_EQ(r.s().state, player_state::kDropToHang);
            EXPECT_EQ(r.s().attachDir, -1.0f);
        }
    }
}

TEST(Carrying, EncumberedPlayersOnlyStandAndWalkWithTheCarryingClips) {
    GaitRig r;
    r.addClip("portable_encumbered_idle", forwardClip(0));
    r.addClip("portable_encumbered_walk", forwardClip(150));
    r.addClip("portable_encumbered_idle_to_walk", forwardClip(75, 6));
    r.addClip("portable_encumbered_walk_to_idle", forwardClip(75, 6));
    r.s().encumbered = true;
    r.ticks(1);
    EXPECT_EQ(r.s().clip, "portable_encumbered_idle");
    r.ticks(1, {}, {1, 0});
    EXPECT_EQ(r.s().clip, "portable_encumbered_idle_to_walk");
    EXPECT_EQ(r.s().state, player_state::kWalk);
    r.ticks(13, {}, {1, 0});
    EXPECT_EQ(r.s().clip, "portable_encumbered_walk");
    r.ticks(1, Actions{.sprint = true}, {1, 0}); // no run while carrying
    EXPECT_EQ(r.s().state, player_state::kWalk);
    r.ticks(1);
    EXPECT_EQ(r.s().clip, "portable_encumbered_walk_to_idle");
    EXPECT_EQ(r.s().state, player_state::kIdle);
    // A jump press leaves the carrying clips for the ground rules' jump.
    r.ticks(1, Actions{.jump = true});
    EXPECT_EQ(r.s().state, player_state::kJumpPrep);
    // Without the walking clip the carrying movement never starts.
    GaitRig bare;
    bare.addClip("portable_encumbered_idle", forwardClip(0));
    bare.s().encumbered = true;
    bare.ticks(1, {}, {1, 0});
    EXPECT_EQ(bare.s().clip, "ng_run_start");
}

} // namespace
} // namespace qz::game::test
