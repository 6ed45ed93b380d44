#include "TraversalRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::test {
namespace {

/// A beam 500 up along +x from x 0 to 3000 over a floor; the player on it
/// at x 1000 facing along it.
struct BeamRig : PlayerRig {
    BeamRig() {
        setMesh(bigFloor());
        mesh.markups = {formats::MarkupItem{.kind = 14, .points = {{0, 0, 500}, {3000, 0, 500}}}};
        addClip("bbeam_walk", forwardClip(300));
        PlayerState& p = s();
        p.state = player_state::kBeam;
        p.attachMarkup = 0;
        p.attachParam = 1000;
        p.attachDir = 1;
        p.position = {1000, 0, 500};
        p.clip = "bbeam_idle";
    }
};

const glm::vec2 kRight(0, -1);

TEST(Beam, ASidewaysPushOfFortyFiveFramesStartsTheAboutToFallPhase) {
    BeamRig r;
    r.ticks(89, {}, kRight); // 44.5 frames
    EXPECT_FALSE(r.s().beamBalance.balancing);
    EXPECT_EQ(r.s().clip, "bbeam_idle_wobble_fwd");
    r.ticks(1, {}, kRight);
    EXPECT_TRUE(r.s().beamBalance.balancing);
    EXPECT_EQ(r.s().clip, "bbeam_aboutfall_center");
    EXPECT_EQ(r.s().beamBalance.graceFrames, 20.0f);
    // Walking with a smaller sideways part only blends the unbalance clip in.
    BeamRig walk;
    walk.ticks(10, {}, {0.8f, -0.6f});
    EXPECT_EQ(walk.s().clip, "bbeam_walk");
    EXPECT_EQ(walk.s().blendClip, "bbeam_unbalance_walk_right");
    EXPECT_EQ(walk.s().blendWeight, 1.0f);
    EXPECT_EQ(walk.s().beamBalance.unbalanceFrames, 5.0f); // 0.8 along, 0.6 across: above 0.5
    EXPECT_GT(walk.s().position.x, 1040.0f);
}

/// Into the about-to-fall phase by 45 frames of a push to the right.
void startBalancing(BeamRig& r) {
    r.ticks(90, {}, kRight);
    ASSERT_TRUE(r.s().beamBalance.balancing);
}

TEST(Beam, TheStickDoesNothingDuringTheGraceFrames) {
    BeamRig r;
    startBalancing(r);
    r.ticks(39, {}, {-0.5f, -0.866f}); // 120 degrees right of the facing
    EXPECT_EQ(r.s().beamBalance.lean, 0.0f);
    r.ticks(3, {}, {-0.5f, -0.866f});
    EXPECT_GT(r.s().beamBalance.lean, 0.0f); // leaning right
}

TEST(Beam, CentringTheStickAfterLeaningSteadies) {
    BeamRig r;
    startBalancing(r);
    r.ticks(40 + 10, {}, {0.5f, -0.866f}); // 60 degrees right: leaning
    ASSERT_GT(r.s().beamBalance.lean, 0.0f);
    r.ticks(4, {}, {1, 0}); // within 15 degrees of the facing: 2 frames are not enough
    EXPECT_TRUE(r.s().beamBalance.balancing);
    r.ticks(1, {}, {1, 0});
    EXPECT_FALSE(r.s().beamBalance.balancing);
    EXPECT_EQ(r.s().beamBalance, BeamBalance{});
    EXPECT_EQ(r.s().clip, "bbeam_idle");
    EXPECT_EQ(r.s().state, player_state::kBeam);
}

// Held 120 degrees right of the facing the lean runs full in 20 ticks; with
// the stick pushed the fall waits for 10 frames at full lean, released it
// comes at the next check (the stick stays beyond 100 degrees).
TEST(Beam, AtFullLeanTheFallWaitsForTheStickOnlyWhilePushed) {
    const glm::vec2 far(-0.5f, -0.866f);
    BeamRig pushed;
    startBalancing(pushed);
    pushed.ticks(40 + 25, {}, far);
    EXPECT_GE(pushed.s().beamBalance.lean, 0.99f);
    EXPECT_TRUE(pushed.s().beamBalance.balancing);
    BeamRig released;
    startBalancing(released);
    released.ticks(40 + 25, {}, far);
    released.ticks(1);
    EXPECT_EQ(released.s().clip, "bbeam_fall_right_no_ledge");
    EXPECT_EQ(released.s().attachMarkup, -1);
    EXPECT_EQ(released.s().beamBalance, BeamBalance{});
    pushed.ticks(30, {}, far);
    EXPECT_NE(pushed.s().state, player_state::kBeam); // fallen: the no-ledge clip has no frames here
}

TEST(Beam, DropJumpAndTurnAbout) {
    BeamRig drop;
    drop.ticks(1, Actions{.drop = true});
    EXPECT_EQ(drop.s().state, player_state::kFall);
    EXPECT_NEAR(drop.s().velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(drop.s().velocity.y, -200.0f, 1e-3f); // to the player's right
    BeamRig balancing;
    startBalancing(balancing);
    balancing.ticks(1, Actions{.drop = true});
    EXPECT_EQ(balancing.s().state, player_state::kBeam); // ignored while balancing
    balancing.ticks(1, Actions{.jump = true});
    EXPECT_EQ(balancing.s().state, player_state::kJumpPrep); // jump always works
    EXPECT_TRUE(balancing.s().jumpFromBeam);
    BeamRig turn;
    turn.ticks(1, {}, {-1, 0});
    EXPECT_EQ(turn.s().clip, "bbeam_walk_turn180");
    turn.ticks(1);
    EXPECT_EQ(turn.s().attachDir, -1.0f);
    EXPECT_EQ(turn.s().clip, "bbeam_idle");
}

TEST(Beam, WalkingOffTheEndJoinsABeamStepsOntoGroundOrStops) {
    struct Case {
        const char* what;
        int state;
        int markup;
    };
    const Case cases[] = {
        {"another beam within 60", player_state::kBeam, 1},
        {"ground ahead", player_state::kWalk, -1},
        {"nothing", player_state::kBeam, 0},
    };
    for (const Case& c : cases) {
        BeamRig r;
        if (c.markup == 1) r.mesh.markups.push_back({.kind = 14, .points = {{3040, 0, 500}, {3040, 2000, 500}}});
        if (c.state == player_state::kWalk) {
            std::vector<Triangle> t = bigFloor();
            addBlock(t, {3000, -500, 0}, {4000, 500, 500});
            r.setMesh(t);
            r.mesh.markups = {formats::MarkupItem{.kind = 14, .points = {{0, 0, 500}, {3000, 0, 500}}}};
        }
        r.s().attachParam = 2990;
        r.s().position.x = 2990;
        r.ticks(20, {}, {0.4f, 0}); // a walking push
        EXPECT_EQ(r.s().state, c.state) << c.what;
        EXPECT_EQ(r.s().attachMarkup, c.markup) << c.what;
        if (c.markup == 1) EXPECT_NEAR(r.s().position.y, 0.0f + 0.0f, 200.0f) << c.what;
        if (c.markup == 0) EXPECT_EQ(r.s().position.x, 3000.0f) << c.what;
    }
}

} // namespace
} // namespace qz::game::test

namespace qz::game::test {
namespace {

// A jump from the beam with the stick pushed takes off as a run-up jump
// along the stick (1200 across, 1499.1 up); without the stick it is the
// standing jump straight up.
TEST(Beam, AJumpWithTheStickPushedIsARunUpJumpAlongIt) {
    for (const bool pushed : {true, false}) {
        BeamRig r;
        r.addClip("ng_standing_jump", forwardClip(0, 6));
        const glm::vec2 stick = pushed ? glm::vec2(0, 1) : glm::vec2(0);
        r.ticks(1, Actions{.jump = true}, stick);
        ASSERT_EQ(r.s().state, player_state::kJumpPrep);
        EXPECT_TRUE(r.s().jumpFromBeam);
        for (int k = 0; k < 30 && r.s().state == player_state::kJumpPrep; ++k) r.ticks(1, {}, stick);
        ASSERT_EQ(r.s().state, player_state::kJump) << pushed;
        if (pushed) {
            EXPECT_NEAR(r.s().yaw, 1.5707964f, 1e-5f); // turned to the stick
            EXPECT_NEAR(r.s().velocity.x, 0.0f, 1e-2f);
            EXPECT_NEAR(r.s().velocity.y, 1200.0f, 1e-2f);
            EXPECT_NEAR(r.s().velocity.z, 1499.1f, 1e-2f);
        } else {
            EXPECT_NEAR(glm::length(glm::vec2(r.s().velocity)), 0.0f, 1e-3f);
            EXPECT_NEAR(r.s().velocity.z, 1441.2f, 1e-2f);
        }
    }
}

} // namespace
} // namespace qz::game::test
