#include "PlayerRig.h"
#include "game/world/player/GrappleStep.h"

#include <gtest/gtest.h>

namespace qz::game::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(MovementFrame, ButtonEdgesBuffersAndHeldTime) {
    PlayerRig r;
    r.setMesh(bigFloor());
    r.player.resetAt({0, 0}, 0, 0);
    Actions jump;
    jump.jump = true;
    r.ticks(1, jump);
    EXPECT_EQ(r.s().state, player_state::kJumpPrep); // a press starts a jump only in its tick
    r.s().state = player_state::kIdle;
    EXPECT_FLOAT_EQ(r.s().jumpButton.buffer, 0.033333335f);
    EXPECT_TRUE(r.s().jumpButton.changed);
    EXPECT_EQ(r.s().jumpButton.heldTime, 0.0f);
    r.ticks(1, jump);
    EXPECT_FLOAT_EQ(r.s().jumpButton.buffer, 0.033333335f - kDt);
    EXPECT_FLOAT_EQ(r.s().jumpButton.heldTime, kDt);
    r.ticks(1, jump);
    EXPECT_EQ(r.s().jumpButton.buffer, 0.0f);
    EXPECT_FLOAT_EQ(r.s().jumpButton.heldTime, 2 * kDt);
    EXPECT_EQ(r.s().state, player_state::kIdle);
}

TEST(MovementFrame, StickMagnitudeHeadingAndWalking) {
    struct Case {
        glm::vec2 stick;
        int state; ///< from idle facing +x
    };
    const Case cases[] = {
        {{0.05f, 0}, player_state::kIdle}, // below 0.1: no move, the heading stays the yaw
        {{0.3f, 0}, player_state::kWalk},  // below 0.5 walks without the walk action
        {{3.0f, 0}, player_state::kRun},   // counts as 1
        {{-1.0f, 0.01f}, player_state::kTurn},
    };
    for (const Case& c : cases) {
        PlayerRig r;
        r.setMesh(bigFloor());
        r.player.resetAt({0, 0}, 0, 0);
        r.ticks(1, {}, c.stick);
        EXPECT_EQ(r.s().state, c.state) << c.stick.x;
    }
}

TEST(MovementFrame, SprintTimeGrowsKeepsAndRecovers) {
    PlayerRig r;
    r.s().state = player_state::kVehicle; // nothing but the frame runs
    r.s().clip = "sprint_loop";
    r.ticks(60);
    EXPECT_NEAR(r.s().sprintTime, 1.0f, 1e-4f);
    r.s().clip = "ng_run_exhaust";
    r.ticks(30);
    EXPECT_NEAR(r.s().sprintTime, 1.0f, 1e-4f);
    r.s().clip = "ng_run";
    r.ticks(30);
    EXPECT_NEAR(r.s().sprintTime, 0.5f, 1e-4f);
    r.ticks(60);
    EXPECT_EQ(r.s().sprintTime, 0.0f);
    EXPECT_EQ(r.s().state, player_state::kVehicle);
}

TEST(MovementFrame, TakeoffPositionStopsFollowingInTheJump) {
    PlayerRig r; // no ground: the flight goes on
    r.s().state = player_state::kJump;
    r.s().position = {5, 0, 0};
    r.s().velocity = {600, 0, 0};
    r.s().takeoffPosition = {5, 0, 0};
    r.ticks(3);
    EXPECT_EQ(r.s().takeoffPosition, glm::vec3(5, 0, 0));
    EXPECT_NEAR(r.s().position.x, 35.0f, 1e-3f);
    r.s().state = player_state::kFall;
    const glm::vec3 before = r.s().position;
    r.ticks(1);
    EXPECT_EQ(r.s().takeoffPosition, before);
}

TEST(MovementFrame, ResetDropsOntoTheGroundWithinReach) {
    PlayerRig r;
    std::vector<Triangle> t;
    addFloor(t, -100, -100, 100, 100, 0);
    r.setMesh(t);
    r.s().state = player_state::kSwimUnder;
    r.player.resetAt({0, 0}, 500, 1.0f);
    EXPECT_EQ(r.s().position, glm::vec3(0, 0, 0));
    EXPECT_EQ(r.s().fallStartZ, 0.0f);
    EXPECT_EQ(r.s().state, player_state::kIdle);
    EXPECT_EQ(r.s().clip, "ng_idle");
    EXPECT_EQ(r.s().yaw, 1.0f);
    EXPECT_EQ(r.s().hangTime, -1.0f);
    EXPECT_EQ(r.s().hurdleLedge, (HurdleLedge{-1, 0, 0, 1}));
    EXPECT_TRUE(r.player.resetFlag);
    r.player.resetAt({0, 0}, 1111, 0.0f); // the ground is beyond stepHeight + 1000 below the probe
    EXPECT_EQ(r.s().position.z, 1111.0f);
}

TEST(MovementFrame, AttachedMarkupOnlyInTheHoldingStatesAndOnlyForItemsThatExist) {
    PlayerRig r;
    r.mesh.markups.resize(3);
    r.s().attachMarkup = 2;
    r.s().climbMarkup = 1;
    r.s().state = player_state::kRun;
    EXPECT_EQ(r.player.attachedMarkup(), -1);
    r.s().state = player_state::kLadder;
    EXPECT_EQ(r.player.attachedMarkup(), 2);
    r.s().state = player_state::kClimb;
    EXPECT_EQ(r.player.attachedMarkup(), 1);
    r.s().state = player_state::kHang;
    r.s().attachMarkup = 3;
    EXPECT_EQ(r.player.attachedMarkup(), -1);
}

// A save's ledge carried by an object is attached again once the objects
// exist: found, the player keeps his state; gone, one hanging from it falls.
TEST(MovementFrame, ReattachingALedgeKeepsTheStateOrDropsAHangingPlayer) {
    struct Case {
        int state;
        int markup;
        int after;
    };
    namespace ps = player_state;
    const Case cases[] = {
        {ps::kHang, 4, ps::kHang},         {ps::kHang, -1, ps::kFall},     {ps::kShimmy, -1, ps::kFall},
        {ps::kClimbUp, -1, ps::kFall},     {ps::kPoleHang, -1, ps::kFall}, {ps::kBeam, -1, ps::kBeam},
        {ps::kIdle, -1, ps::kIdle},
    };
    for (const Case& c : cases) {
        PlayerRig r;
        r.s().state = c.state;
        r.s().attachMarkup = 7;
        r.player.reattachLedge(c.markup);
        EXPECT_EQ(r.s().state, c.after) << c.state << " " << c.markup;
        EXPECT_EQ(r.s().attachMarkup, c.markup) << c.state;
    }
}

TEST(MovementFrame, StatesOutsideTheTableDispatchNothing) {
    for (const int state : {-1, 45, 1000, int(0x80000000)}) {
        PlayerRig r;
        r.setMesh(bigFloor());
        r.s().state = state;
        r.s().position = {1, 2, 3};
        r.ticks(2, Actions{.forward = 1.0f, .jump = true}, {1, 0});
        EXPECT_EQ(r.s().state, state);
        EXPECT_EQ(r.s().position, glm::vec3(1, 2, 3));
        EXPECT_TRUE(r.s().jumpButton.down); // the frame still ran
    }
}

TEST(MovementFrame, PerchDispatchFollowsTheItemKind) {
    for (const uint8_t kind : {4, 6, 13}) {
        PlayerRig r;
        r.mesh.markups = {formats::MarkupItem{.kind = kind, .points = {{0, 0, 0}, {100, 0, 0}}}};
        // The pole perch idles with "hpole_perch_ready", the perch with "perch_idle".
        r.s().state = player_state::kPerch;
        r.s().attachMarkup = 0;
        r.ticks(1);
        EXPECT_EQ(r.s().clip, kind == 13 ? "perch_idle" : "hpole_perch_ready") << int(kind);
        r.s().attachMarkup = 7; // no such item
        r.ticks(1);
        EXPECT_EQ(r.s().clip, "perch_idle") << int(kind);
    }
}

/// The rope's own step aside: a grapple step that leaves the player be.
struct RopeAside final : GrappleStep {
    void step(const Actions&, glm::vec2, float) override {}
};

TEST(MovementFrame, SwingingDeepInWaterLetsGoOfTheRope) {
    struct Case {
        int state;
        uint8_t kind;  ///< of the item the water search names
        float z;       ///< feet
        bool letsGo;
    };
    const Case cases[] = {
        {player_state::kGrappleSwing, 10, -400.0f, true},
        {player_state::kGrappleRappel, 10, -400.0f, true},
        {player_state::kGrappleSwing, 10, -390.0f, false}, // within swimDepth 391
        {player_state::kGrappleThrow, 10, -400.0f, false},
        {player_state::kGrapplePull, 10, -400.0f, false},
        {player_state::kGrappleSwing, 1, -400.0f, false},  // not a water item
    };
    for (const Case& c : cases) {
        PlayerRig r;
        // The volume's corners: its top at z 0.
        r.mesh.markups = {formats::MarkupItem{.kind = c.kind, .points = {{-1000, -1000, -2000}, {1000, 1000, 0}}}};
        r.s().state = c.state;
        r.s().grappleTarget = 9;
        r.s().ropeLength = 1000.0f;
        r.s().position = {0, 0, c.z - 0.5f};
        RopeAside aside;
        r.player.tick({}, glm::vec2(0.0f), 1.0f / 60.0f, &aside);
        EXPECT_EQ(r.s().grappleTarget, c.letsGo ? 0 : 9) << c.state << " " << c.z;
        // Let go, the player falls into the water with the rope's velocity: the splash.
        EXPECT_EQ(r.s().state, c.letsGo ? player_state::kSwimSplash : c.state) << c.state << " " << c.z;
        EXPECT_EQ(r.s().waterIndex, c.letsGo ? 0 : -1) << c.state << " " << c.z;
    }
}

} // namespace
} // namespace qz::game::test
