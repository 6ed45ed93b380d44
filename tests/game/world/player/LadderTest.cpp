// Ladders: the grabs from the foot, the top and the air, climbing rung by
// rung and four at a time, the reach to a neighbouring ladder, and the
// ladder jump's target against dense sampling of its arc.
#include "TraversalRig.h"

#include "game/world/player/climb/Ladder.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

/// A ladder item up the x 0 face of a wall, its normal -x, centred on y
/// `y`, 1200 high (lowest rung 5).
formats::MarkupItem ladder(float y, float height = 1200.0f, float x = 0.0f) {
    return formats::MarkupItem{.kind = 9, .points = {{x, y + 50, height}, {x, y + 50, 0}, {x, y - 50, 0}}};
}

struct LadderRig : PlayerRig {
    LadderRig() {
        std::vector<Triangle> t = bigFloor();
        addBlock(t, {0, -3000, 0}, {600, 3000, 1200});
        setMesh(t);
        mesh.markups = {ladder(0)};
        s().yaw = 0.0f;
    }
    /// On rung `rung` of ladder 0, idle.
    void holdRung(int rung) {
        s().state = player_state::kLadder;
        s().attachMarkup = 0;
        s().attachNormal = {-1, 0, 0};
        s().position = mesh.markups[0].ladderRungPosition(rung, {-1, 0, 0});
        s().clip = "ladder_idle";
    }
};

TEST(Ladders, GrabsFromTheFootTheTopAndTheAir) {
    LadderRig foot;
    foot.s().position = {-150, 0, 0};
    ASSERT_TRUE(foot.player.attachToLadderOrPillar(false));
    EXPECT_EQ(foot.s().state, player_state::kLadder);
    EXPECT_EQ(foot.s().clip, "ladder_attach_ground_bottom");
    EXPECT_EQ(foot.s().moveTo, foot.mesh.markups[0].ladderRungPosition(5, {-1, 0, 0}));

    // Walking towards the platform's edge above the ladder, back to it.
    LadderRig top;
    top.s().position = {100, 0, 1200};
    top.s().yaw = glm::pi<float>();
    ASSERT_TRUE(top.player.attachToLadderOrPillar(false));
    EXPECT_EQ(top.s().clip, "ladder_attach_ground_top");
    EXPECT_EQ(top.s().moveTo, top.mesh.markups[0].ladderRungPosition(0, {-1, 0, 0}));
    EXPECT_LT(top.s().moveToYaw, top.s().yaw); // the turn is taken in the negative sense

    // From the air at a rung's height; a fall from far above is a bad grab.
    for (const float drop : {1000.0f, 1300.0f}) {
        LadderRig air;
        air.s().state = player_state::kFall;
        air.s().position = {-150, 0, 293}; // rung 3's feet height
        air.s().fallStartZ = air.mesh.markups[0].ladderRungPosition(3, {-1, 0, 0}).z + drop;
        ASSERT_TRUE(air.player.attachToLadderOrPillar(true));
        EXPECT_EQ(air.s().clip, drop > 1280.03f ? "ladder_attach_air_bad" : "ladder_attach_M") << drop;
        EXPECT_NEAR(air.s().moveTo.z, 1200 - 575.221f - 3 * 110.619f, 1e-3f);
    }

    // A cooldown, or facing away from the ladder, grabs nothing.
    LadderRig away;
    away.s().position = {-150, 0, 0};
    away.s().yaw = glm::pi<float>();
    EXPECT_FALSE(away.player.attachToLadderOrPillar(false));
    away.s().yaw = 0.0f;
    away.s().grabCooldown = 0.1f;
    EXPECT_FALSE(away.player.attachToLadderOrPillar(false));
}

TEST(Ladders, ClimbsRungByRungAndFourAtATimeFromRungFive) {
    LadderRig r;
    r.holdRung(5);
    // Pushing up (towards the ladder) climbs to rung 4 with a steered clip.
    r.player.climbLadder(false, false, {1, 0}, kDt);
    EXPECT_EQ(r.s().clip, "ladder_climb_up");
    EXPECT_EQ(r.s().moveTo, r.mesh.markups[0].ladderRungPosition(4, {-1, 0, 0}));

    // Jump while pushing up on rung 5 starts the fast climb to rung 1.
    r.addClip("ladder_climb_up_fast", forwardClip(0.0f));
    r.holdRung(5);
    r.player.climbLadder(true, false, {1, 0}, kDt);
    EXPECT_EQ(r.s().clip, "ladder_climb_up_fast");
    EXPECT_EQ(r.s().moveTo, r.mesh.markups[0].ladderRungPosition(1, {-1, 0, 0}));

    // On rungs 3 and 4 jump with up does nothing.
    for (const int rung : {3, 4}) {
        r.holdRung(rung);
        r.player.climbLadder(true, false, {1, 0}, kDt);
        EXPECT_EQ(r.s().state, player_state::kLadder) << rung;
        EXPECT_EQ(r.s().clip, "ladder_idle") << rung;
    }
}

// With ladder clips one tick long the player takes a rung every tick: the
// tick a climb ends goes on to the next rung from where that climb left
// the feet, up and down alike.
TEST(Ladders, OneTickClipsClimbARungATick) {
    anim::Clip tick;
    tick.frameCount = 1;
    tick.frameTicks = 50; // 1/60 s
    const struct {
        const char* what;
        int from, to;
        glm::vec2 stick;
    } cases[] = {{"up", 5, 1, {1, 0}}, {"down", 1, 5, {-1, 0}}};
    for (const auto& c : cases) {
        LadderRig r;
        for (const char* clip : {"ladder_climb_up", "ladder_climb_down", "ladder_idle"}) r.addClip(clip, tick);
        r.holdRung(c.from);
        r.player.climbLadder(false, false, c.stick, kDt); // the first climb starts
        const int step = c.to > c.from ? 1 : -1;
        for (int rung = c.from + step; rung != c.to + step; rung += step) {
            r.player.climbLadder(false, false, c.stick, kDt);
            EXPECT_EQ(r.s().position, r.mesh.markups[0].ladderRungPosition(rung, {-1, 0, 0})) << c.what << " " << rung;
            if (rung != c.to)
                EXPECT_EQ(r.s().moveTo, r.mesh.markups[0].ladderRungPosition(rung + step, {-1, 0, 0}))
                    << c.what << " " << rung;
        }
    }
}

TEST(Ladders, ABadGrabLetsGoWhenItRunsOutOrRecoversOnInteract) {
    LadderRig r;
    r.holdRung(3);
    r.s().badAttachTime = r.player.tuning.badAttachTime;
    r.s().clip = "ladder_attach_air_bad";
    int ticks = 0;
    while (r.s().state == player_state::kLadder && ticks < 200) {
        r.player.climbLadder(false, false, {0, 0}, kDt);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 100, 1); // 1.6666666 s
    EXPECT_EQ(r.s().state, player_state::kFall);
    EXPECT_EQ(r.s().clip, "ladder_detach_drop");

    r.holdRung(3);
    r.s().badAttachTime = 1.0f;
    r.s().interactButton.buffer = 0.2f;
    r.player.climbLadder(false, false, {0, 0}, kDt);
    EXPECT_EQ(r.s().clip, "ladder_bad_attach_recover");
    EXPECT_EQ(r.s().badAttachTime, 0.0f);
}

TEST(Ladders, ANeighbourLadderWithinReachToTheSideIsReachedFor) {
    for (const float gap : {340.9f, 340.92f}) {
        LadderRig r;
        // To the player's right (facing +x the right is -y).
        r.mesh.markups.push_back(ladder(-gap));
        r.holdRung(3);
        r.player.climbLadder(false, false, {0, -1}, kDt);
        const bool reached = gap < 340.90002f;
        // Out of reach the neighbour is still a target of the sideways jump.
        EXPECT_EQ(r.s().clip, reached ? "ladder_reach_right" : "ladder_jump_right_prepare") << gap;
        if (reached) EXPECT_EQ(r.s().attachSegment, 1);
    }
}

TEST(Ladders, TheJumpTargetIsTheFirstRungTheArcMeetsAsDenseSamplingFindsIt) {
    // A second ladder facing the first across a gap, its normal +x.
    for (const float across : {600.0f, 900.0f, 1500.0f}) {
        LadderRig r;
        formats::MarkupItem other{.kind = 9, .points = {{-across, -50, 1500}, {-across, -50, 0}, {-across, 50, 0}}};
        r.mesh.markups.push_back(other);
        r.holdRung(3);
        const glm::vec3 launch = r.s().position;
        const glm::vec2 v(-1422.3f / 30.0f, 0.0f);
        const float vz = 1801.5f / 30.0f;
        const LedgeGrabResult t = findLadderJumpTarget(r.player, glm::vec2(launch), launch.z, v, vz, {-1, 0});
        const glm::vec3 m = other.ladderNormal();
        double first = -1.0;
        for (int k = 0; k <= 390000; ++k) {
            const double u = 1.0 + k * 0.0001;
            const double h = launch.z + vz * u - 2.862215 * u * u;
            const glm::vec3 q = other.ladderRungPosition(other.ladderRungAt(float(h)).rung, m);
            if (glm::length(glm::vec2(launch) + v * float(u) - glm::vec2(q)) <= 220.0f &&
                std::fabs(h - q.z) <= 110.619) {
                first = u;
                break;
            }
        }
        if (first < 0.0) {
            EXPECT_EQ(t.markupIndex, -1) << across;
            continue;
        }
        ASSERT_EQ(t.markupIndex, 1) << across;
        EXPECT_GE(t.time, float(first) - 1e-3f) << across;
        EXPECT_LT(t.time, float(first) + 0.25f) << across;
        EXPECT_EQ(t.segment, other.ladderRungAt(launch.z + vz * t.time - 2.862215f * t.time * t.time).rung);
    }
}

TEST(Ladders, AHeldLadderPastTheListFalls) {
    LadderRig r;
    r.holdRung(2);
    r.s().attachMarkup = 9;
    r.player.climbLadder(false, false, {0, 0}, kDt);
    EXPECT_EQ(r.s().state, player_state::kFall);
}

} // namespace
} // namespace qz::game::test
