#include "TraversalRig.h"

#include "game/world/player/Heading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::test {
namespace {

// The flight time of a hang jump from the take-off speed the clip gives,
// against the quadratic v T - g T^2 / 2 = d solved in double: the rising
// root for a target above, the falling one below, and the 60-unit apex
// jump when the speed cannot reach the target or the clip gives none.
TEST(HangJump, LaunchTimeSolvesTheFlightQuadratic) {
    const double g = 5151.9873;
    struct Case {
        const char* clip;
        float dz; ///< target hang height above the feet
        double v; ///< the speed expected to be used
        bool rising;
    };
    const Case cases[] = {
        {"ledgeb_jump_up", 300, 2275.5, true},
        {"ledgeb_jump_back", -400, 1276.2001, false},
        {"ledgeb_jump_right", 50, 1043.1, true},
        {"ledgeb_jump_right", 0.5f, std::sqrt(2 * g * 60.5), false}, // under a thousandth of a second: the apex rule
        {"ladder_jump_left", 100, 1801.5, true},
        {"ledgeb_jump_right", 1000, std::sqrt(2 * g * (60 + 1000)), false}, // out of reach: the apex rule
        {"ng_idle", -200, std::sqrt(2 * g * 60), false},                   // no speed: the apex rule
    };
    for (const Case& c : cases) {
        BlockRig r;
        r.s().attachMarkup = 0;
        r.s().attachSegment = 0;
        r.s().attachParam = 1000;
        r.s().attachDir = -1;
        const glm::vec3 target = r.player.hangPose(0, 0, false, 1000, -1)->position;
        r.s().position = target - glm::vec3(300, 100, c.dz);
        r.s().clip = c.clip;
        const float T = r.player.launchHangJump(0.0f);
        const double d = c.dz;
        const double root = std::sqrt(c.v * c.v - 2 * g * d);
        const double want = c.rising ? (c.v - root) / g : (c.v + root) / g;
        EXPECT_NEAR(T, want, 1e-5) << c.clip << " " << c.dz;
        EXPECT_FLOAT_EQ(r.s().flightTime, T) << c.clip;
        EXPECT_NEAR(r.s().velocity.z, c.v, 1e-2) << c.clip << " " << c.dz;
        EXPECT_NEAR(r.s().velocity.x, 300.0 / want, 1e-2) << c.clip;
        EXPECT_NEAR(r.s().velocity.y, 100.0 / want, 1e-2) << c.clip;
    }
}

TEST(HangJump, FlightArrivesOnTheLedgeWithTheArrivalClip) {
    struct Case {
        const char* flight;
        float fallStartZ;
        const char* arrival;
        float badTime;
    };
    const Case cases[] = {
        {"ledgeb_jump_up", 0, "ledgeb_attach_U", 0},
        {"ledgeb_jump_back", 0, "ledgeb_attach_F", 0},
        {"NG_InAir_Feet_Forward_stage1_standing", 0, "ledgeb_attach_S", 0},
        // 711.13 above the hanging body (600 - 495.6) is the bad-grab limit.
        {"ledgeb_jump_up", 104.4f + 711.2f, "ledgeb_bad_attach_M", 1.6666666f},
        {"ledgeb_jump_up", 104.4f + 711.0f, "ledgeb_attach_U", 0},
    };
    for (const Case& c : cases) {
        BlockRig r;
        r.hangAt(500, player_state::kHangJump);
        const glm::vec3 hang = r.s().position;
        r.s().position = hang - glm::vec3(100, 0, 0);
        r.s().clip = c.flight;
        r.s().velocity = {6000, 0, 0};
        r.s().flightTime = 0.01f; // shorter than a tick: arrives in this one
        r.s().fallStartZ = c.fallStartZ;
        r.ticks(1);
        EXPECT_EQ(r.s().state, player_state::kHang) << c.arrival;
        EXPECT_EQ(r.s().clip, c.arrival);
        EXPECT_FLOAT_EQ(r.s().badAttachTime, c.badTime) << c.arrival;
        EXPECT_EQ(r.s().velocity, glm::vec3(0.0f));
        EXPECT_NEAR(glm::length(r.s().position - hang), 0.0f, 1e-3f) << c.arrival;
    }
}

TEST(HangJump, ArrivalOnALadderOrAPoleHandsOverToItsState) {
    BlockRig r;
    // A ladder 2000 tall against the block's face, 100 wide (normal -x).
    r.mesh.markups.push_back({.kind = 9, .points = {{0, 0, 2000}, {0, 0, 0}, {0, -100, 0}}});
    r.mesh.markups.push_back({.kind = 6, .points = {{-300, 500, 800}, {-300, -500, 800}}});
    for (const int target : {1, 2}) {
        r.s() = PlayerState{};
        r.s().state = player_state::kHangJump;
        r.s().attachMarkup = target;
        r.s().attachSegment = target == 1 ? 30 : 0; // a rung below the lowest one: the lowest is held
        r.s().attachFlag = target == 2;
        r.s().clip = "ladder_jump_left";
        r.s().velocity = {1, 0, 0};
        r.s().flightTime = 0.001f;
        r.ticks(1);
        const formats::MarkupItem& item = r.mesh.markups[size_t(target)];
        if (target == 1) {
            EXPECT_EQ(r.s().state, player_state::kLadder);
            EXPECT_EQ(r.s().clip, "ladder_attach_M");
            EXPECT_EQ(r.s().attachNormal, glm::vec3(-1, 0, 0));
            EXPECT_EQ(r.s().moveTo, item.ladderRungPosition(item.ladderLowestRung(), item.ladderNormal()));
            EXPECT_NEAR(wrapAngle(r.s().moveToYaw), 0.0f, 1e-6f); // facing the ladder, +x
        } else {
            EXPECT_EQ(r.s().state, player_state::kPoleHang);
            EXPECT_EQ(r.s().clip, "Hpole_para_attach_S");
        }
    }
}

TEST(HangJump, BackAndSideJumpsWindUpBeforeTheFlightAndTheUpJumpFliesAtOnce) {
    // A second ledge 474 below the first behind the player (x -400, its
    // hanging side towards the block).
    BlockRig r;
    r.addClip("ledgeb_jump_back", forwardClip(0, 10));
    r.mesh.markups.push_back(ledgeItem({{-400, -1000, 300}, {-400, 1000, 300}}));
    r.hangAt(1000);
    ASSERT_TRUE(r.player.ledgeJump(2));
    EXPECT_EQ(r.s().state, player_state::kHangJump);
    EXPECT_EQ(r.s().attachMarkup, 1);
    EXPECT_EQ(r.s().velocity, glm::vec3(0.0f));
    r.ticks(10);
    EXPECT_EQ(r.s().velocity, glm::vec3(0.0f)); // the 10-frame clip is still winding up
    for (int k = 0; k < 15 && r.s().velocity == glm::vec3(0.0f); ++k) r.ticks(1);
    EXPECT_EQ(r.s().state, player_state::kHangJump);
    EXPECT_LT(r.s().velocity.x, 0.0f); // flying back to the ledge behind
    EXPECT_GT(r.s().flightTime, 0.0f);
    // Up: nothing above, so no jump; with a ledge above the flight starts at once.
    BlockRig up;
    up.hangAt(1000);
    EXPECT_FALSE(up.player.ledgeJump(0));
    up.mesh.markups.push_back(ledgeItem({{0, 1000, 800}, {0, -1000, 800}}));
    ASSERT_TRUE(up.player.ledgeJump(0));
    EXPECT_EQ(up.s().clip, "ledgeb_jump_up");
    EXPECT_GT(up.s().velocity.z, 0.0f);
    EXPECT_GT(up.s().flightTime, 0.0f);
}

TEST(DropToHang, TheClipEndsOnTheHangPose) {
    BlockRig r;
    // A clip 15 frames long that moves down 300 and forward 100.
    anim::Clip down = forwardClip(200, 15);
    for (int i = 0; i < 15; ++i) down.tracks[0].channels[8].push_back(-20.0f * float(i + 1));
    r.addClip("ledgeb_drop_special", down);
    r.s().position = {50, 0, 600};
    r.player.startDropToHang(0, 0, "ledgeb_drop_special", 1000, -1);
    EXPECT_EQ(r.s().state, player_state::kDropToHang);
    EXPECT_EQ(r.s().attachDir, -1.0f);
    // The start is the hang pose less the clip's motion still to come: from
    // frame 0 (6.67 forward, 20 down) to frame 14 (100 forward, 300 down),
    // the hang facing +x.
    const HangPoseResult hang = *r.player.hangPose(0, 0, false, 1000, -1);
    EXPECT_NEAR(r.s().position.x, hang.position.x - (100.0f - 200.0f / 30.0f), 1e-3f);
    EXPECT_NEAR(r.s().position.y, hang.position.y, 1e-3f);
    EXPECT_NEAR(r.s().position.z, hang.position.z + 280.0f, 1e-3f);
    for (int k = 0; k < 40 && r.s().state == player_state::kDropToHang; ++k) r.ticks(1);
    EXPECT_EQ(r.s().state, player_state::kHang);
    EXPECT_EQ(r.s().clip, "ledgeb_idle");
    // A clip the library lacks plays "drop_to_ledgeb".
    BlockRig plain;
    plain.player.startDropToHang(0, 0, "ledgeb_missing", 10, -1);
    EXPECT_EQ(plain.s().clip, "drop_to_ledgeb");
}

TEST(JumpUpToHold, TakesTheNearestHoldAboveThatFacesThePlayer) {
    BlockRig r;
    r.hangAt(1000);
    EXPECT_FALSE(r.player.jumpUpToHold());
    // Holds of three points on the block's face (its plane faces -x, the
    // player): one 300 above the ledge, one higher, one too high.
    const auto hold = [](float z) {
        return formats::MarkupItem{.kind = 17, .points = {{0, 0, z}, {0, 100, z}, {0, 0, z + 100}}};
    };
    r.mesh.markups.push_back(hold(600 + 158.025f + 450));
    r.mesh.markups.push_back(hold(600 + 158.025f + 300));
    r.mesh.markups.push_back(hold(600 + 158.025f + 600));
    ASSERT_TRUE(r.player.jumpUpToHold());
    EXPECT_EQ(r.s().state, player_state::kClimb);
    EXPECT_EQ(r.s().climbMarkup, 2);
    EXPECT_EQ(r.s().climbPose, 1);
    EXPECT_EQ(r.s().attachMarkup, -1);
    EXPECT_NEAR(glm::length(r.s().moveTo - glm::vec3(0, 0, 900)), 0.0f, 1e-3f);
    EXPECT_EQ(r.s().attachNormal, glm::vec3(-1, 0, 0));
    EXPECT_EQ(r.s().clip, "ledgeb_jump_up");
}

// A restored state or a rebuilt level may name a markup index past the
// list, or an item without the segment: every ledge and beam state treats
// that as no attachment and falls.
TEST(LedgeStates, AnAttachmentNamingNothingFalls) {
    for (const int state : {player_state::kHang, player_state::kShimmy, player_state::kDropToHang,
                            player_state::kHangJump, player_state::kBeam}) {
        for (const int markup : {-1, 7, 1}) {
            BlockRig r;
            r.mesh.markups.push_back(formats::MarkupItem{.kind = 1}); // item 1: no points
            r.s().state = state;
            r.s().attachMarkup = markup;
            r.s().attachSegment = 0;
            r.s().clip = "ledgeb_idle";
            r.s().position = {-100, 0, 300};
            r.ticks(1);
            EXPECT_EQ(r.s().state, player_state::kFall) << state << " " << markup;
            EXPECT_EQ(r.s().attachMarkup, -1) << state << " " << markup;
        }
    }
    // A vault across to a far ledge that names nothing falls too.
    BlockRig r;
    r.s().state = player_state::kClimbUp;
    r.s().clip = "hurdle_to_ledgeb_low_25";
    r.s().hurdleKind = 2;
    r.s().hurdleLedge = HurdleLedge{7, 0, 10, -1};
    r.s().position = {-100, 0, 300};
    r.ticks(1);
    EXPECT_EQ(r.s().state, player_state::kFall);
}

} // namespace
} // namespace qz::game::test
