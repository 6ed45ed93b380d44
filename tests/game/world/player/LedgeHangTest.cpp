#include "TraversalRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::test {
namespace {

// Hanging on ledge 0 of BlockRig (2000 long, running -y) facing +x: the
// player's right is -y, the way the points run.
const glm::vec2 kRight(0, -1), kLeft(0, 1), kAway(-1, 0);

TEST(LedgeHang, ABadGrabLetsGoOnDropAndRecoversOnInteract) {
    BlockRig r;
    r.hangAt(1000);
    r.s().badAttachTime = 1.0f;
    r.ticks(1, Actions{.drop = true});
    EXPECT_EQ(r.s().state, player_state::kFall); // time was left
    EXPECT_FLOAT_EQ(r.s().grabCooldown, 0.4f);
    // Interact recovers even in the tick the time runs out.
    BlockRig late;
    late.hangAt(1000);
    late.s().badAttachTime = 0.01f;
    late.ticks(1, Actions{.interact = true});
    EXPECT_EQ(late.s().state, player_state::kHang);
    EXPECT_EQ(late.s().clip, "ledgeb_bad_attach_recover");
    EXPECT_EQ(late.s().badAttachTime, 0.0f);
    // Without either the time running out lets go.
    BlockRig out;
    out.hangAt(1000);
    out.s().badAttachTime = 0.01f;
    out.ticks(1);
    EXPECT_EQ(out.s().state, player_state::kFall);
}

TEST(LedgeHang, PushingAtAnEndShowsTheSideJumpAnticipation) {
    struct Case {
        float param;
        glm::vec2 stick;
        const char* clip;
        bool mirror;
        int state;
    };
    const Case cases[] = {
        {1999.5f, kRight, "ledgeb_idle_to_jump_right_antic", false, player_state::kHang}, // the last point
        {0.5f, kLeft, "ledgeb_idle_to_jump_right_antic", true, player_state::kHang},      // the first point
        {1000, kRight, "ledgeb_right", false, player_state::kShimmy},
        {0.5f, kRight, "ledgeb_right", false, player_state::kShimmy}, // away from the end it is at
        {1000, {1, 0}, "ledgeb_idle_to_jump_up_antic", false, player_state::kHang},
        {1000, kAway, "ledgeb_idle_to_jump_back_antic", false, player_state::kHang},
    };
    for (const Case& c : cases) {
        BlockRig r;
        r.addClip("ledgeb_idle_to_jump_right_antic", forwardClip(0, 10));
        r.addClip("ledgeb_idle_to_jump_up_antic", forwardClip(0, 10));
        r.addClip("ledgeb_idle_to_jump_back_antic", forwardClip(0, 10));
        r.addClip("ledgeb_right", rootClip(30, 6, [](float t) { return -150.0f * t; }));
        r.hangAt(c.param);
        r.ticks(1, {}, c.stick);
        EXPECT_EQ(r.s().clip, c.clip) << c.param << " " << c.stick.x << c.stick.y;
        EXPECT_EQ(r.s().clipMirror, c.mirror) << c.clip;
        EXPECT_EQ(r.s().state, c.state) << c.clip;
    }
    // Releasing the stick during the anticipation goes back to the idle.
    BlockRig r;
    r.addClip("ledgeb_idle_to_jump_right_antic", forwardClip(0, 10));
    r.addClip("ledgeb_jump_right_antic_to_idle", forwardClip(0, 10));
    r.hangAt(1999.5f);
    r.ticks(2, {}, kRight);
    r.ticks(1);
    EXPECT_EQ(r.s().clip, "ledgeb_jump_right_antic_to_idle");
}

/// Makes ledge 0 two segments: 1000 along -y, then on at `bendDegrees` from it
/// towards +x.
void bendLedge(BlockRig& r, float bendDegrees) {
    const float a = bendDegrees * 3.14159265f / 180.0f;
    r.mesh.markups = {ledgeItem({{0, 1000, 600}, {0, 0, 600}, {500 * std::sin(a), -500 * std::cos(a), 600}})};
    r.addClip("ledgeb_right", rootClip(30, 6, [](float t) { return -150.0f * t; }));
    r.addClip("ledgeb_convex_right_phase1", forwardClip(0, 30));
}

TEST(LedgeHang, ShallowBendsAreShimmiedThroughAndSharpOnesTurnTheCorner) {
    for (const float bend : {40.0f, 90.0f}) {
        BlockRig r;
        bendLedge(r, bend);
        r.hangAt(990);
        r.ticks(10, {}, kRight); // 25 units to the right: past the bend
        if (bend == 40.0f) {
            EXPECT_EQ(r.s().attachSegment, 1);
            EXPECT_NEAR(r.s().attachParam, 15.0f, 1.0f);
            EXPECT_EQ(r.s().clip, "ledgeb_right");
        } else {
            EXPECT_EQ(r.s().clip, "ledgeb_convex_right_phase1"); // the player is on the outside
            EXPECT_EQ(r.s().attachSegment, 0);
            EXPECT_FLOAT_EQ(r.s().attachParam, 1000.0f);
            EXPECT_EQ(r.s().state, player_state::kHang);
        }
    }
}

// Leaving a corner onto a segment 1.5 long: kept a unit from both ends
// would leave no room, so the middle is taken.
TEST(LedgeHang, LeavingACornerOntoAVeryShortSegmentTakesItsMiddle) {
    BlockRig r;
    r.mesh.markups = {ledgeItem({{0, 1000, 600}, {0, 0, 600}, {1.5f, 0, 600}, {1.5f, -1000, 600}})};
    r.hangAt(1000);
    r.s().clip = "ledgeb_convex_idle";
    r.s().clipLoop = true;
    r.ticks(1, {}, kRight);
    EXPECT_EQ(r.s().clip, "ledgeb_convex_right_phase2");
    EXPECT_EQ(r.s().attachSegment, 1);
    EXPECT_FLOAT_EQ(r.s().attachParam, 0.75f);
}

TEST(LedgeHang, ATapClimbsUpFastAndAHoldClimbsWithTheFlair) {
    for (const bool hold : {false, true}) {
        BlockRig r;
        r.addClip("ledgeb_climbupflair", forwardClip(0, 20));
        r.addClip("ledgeb_climbup_fast", forwardClip(0, 20));
        r.hangAt(1000);
        const Actions jump{.jump = true};
        r.ticks(1, jump);
        EXPECT_EQ(r.s().hangTime, 0.0f); // the press waits to be a tap or a hold
        r.ticks(hold ? 40 : 1, hold ? jump : Actions{});
        EXPECT_EQ(r.s().state, player_state::kClimbUp) << hold;
        EXPECT_EQ(r.s().clip, hold ? "ledgeb_climbupflair" : "ledgeb_climbup_fast");
    }
}

TEST(LedgeHang, JumpingOffWithNoLedgeToReach) {
    struct Case {
        glm::vec2 stick;
        glm::vec3 velocity;
        const char* clip;
    };
    const Case cases[] = {
        {kAway, {-1611.9f, 0, 1043.1f}, "ledgeb_jump_back"},
        {kRight, {0, -2124, 1043.1f}, "ledgeb_jump_right"},
        {kLeft, {0, 2124, 1043.1f}, "ledgeb_jump_right"},
    };
    for (const Case& c : cases) {
        BlockRig r;
        r.hangAt(1000);
        r.ticks(1, Actions{.jump = true}, c.stick);
        EXPECT_EQ(r.s().state, player_state::kJump) << c.clip;
        EXPECT_EQ(r.s().attachMarkup, -1);
        EXPECT_FLOAT_EQ(r.s().grabCooldown, 0.55f);
        EXPECT_NEAR(glm::length(r.s().velocity - c.velocity), 0.0f, 1e-2f) << c.clip;
        EXPECT_EQ(r.s().clip, c.clip);
        EXPECT_EQ(r.s().clipMirror, c.stick == kLeft);
    }
}

TEST(ClimbUp, EndsStandingOnTheTopOrCrouchingOrFalling) {
    struct Case {
        const char* clip;
        float topZ;
        int state;
    };
    for (const Case c : {Case{"ledgeb_climbup_fast", 600, player_state::kIdle},
                         Case{"ledgeb_jumpuptocrouch", 600, player_state::kCrouch}}) {
        BlockRig r;
        // 250 forward and 495 up: from the hang onto the top.
        anim::Clip climb = forwardClip(750, 10);
        for (int i = 0; i < 10; ++i) climb.tracks[0].channels[8].push_back(49.5f * float(i + 1));
        r.addClip(c.clip, climb);
        r.hangAt(1000);
        r.player.startClimbUp(c.clip, true);
        for (int k = 0; k < 30 && r.s().state == player_state::kClimbUp; ++k) r.ticks(1);
        EXPECT_EQ(r.s().state, c.state) << c.clip;
        EXPECT_NEAR(r.s().position.z, c.topZ, 1e-3f) << c.clip;
        EXPECT_EQ(r.s().attachMarkup, -1);
    }
}

} // namespace
} // namespace qz::game::test

namespace qz::game::test {
namespace {

/// BlockRig's ledge with a wall 120 past its line, beyond a top level with it.
void wallBehind(BlockRig& r) {
    std::vector<Triangle> t = bigFloor();
    addBlock(t, {0, -1000, 0}, {1000, 1000, 600});
    addBlock(t, {120, -1000, 0}, {1000, 1000, 1500});
    r.setMesh(t);
    r.mesh.markups = {ledgeItem({{0, 1000, 600}, {0, -1000, 600}})};
}

// Both steps end 88.496 left of the ledge line (on the top, towards the
// wall) at the ledge's height, facing right of the line (away from the
// wall), in the wall hug.
TEST(WallLedge, StepsFromTheHangAndFromWalkingAlongTheLedge) {
    BlockRig hang;
    wallBehind(hang);
    hang.hangAt(1000);
    hang.ticks(1, Actions{.jump = true}); // climbUpKind 8: the flip
    EXPECT_EQ(hang.s().state, player_state::kWallHug);
    EXPECT_EQ(hang.s().clip, "bbeam_flip_foward");
    EXPECT_NEAR(glm::length(hang.s().moveTo - glm::vec3(88.496f, 0, 600)), 0.0f, 1e-3f);
    EXPECT_NEAR(std::cos(hang.s().moveToYaw), -1.0f, 1e-5f); // facing -x

    BlockRig walk;
    wallBehind(walk);
    walk.s().position = {60, 0, 600};
    walk.s().yaw = -1.5707964f;
    EXPECT_FALSE(walk.player.stepOntoWallLedge({1, 0})); // across the ledge: not along it
    walk.s().grabCooldown = 0.1f;
    EXPECT_FALSE(walk.player.stepOntoWallLedge({0, -1}));
    walk.s().grabCooldown = 0.0f;
    ASSERT_TRUE(walk.player.stepOntoWallLedge({0, -1}));
    EXPECT_EQ(walk.s().state, player_state::kWallHug);
    EXPECT_EQ(walk.s().clip, "bbeam_walk_turn180");
    EXPECT_EQ(walk.s().attachMarkup, 0);
    EXPECT_NEAR(walk.s().attachParam, 1000.0f, 1e-3f);
    EXPECT_NEAR(glm::length(walk.s().moveTo - glm::vec3(88.496f, 0, 600)), 0.0f, 1e-3f);
    // Without the wall there is nothing to step onto.
    BlockRig open;
    open.s().position = {60, 0, 600};
    EXPECT_FALSE(open.player.stepOntoWallLedge({0, -1}));
}

} // namespace
} // namespace qz::game::test
