// Free climbing, pillars and perches, the wall hug's corners and the pole
// hang: clip names, the grabs' limits, the back jump against dense
// sampling, and the handlers' index checks.
#include "TraversalRig.h"

#include "game/world/player/climb/ClimbHolds.h"
#include "game/world/player/climb/Pillar.h"
#include "game/world/player/climb/WallHug.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(ClimbClips, NamesAreFoundWithoutRegardToCase) {
    EXPECT_EQ(climbClipName(4, "idle"), "DICE_RW_Idle");
    EXPECT_EQ(lookupDiceClipName("dice_b_to_lw_upr"), "DICE_B_to_Lw_UpR");
    EXPECT_EQ(climbClipName(0, "no_such_action"), "");
    // The air attach's name differs between pose b and the others.
    EXPECT_EQ(lookupDiceClipName("dice_b_air_attach_m"), climbClipName(0, "air_attach"));
    EXPECT_EQ(lookupDiceClipName("dice_l_air_attach_mid"), climbClipName(1, "air_attach"));
    // Pose l has one bad-grab clip and its recovery, no loop.
    EXPECT_EQ(badAttachClipName(1, "start"), "DICE_L_air_attach_bad");
    EXPECT_EQ(badAttachClipName(1, "end"), "DICE_L_air_attach_bad_recovery");
    EXPECT_EQ(badAttachClipName(1, "loop"), "");
}

/// A wall facing -x at x 0 (the climber at x < 0 facing +x) and holds on it.
struct WallRig : PlayerRig {
    WallRig() {
        std::vector<Triangle> t = bigFloor();
        addBlock(t, {0, -2000, 0}, {400, 2000, 3000});
        setMesh(t);
        s().yaw = 0.0f;
    }
    /// A hold of `kind` with its grip at `grip` on the wall, `points` points.
    void hold(glm::vec3 grip, uint8_t kind = 16, int points = 3) {
        formats::MarkupItem item{.kind = kind};
        const glm::vec3 all[] = {grip, grip + glm::vec3(0, 50, 0), grip + glm::vec3(0, 0, 50), grip + glm::vec3(0, 50, 50)};
        for (int k = 0; k < points; ++k) item.points.push_back(all[k]);
        mesh.markups.push_back(item);
    }
};

TEST(ClimbHolds, OnlyThreePointHoldsAreGrabbedAndFastFallsNot) {
    struct Case {
        int points;
        float vz;
        bool grabbed;
    };
    const Case cases[] = {{3, -4465.0f, true}, {2, -100.0f, false}, {4, -100.0f, false}, {3, -4466.0f, false}};
    for (const Case& c : cases) {
        WallRig r;
        r.addClip("DICE_B_air_attach_M", forwardClip(0.0f));
        r.hold({0, 0, 600}, 16, c.points);
        r.s().state = player_state::kFall;
        r.s().position = {-100, 0, 600 - kHoldFeetDrop};
        r.s().fallStartZ = r.s().position.z;
        r.s().velocity = {0, 0, c.vz};
        EXPECT_EQ(r.player.attachToHold(true), c.grabbed) << c.points << " " << c.vz;
        if (c.grabbed) {
            EXPECT_EQ(r.s().state, player_state::kClimb);
            EXPECT_EQ(r.s().moveTo, glm::vec3(0, 0, 600 - kHoldFeetDrop));
            EXPECT_FLOAT_EQ(r.s().moveToYaw, 0.0f); // facing the wall
        }
    }
}

TEST(ClimbHolds, BadGrabsFollowTheFallHeightByTheStateLeft) {
    struct Case {
        int state;
        float drop;
        bool bad;
    };
    const Case cases[] = {{player_state::kFall, 1280.0f, false}, {player_state::kFall, 1280.1f, true},
                          {player_state::kJump, 711.0f, false},  {player_state::kJump, 712.0f, true}};
    for (const Case& c : cases) {
        WallRig r;
        r.addClip("DICE_B_air_attach_M", forwardClip(0.0f));
        r.hold({0, 0, 2000});
        const float anchorZ = 2000 - kHoldFeetDrop;
        r.s().state = c.state;
        r.s().position = {-100, 0, anchorZ};
        r.s().velocity = {0, 0, -100};
        r.s().fallStartZ = anchorZ + c.drop;
        ASSERT_TRUE(r.player.attachToHold(true)) << c.drop;
        EXPECT_EQ(r.s().badAttachTime > 0.0f, c.bad) << c.state << " " << c.drop;
        EXPECT_EQ(r.s().clip, c.bad ? "DICE_B_air_attach_bad_start" : "DICE_B_air_attach_M") << c.drop;
    }
}

TEST(ClimbHolds, AHeldItemPastTheListFalls) {
    WallRig r;
    r.s().state = player_state::kClimb;
    r.s().climbMarkup = 5;
    r.player.climb(false, false, {0, 0}, kDt);
    EXPECT_EQ(r.s().state, player_state::kFall);
}

TEST(ClimbHolds, TheBackJumpLandsOnTheEarliestHoldBehindAsDenseSamplingFindsIt) {
    // Two walls facing each other: the held hold on x 0 (facing -x), holds
    // behind on a wall at x -1100 facing +x at several heights.
    for (const float z : {300.0f, 500.0f, 700.0f}) {
        WallRig r;
        r.hold({0, 0, 1000});
        formats::MarkupItem behind{.kind = 17, .points = {{-1100, 0, z}, {-1100, 50, z}, {-1100, 0, z + 50}}};
        r.mesh.markups.push_back(behind);
        r.s().state = player_state::kClimb;
        r.s().climbMarkup = 0;
        r.s().attachNormal = {-1, 0, 0};
        r.s().position = holdAnchor(r.mesh.markups[0]);
        r.player.climb(true, false, {0, 0}, kDt);
        // Dense sampling of the same arc for the first frame it meets the hold's box.
        const glm::vec3 a = holdAnchor(r.mesh.markups[0]);
        const glm::vec3 target = holdAnchor(r.mesh.markups[1]);
        double first = -1.0;
        for (int k = 0; k <= 39000; ++k) {
            const double v = 1.0 + k * 0.001;
            const glm::dvec3 arc = glm::dvec3(a) + glm::dvec3(-50.57 * v, 0, 34.77 * v - 2.862215 * v * v);
            const glm::dvec3 e = glm::dvec3(target) - arc;
            if (std::fabs(e.y) <= 25.0 + 25.0 && std::fabs(e.z) <= 25.0 + 25.0 && std::fabs(e.x) <= 25.0) {
                first = v;
                break;
            }
        }
        if (first < 0.0) {
            EXPECT_EQ(r.s().state, player_state::kJump) << z;
            continue;
        }
        ASSERT_EQ(r.s().climbMarkup, 1) << z;
        // The quarter-frame samples find it within a quarter frame after the dense one.
        EXPECT_GE(r.s().flightTime * 30.0f, float(first) - 1e-3f) << z;
        EXPECT_LT(r.s().flightTime * 30.0f, float(first) + 0.25f) << z;
        EXPECT_NEAR(r.s().moveToYaw, glm::pi<float>(), 1e-5f); // turned about to face it
    }
}

TEST(WallHug, CornerClipsByTheBendsAngle) {
    struct Case {
        float deg;
        const char* clip;
    };
    const Case cases[] = {{69.9f, ""},
                          {70.0f, "Wall_Hug_Shimmy_to_Concave_left_70"},
                          {79.9f, "Wall_Hug_Shimmy_to_Concave_left_70"},
                          {80.0f, "Wall_Hug_Shimmy_to_Concave_left_90"},
                          {100.0f, "Wall_Hug_Shimmy_to_Concave_left_90"},
                          {100.1f, "Wall_Hug_Shimmy_to_Concave_left_110"},
                          {120.0f, ""},
                          {240.0f, ""},
                          {259.9f, "Wall_Hug_Shimmy_to_Convex_left_110"},
                          {260.0f, "Wall_Hug_Shimmy_to_Convex_left_90"},
                          {270.0f, "Wall_Hug_Shimmy_to_Convex_left_90"},
                          {280.05f, "Wall_Hug_Shimmy_to_Convex_left_70"},
                          {291.0f, ""}};
    for (const Case& c : cases) EXPECT_EQ(wallHugCornerClip(c.deg), c.clip) << c.deg;
}

TEST(Pillars, TheClimbSpeedRisesAt312AndAClipThatDoesNotRisePlaysAtOne) {
    AnimLibrary library;
    EXPECT_FLOAT_EQ(pillarClimbSpeed(&library), 1.0f); // no clip
    library.clips["pillar_climb_up"] = rootClip(30, 8, [](float t) { return 624.0f * t; });
    // The clip's one second rises 603.2 (its first frame already holds 20.8).
    EXPECT_NEAR(pillarClimbSpeed(&library) * library.clipEndOffset("pillar_climb_up").z, 312.0f, 1e-3f);
    library.clips["pillar_climb_up"] = rootClip(30, 8, [](float) { return 0.0f; });
    EXPECT_FLOAT_EQ(pillarClimbSpeed(&library), 1.0f);
    library.clips["pillar_climb_up"] = rootClip(30, 8, [](float t) { return -100.0f * t; });
    EXPECT_FLOAT_EQ(pillarClimbSpeed(&library), 1.0f);
}

/// A pillar at the origin 1000 high, the player holding it from -x.
struct PillarRig : PlayerRig {
    PillarRig() {
        setMesh(bigFloor());
        mesh.markups = {formats::MarkupItem{.kind = 15, .points = {{0, 0, 1000}, {0, 0, 0}}}};
        s().state = player_state::kPillar;
        s().attachMarkup = 0;
        s().attachNormal = {-1, 0, 0};
        s().position = {0, 0, 400};
        s().yaw = 0.0f;
        s().clip = "pillar_idle";
    }
};

TEST(Pillars, JumpClipsByTheSticksAngleFromTheNormal) {
    struct Case {
        float deg; ///< counter-clockwise from the normal (-x)
        const char* clip;
        bool mirror;
    };
    const Case cases[] = {{77.99f, "pillar_jump_forward", true}, {78.5f, "pillar_jump_right", true},
                          {30.0f, "pillar_jump_forward", true},  {20.0f, "pillar_jump_forward", false},
                          {-30.0f, "pillar_jump_forward", false}, {-120.0f, "pillar_jump_back_45R", false},
                          {160.0f, "pillar_jump_back", false}};
    for (const Case& c : cases) {
        PillarRig r;
        const float a = glm::pi<float>() + glm::radians(c.deg);
        r.player.climbPillar(true, false, {std::cos(a), std::sin(a)}, {0, 0}, kDt);
        EXPECT_EQ(r.s().state, player_state::kJump) << c.deg;
        EXPECT_EQ(r.s().clip, c.clip) << c.deg;
        EXPECT_EQ(r.s().clipMirror, c.mirror) << c.deg;
        EXPECT_FLOAT_EQ(r.s().velocity.z, 853.5f);
    }
    // Released stick: straight away from the pillar, the yaw kept.
    PillarRig r;
    r.player.climbPillar(true, false, {0, 0}, {0, 0}, kDt);
    EXPECT_EQ(r.s().clip, "pillar_jump_back");
    EXPECT_FLOAT_EQ(r.s().yaw, 0.0f);
    EXPECT_FLOAT_EQ(r.s().velocity.x, -1668.9f);
}

TEST(Pillars, TheSlideDownStopsAtTheBottom) {
    PillarRig r;
    r.addClip("pillar_slide_down", forwardClip(0.0f));
    r.s().clip = "pillar_slide_down";
    r.s().clipLoop = true;
    r.s().clipTime = 5.0; // past the fast part: 900 a second
    r.s().position.z = 200.0f;
    r.player.climbPillar(false, false, {0, 0}, {0, -1}, kDt);
    EXPECT_FLOAT_EQ(r.s().position.z, 193.0f);
    r.player.climbPillar(false, false, {0, 0}, {0, 0}, kDt);
    EXPECT_EQ(r.s().clip, "pillar_slide_down_stop");
}

TEST(Perches, TheGrabReachesNinetyAcrossAndSixHundredBelow) {
    struct Case {
        glm::vec3 at;
        bool grabbed;
    };
    const Case cases[] = {{{0, 90, 1000}, true}, {{0, 91, 1000}, false}, {{0, 10, 400}, true}, {{0, 10, 399}, false}};
    for (const Case& c : cases) {
        PlayerRig r;
        r.mesh.markups = {formats::MarkupItem{.kind = 13, .points = {{-100, 0, 1000}, {100, 0, 1000}}}};
        r.s().position = c.at;
        EXPECT_EQ(r.player.attachToPerch(true), c.grabbed) << c.at.y << " " << c.at.z;
        if (c.grabbed) {
            EXPECT_EQ(r.s().position, glm::vec3(0, 0, 1000));
            EXPECT_NEAR(r.s().yaw, -glm::half_pi<float>(), 1e-6f); // away from the side it came from
        }
    }
}

TEST(PolePerch, AHeldPolePastTheListFalls) {
    PlayerRig r;
    r.mesh.markups = {formats::MarkupItem{.kind = 6, .points = {{0, -500, 800}, {0, 500, 800}}}};
    r.s().state = player_state::kPerch;
    r.s().attachMarkup = 0;
    r.s().attachSegment = 3; // no such segment
    r.player.tickPolePerch(false, false, {0, 0}, kDt);
    EXPECT_EQ(r.s().state, player_state::kFall);
    r.s().state = player_state::kPerch;
    r.s().attachMarkup = 4; // no such item
    r.s().attachSegment = 0;
    r.player.tickPolePerch(false, false, {0, 0}, kDt);
    EXPECT_EQ(r.s().state, player_state::kFall);
}

TEST(PolePerch, JumpsByTheSticksDirection) {
    PlayerRig r;
    r.setMesh({});
    r.mesh.markups = {formats::MarkupItem{.kind = 6, .points = {{0, -500, 800}, {0, 500, 800}}}};
    r.s().state = player_state::kPerch;
    r.s().attachMarkup = 0;
    r.s().yaw = 0.0f;
    r.s().clip = "hpole_perch_ready";
    r.player.tickPolePerch(true, false, {0, 1}, kDt); // 90 degrees to the left: sideways
    EXPECT_EQ(r.s().state, player_state::kJump);
    EXPECT_EQ(r.s().clip, "hpole_perch_Jump_left");
    EXPECT_EQ(r.s().velocity, glm::vec3(0, 1350, 2100));
    r.s().state = player_state::kPerch;
    r.s().attachMarkup = 0;
    r.player.tickPolePerch(true, false, {0, 0}, kDt);
    EXPECT_EQ(r.s().clip, "hpole_perch_Jump_up");
    EXPECT_EQ(r.s().velocity, glm::vec3(0, 0, 1611.9f));
}

TEST(PoleHang, AFlingLaunchesThePoleJumpOnItsThirtyNinthTick) {
    PlayerRig r;
    r.setMesh({});
    r.mesh.markups = {formats::MarkupItem{.kind = 6, .points = {{0, -500, 800}, {0, 500, 800}}}};
    r.s().state = player_state::kPoleHang;
    r.s().attachMarkup = 0;
    r.s().attachParam = 500.0f;
    r.s().attachDir = -1.0f;
    r.s().clip = "HPole_swing";
    r.player.snapToHang();
    r.player.tickPoleHang(true, false, {0, 0}, kDt);
    ASSERT_EQ(r.s().clip, "hpole_perp_fling");
    int ticks = 0;
    while (r.s().state == player_state::kPoleHang && ticks < 100) {
        r.player.tickPoleHang(false, false, {0, 0}, kDt);
        ++ticks;
    }
    EXPECT_EQ(ticks, 39);
    EXPECT_NE(r.s().state, player_state::kPoleHang);
}

TEST(PoleHang, DropIsIgnoredDuringATurnAndLetsGoOtherwise) {
    PlayerRig r;
    r.setMesh({});
    r.mesh.markups = {formats::MarkupItem{.kind = 6, .points = {{0, -500, 800}, {0, 500, 800}}}};
    r.s().state = player_state::kPoleHang;
    r.s().attachMarkup = 0;
    r.s().attachParam = 500.0f;
    r.s().clip = "Hpole_PerptoPara";
    r.player.tickPoleHang(false, true, {0, 0}, kDt);
    EXPECT_EQ(r.s().state, player_state::kPoleHang);
    r.s().clip = "HPole_swing";
    r.player.tickPoleHang(false, true, {0, 0}, kDt);
    EXPECT_EQ(r.s().state, player_state::kFall);
    EXPECT_EQ(r.s().releasedPoleMarkup, 0);
    EXPECT_EQ(r.s().clip, "Hpole_detach_dropPerp");
}

/// A jump at 1000 towards a wall crossing x 80 at z 750, leaning `tilt`
/// degrees away from the player; no floor within reach of the feet.
struct WallJumpRig : PlayerRig {
    explicit WallJumpRig(float tilt) {
        const float k = std::tan(glm::radians(tilt));
        const auto at = [k](float y, float z) { return glm::vec3(80.0f + (z - 750.0f) * k, y, z); };
        setMesh({{at(-1000, 0), at(1000, 0), at(1000, 2000)}, {at(-1000, 0), at(1000, 2000), at(-1000, 2000)}});
        s().state = player_state::kJump;
        s().position = {0, 0, 500};
        s().takeoffPosition = s().position;
        s().velocity = {1000, 0, 0};
        s().launchVelocity = {1000, 0};
    }
};

TEST(WallJump, ClingsToAnUprightWallWithinTheVerticalSpeedBand) {
    struct Case {
        float tilt, vz;
        bool clings;
    };
    const Case cases[] = {{0.0f, 0.0f, true},        {6.0f, 0.0f, true},       {8.0f, 0.0f, false},
                          {0.0f, -2232.5f, true},     {0.0f, -2233.0f, false},  {0.0f, 1545.5f, true},
                          {0.0f, 1546.0f, false}};
    for (const Case& c : cases) {
        WallJumpRig r(c.tilt);
        r.s().velocity.z = c.vz;
        r.s().airTime = -c.vz / r.player.tuning.gravity; // the take-off speed stays 1000
        EXPECT_EQ(r.player.attachToWallJump(), c.clings) << c.tilt << " " << c.vz;
        if (!c.clings) continue;
        EXPECT_EQ(r.s().state, player_state::kWallJump);
        if (c.tilt == 0.0f) EXPECT_NEAR(r.s().moveTo.x, 80.0f - 110.0f, 1e-3f); // 110 off the wall
        EXPECT_NEAR(r.s().moveToYaw, 0.0f, 1e-5f); // facing the wall
    }
}

TEST(WallJump, ASixthJumpBackInARowIsRefusedAndThePlayerSlidesOff) {
    WallJumpRig r(0.0f);
    ASSERT_TRUE(r.player.attachToWallJump());
    r.s().wallJumpCount = 5;
    int ticks = 0;
    // A press in the first 0.2 s is ignored; after 0.6 s on the wall the player lets go.
    while (r.s().clip != "wall_jump_detach_fall" && ticks < 100) {
        r.player.wallJump(true, kDt);
        ++ticks;
    }
    EXPECT_EQ(r.s().wallJumpCount, 5);
    EXPECT_NEAR(ticks, 36, 1);

    WallJumpRig early(0.0f);
    ASSERT_TRUE(early.player.attachToWallJump());
    early.player.wallJump(true, kDt);
    EXPECT_EQ(early.s().wallJumpCount, 0); // still approaching the wall
    for (int k = 0; k < 12; ++k) early.player.wallJump(false, kDt);
    early.player.wallJump(true, kDt);
    EXPECT_EQ(early.s().wallJumpCount, 1);
    EXPECT_EQ(early.s().clip, "wall_jump_jump_back");
}

} // namespace
} // namespace qz::game::test
