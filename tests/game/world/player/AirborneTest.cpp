#include "PlayerRig.h"

#include "game/world/player/Heading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr double kGravity = 5151.9873; ///< the tuning's gravity, for the double-precision references

/// The highest point of a launch at `vz` units per second, in double precision.
double apex(double vz) { return vz * vz / (2.0 * kGravity); }

/// A rig on a floor with the jump, air and landing clips (one frame each
/// unless said) and the gait clips of the run-up.
struct JumpRig : PlayerRig {
    JumpRig() {
        setMesh(bigFloor());
        for (const char* name :
             {"ng_idle", "ng_standing_jump", "ng_running_jump_forwards", "NG_InAir_Feet_Forward_stage1",
              "NG_InAir_Feet_Forward_stage1_standing", "NG_InAir_Feet_Forward_stage2", "NG_InAir_Feet_Forward_stage3",
              "ng_generic_land_forwards", "ng_running_land", "ng_running_land_stumble", "ng_land_hard",
              "ng_land_rolling", "ng_inair_swan_stage1", "ng_inair_swan_stage3", "ng_swan_land"})
            addClip(name, forwardClip(0, 1));
        addClip("ng_run", forwardClip(900));
        addClip("ng_run_start", forwardClip(450, 15));
        player.resetAt({0, 0}, 0, 0);
    }
    /// Ticks until the player is back on the ground (at most `limit`); the
    /// highest z reached and the ticks spent in the jump and fall states.
    struct Flight {
        float peak = -1e9f;
        int airTicks = 0;
        float takeoffX = 0.0f;
        glm::vec3 launch{0.0f};
    };
    Flight fly(const Actions& first, glm::vec2 move, int limit = 300) {
        Flight f;
        ticks(1, first, move);
        for (int k = 0; k < limit; ++k) {
            const int before = s().state;
            ticks(1, {}, move);
            if (before != player_state::kJump && s().state == player_state::kJump) {
                f.launch = s().velocity;
                f.takeoffX = s().position.x;
            }
            f.peak = std::max(f.peak, s().position.z);
            if (s().state == player_state::kJump || s().state == player_state::kFall) ++f.airTicks;
            if (before == player_state::kJump && s().state != player_state::kJump && s().state != player_state::kFall)
                break;
        }
        return f;
    }
};

Actions pressing(bool Actions::*button) {
    Actions a;
    a.*button = true;
    return a;
}

TEST(Jumps, TheThreeKindsLaunchAtTheirSpeedsAndReachTheirApexes) {
    struct Case {
        const char* what;
        bool fromRun;
        glm::vec2 stick;
        double up;         ///< vertical launch speed
        double horizontal; ///< horizontal launch speed
    };
    const Case cases[] = {
        {"standing", false, {0, 0}, 1441.2, 0.0},
        {"run-up", false, {1, 0}, 1499.1, 1200.0},
        {"running", true, {1, 0}, 1275.9, 1974.9},
    };
    // 201.58, 218.10 and 157.99 above the take-off.
    EXPECT_NEAR(apex(1441.2), 201.58, 0.005);
    EXPECT_NEAR(apex(1499.1), 218.10, 0.005);
    EXPECT_NEAR(apex(1275.9), 157.99, 0.005);
    for (const Case& c : cases) {
        JumpRig r;
        if (c.fromRun) {
            r.s().state = player_state::kRun;
            r.player.playClip("ng_run", true, false, 1.0f);
        }
        const JumpRig::Flight f = r.fly(pressing(&Actions::jump), c.stick);
        // Each tick integrates the parabola exactly; the sampled peak lies
        // within g dt^2 / 8 below the true apex.
        EXPECT_NEAR(f.peak, apex(c.up), 0.25) << c.what;
        EXPECT_LE(f.peak, apex(c.up) + 0.01) << c.what;
        EXPECT_NEAR(glm::length(glm::vec2(f.launch)), c.horizontal, 0.01) << c.what;
        EXPECT_NE(r.s().state, player_state::kJump) << c.what;
    }
    // The standing jump's flight: 2 v / g = 0.5595 s, 34 ticks in the air.
    const double airTime = 2.0 * 1441.2 / kGravity;
    EXPECT_NEAR(airTime, 0.5595, 5e-5);
    JumpRig r;
    const JumpRig::Flight f = r.fly(pressing(&Actions::jump), {0, 0});
    EXPECT_EQ(f.airTicks, int(std::ceil(airTime * 60.0)));
    EXPECT_EQ(r.s().state, player_state::kLand);
    EXPECT_EQ(r.s().clip, "ng_generic_land_forwards");
    EXPECT_NEAR(r.s().position.x, 0.0f, 1e-4f);
}

TEST(Jumps, ARunUpTakesOffOnTheTickItsEightFramesAreReached) {
    JumpRig r;
    r.ticks(1, pressing(&Actions::jump), {1, 0});
    ASSERT_EQ(r.s().state, player_state::kJumpPrep);
    ASSERT_EQ(r.s().clip, "ng_run_start");
    int prepTicks = 0;
    while (r.s().state == player_state::kJumpPrep && prepTicks < 60) {
        r.ticks(1, {}, {1, 0});
        ++prepTicks;
    }
    // 30 x jumpPrepTime reaches 7.999 on the 16th tick of 1/60 s.
    EXPECT_EQ(prepTicks, 16);
    EXPECT_EQ(r.s().state, player_state::kJump);
    EXPECT_GT(r.s().position.x, 0.0f); // the run-up moved the player
}

TEST(Jumps, PushingTheStickDuringTheStandingClipTurnsItIntoARunUp) {
    JumpRig r;
    r.addClip("ng_standing_jump", forwardClip(0, 10));
    r.ticks(1, pressing(&Actions::jump));
    ASSERT_EQ(r.s().clip, "ng_standing_jump");
    r.ticks(1, {}, {0, 1}); // a quarter turn to the left
    EXPECT_EQ(r.s().clip, "ng_run_start");
    int k = 0;
    while (r.s().state == player_state::kJumpPrep && k++ < 60) r.ticks(1, {}, {0, 1});
    ASSERT_EQ(r.s().state, player_state::kJump);
    EXPECT_NEAR(r.s().velocity.y, 1200.0f, 0.01f); // yaw = the stick's heading at take-off
    EXPECT_NEAR(r.s().velocity.x, 0.0f, 0.01f);
}

TEST(Jumps, AStandingJumpFindsALedgeStraightUpAndFliesToItsHang) {
    // A ledge 700 up, 100 ahead, its top beyond it (+x, left of the points'
    // direction), its drop on the player's side.
    const formats::MarkupItem ledge{.kind = 1, .points = {{100, 500, 700}, {100, -500, 700}}};
    JumpRig r;
    r.mesh.markups = {ledge};
    r.ticks(1, pressing(&Actions::jump));
    r.ticks(2);
    ASSERT_EQ(r.s().state, player_state::kHangJump);
    EXPECT_EQ(r.s().attachMarkup, 0);
    EXPECT_NEAR(r.s().attachParam, 500.0f, 1e-3f); // under the hands, 500 from the first point
    EXPECT_EQ(r.s().attachDir, -1.0f);
    EXPECT_FLOAT_EQ(r.s().flightTime, 0.18333334f);
    // The hang faces +x with the grip (6.3, -141.7, 495.6) turned by a
    // quarter: the body 141.7 before and 495.6 below the ledge.
    const glm::vec3 v = glm::vec3(100 - 141.7f, -6.3f, 700 - 495.6f) / 0.18333334f;
    EXPECT_NEAR(r.s().velocity.x, v.x, 1e-2f);
    EXPECT_NEAR(r.s().velocity.y, v.y, 1e-2f);
    EXPECT_NEAR(r.s().velocity.z, v.z, 1e-2f);
    // With a grab cooldown there is no straight-up grab: the jump goes on.
    JumpRig cooling;
    cooling.mesh.markups = {ledge};
    cooling.ticks(1, pressing(&Actions::jump));
    cooling.s().grabCooldown = 1.0f;
    cooling.ticks(2);
    EXPECT_EQ(cooling.s().state, player_state::kJump);
}

TEST(Jumps, PullingTheStickBackBrakesOnlyPastItsThresholdAndOnlyFromTheLaunch) {
    struct Case {
        const char* what;
        glm::vec2 launchStick; ///< the stick at take-off
        glm::vec2 stick;       ///< the stick in the tick after; its direction counts
        double keep;           ///< share of the launch speed left
    };
    const Case cases[] = {
        {"fully back", {0, 0}, {-1, 0}, 0.4},
        {"fully back, half pushed", {0, 0}, {-0.5f, 0}, 0.4},
        {"exactly the threshold", {0, 0}, {-0.2f, std::sqrt(0.96f)}, 1.0},
        {"halfway", {0, 0}, {-0.6f, 0.8f}, 1.0 - 0.5 * 0.6},
        {"held back since the take-off", {-1, 0}, {-1, 0}, 1.0},
    };
    for (const Case& c : cases) {
        JumpRig r;
        r.setMesh({}); // no ground: the flight goes on
        r.s().state = player_state::kJump;
        r.s().velocity = {1974.9f, 0.0f, 1275.9f};
        r.player.playClip("NG_InAir_Feet_Forward_stage1", false, false, 1.0f);
        r.ticks(1, {}, c.launchStick);
        r.ticks(1, {}, c.stick);
        EXPECT_NEAR(r.s().velocity.x, 1974.9 * c.keep, 0.01) << c.what;
    }
}

TEST(Jumps, DropPressedWhileRisingStartsTheSwanDiveWhichLandsInARoll) {
    for (const float vz : {500.0f, -1.0f}) {
        JumpRig r;
        r.setMesh({});
        r.s().state = player_state::kJump;
        r.s().velocity = {600.0f, 0.0f, vz};
        r.player.playClip("NG_InAir_Feet_Forward_stage1", false, false, 1.0f);
        r.ticks(1, pressing(&Actions::drop));
        EXPECT_EQ(r.s().clip.starts_with("ng_inair_swan_stage"), vz > 0.0f) << vz;
    }
    JumpRig r;
    r.s().clip = "ng_inair_swan_stage3";
    r.player.landFromAir({0, 0});
    EXPECT_EQ(r.s().state, player_state::kRoll);
    EXPECT_EQ(r.s().clip, "ng_swan_land");
}

TEST(Jumps, TheLandingFollowsTheFallHeightTheStickAndTheDropPress) {
    struct Case {
        const char* what;
        float drop;        ///< fallStartZ above the feet
        glm::vec2 stick;
        bool walk;
        float dropHeldFor; ///< seconds drop has been down; negative: up
        int state;
        const char* clip;
    };
    const Case cases[] = {
        {"standing", 300, {0, 0}, false, -1, player_state::kLand, "ng_generic_land_forwards"},
        {"running", 300, {1, 0}, false, -1, player_state::kRun, "ng_running_land"},
        {"walking", 300, {1, 0}, true, -1, player_state::kLand, "ng_generic_land_forwards"},
        {"slow stick", 300, {0.4f, 0}, false, -1, player_state::kLand, "ng_generic_land_forwards"},
        {"stumble at 632.111", 632.111f, {1, 0}, false, -1, player_state::kRun, "ng_running_land_stumble"},
        {"just below the stumble", 632.0f, {1, 0}, false, -1, player_state::kRun, "ng_running_land"},
        {"backward never stumbles", 700, {-1, 0}, false, -1, player_state::kLand, "ng_generic_land_forwards"},
        {"hard at 1264.223", 1264.223f, {0, 0}, false, -1, player_state::kLand, "ng_land_hard"},
        {"just below hard", 1264.2f, {0, 0}, false, -1, player_state::kLand, "ng_generic_land_forwards"},
        {"roll: drop within 15 frames", 1500, {1, 0}, false, 0.5f, player_state::kRoll, "ng_land_rolling"},
        {"drop held too long", 300, {1, 0}, false, 0.55f, player_state::kRun, "ng_running_land"},
        {"roll needs a forward stick", 300, {0, 1}, false, 0.1f, player_state::kRun, "ng_running_land"},
    };
    for (const Case& c : cases) {
        JumpRig r;
        r.s().position = {0, 0, 0};
        r.s().fallStartZ = c.drop;
        r.s().clip = "NG_InAir_Feet_Forward_stage3";
        r.player.walkHeld = c.walk;
        r.s().dropButton.down = c.dropHeldFor >= 0.0f;
        r.s().dropButton.heldTime = std::max(0.0f, c.dropHeldFor);
        r.player.landFromAir(c.stick);
        EXPECT_EQ(r.s().state, c.state) << c.what;
        EXPECT_EQ(r.s().clip, c.clip) << c.what;
        EXPECT_FLOAT_EQ(r.s().fallDrop, c.drop) << c.what;
        EXPECT_EQ(r.s().velocity, glm::vec3(0.0f)) << c.what;
    }
    // The two bands are half and all of the hard fall.
    EXPECT_NEAR(2.0 * 632.111, 1264.222, 1e-3);
}

TEST(Falls, AFourHundredDropTakesTwentyFourTicksAndRecordsItsHeight) {
    JumpRig r;
    std::vector<Triangle> t;
    addFloor(t, -1000, -1000, 100, 1000, 400);
    addFloor(t, 100, -1000, 3000, 1000, 0);
    r.setMesh(t);
    r.player.resetAt({60, 0}, 400, 0);
    r.s().state = player_state::kRun;
    r.player.playClip("ng_run", true, false, 1.0f);
    const double fallTime = std::sqrt(2.0 * 400.0 / kGravity);
    EXPECT_NEAR(fallTime, 0.394, 5e-4);
    int air = 0;
    float recorded = 0.0f;
    for (int k = 0; k < 120 && recorded == 0.0f; ++k) {
        r.ticks(1, {}, {1, 0});
        if (r.s().state == player_state::kFall) ++air;
        recorded = r.s().fallDrop;
    }
    EXPECT_NEAR(recorded, 400.0f, 1e-3f);
    EXPECT_EQ(air, int(std::ceil(fallTime * 60.0)));
    EXPECT_EQ(r.s().clip, "ng_running_land");
    r.ticks(1, {}, {1, 0});
    EXPECT_EQ(r.s().fallDrop, 0.0f); // only the tick of the landing carries it
}

TEST(Falls, ARimWithNothingBelowPushesThePlayerOffOutward) {
    JumpRig r;
    std::vector<Triangle> t;
    addFloor(t, -1000, -1000, 0, 1000, 0); // a ledge ending at x 0, nothing beyond
    r.setMesh(t);
    r.s().state = player_state::kFall;
    r.s().position = {50, 0, 40};
    r.s().velocity = {0, 0, -300};
    r.player.playClip("NG_InAir_Feet_Forward_stage3", true, false, 1.0f);
    for (int k = 0; k < 10 && r.s().velocity.x == 0.0f; ++k) r.ticks(1);
    EXPECT_GE(r.s().velocity.x, 200.0f - 1e-3f);
    EXPECT_EQ(r.s().state, player_state::kFall);
}

TEST(Falls, AStuckFallLandsAfterAQuarterSecond) {
    // A groove of two faces too steep to stand on or slide down (normal z
    // 0.28) holds the falling capsule in place from the start.
    JumpRig r;
    const float nz = 0.28f, nx = std::sqrt(1.0f - nz * nz);
    const float rise = nx / nz;
    std::vector<Triangle> t;
    for (const float side : {-1.0f, 1.0f}) {
        const glm::vec3 a(0, -500, 0), b(0, 500, 0), c(side * 300, 500, 300 * rise), d(side * 300, -500, 300 * rise);
        t.push_back({a, b, c});
        t.push_back({a, c, d});
    }
    r.setMesh(t);
    r.s().state = player_state::kFall;
    r.s().position = {0, 0, 200};
    r.player.playClip("NG_InAir_Feet_Forward_stage3", true, false, 1.0f);
    int k = 0;
    while (r.s().state == player_state::kFall && k < 300) {
        r.ticks(1);
        ++k;
    }
    EXPECT_EQ(k, 15); // 0.25 s
    EXPECT_EQ(r.s().state, player_state::kLand);
    EXPECT_LT(glm::length(r.s().position - glm::vec3(0, 0, 200)), 30.0f);
    EXPECT_EQ(r.s().stuckTime, 0.0f);
}

/// A falling rig facing +x whose hands pass a ledge along y, 20 ahead of
/// them, `handAbove` above its line at the start of the tick.
struct LedgeRig : JumpRig {
    float ledgeZ = 1000.0f;
    glm::vec3 grip;
    explicit LedgeRig(float handAbove, float vz, int state) {
        setMesh({});
        grip = rotateByYaw(0.0f, library.ledgeGrip);
        const float x = grip.x + 20.0f;
        mesh.markups = {formats::MarkupItem{.kind = 1, .points = {{x, -500, ledgeZ}, {x, 500, ledgeZ}}}};
        s().state = state;
        s().position = {0, 0, ledgeZ + handAbove - grip.z};
        s().velocity = {0, 0, vz};
    }
};

TEST(AirCatches, TheLedgeCatchNeedsTheHandsToPassTheLedgeAtACatchableSpeed) {
    struct Case {
        const char* what;
        float handAbove;
        float vz;
        bool caught;
    };
    const Case cases[] = {
        {"passing it", 5, -600, true},
        {"still 10 above after the tick", 20, -10, false},
        {"hands below it by less than the window", -30, -10, true},
        {"hands too far below", -45, -10, false},
        {"falling at 4465", 5, -4465.0f + 86.0f, true},
        {"falling faster than 4465.055", 5, -4466.0f + 86.0f, false},
    };
    for (const Case& c : cases) {
        LedgeRig r(c.handAbove, c.vz, player_state::kFall);
        r.player.moveAirborne(kDt, {0, 0});
        EXPECT_EQ(r.s().state == player_state::kHang, c.caught) << c.what;
        if (c.caught) {
            EXPECT_EQ(r.s().attachMarkup, 0) << c.what;
            EXPECT_NEAR(r.s().attachParam, 500.0f + r.grip.y, 0.1f) << c.what; // under the hands
            EXPECT_EQ(r.s().velocity, glm::vec3(0.0f)) << c.what;
        }
    }
}

TEST(AirCatches, AHardCatchDanglesAfterLongerDropsFromAFallThanFromAJump) {
    struct Case {
        int state;
        float drop; ///< fall start above the hanging feet
        bool bad;
    };
    const Case cases[] = {
        {player_state::kJump, 711.0f, false},  {player_state::kJump, 711.3f, true},
        {player_state::kFall, 711.3f, false},  {player_state::kFall, 1280.0f, false},
        {player_state::kFall, 1280.1f, true},
    };
    for (const Case& c : cases) {
        LedgeRig r(5, -600, c.state);
        r.s().fallStartZ = r.ledgeZ - r.library.ledgeGrip.z + c.drop;
        r.player.moveAirborne(kDt, {0, 0});
        ASSERT_EQ(r.s().state, player_state::kHang) << c.drop;
        EXPECT_EQ(r.s().clip, c.bad ? "ledgeb_bad_attach_M" : "ledgeb_attach_M") << c.state << " " << c.drop;
        EXPECT_FLOAT_EQ(r.s().badAttachTime, c.bad ? r.player.tuning.badAttachTime : 0.0f) << c.drop;
    }
}

TEST(AirCatches, APoleHangGivesWayToAnAttachInReachAndTheReleasedPoleIsNotCaught) {
    // A pole across the facing, 60 below the hands (hang grip across it).
    const auto rig = [](JumpRig& r) {
        r.setMesh({});
        const glm::vec3 grip = rotateByYaw(0.0f, r.library.polePerpGrip);
        r.mesh.markups = {formats::MarkupItem{.kind = 6, .points = {{grip.x, -500, 1000}, {grip.x, 500, 1000}}}};
        r.s().state = player_state::kFall;
        r.s().position = {0, 0, 1000 - grip.z + 5};
        r.s().velocity = {0, 0, -600};
    };
    JumpRig pole;
    rig(pole);
    pole.player.moveAirborne(kDt, {0, 0});
    EXPECT_EQ(pole.s().state, player_state::kPoleHang);
    EXPECT_EQ(pole.s().clip, "Hpole_perp_attach_M");

    JumpRig released;
    rig(released);
    released.s().releasedPoleMarkup = 0;
    released.player.moveAirborne(kDt, {0, 0});
    EXPECT_EQ(released.s().state, player_state::kFall);

    JumpRig ladder;
    rig(ladder);
    // A ladder 150 ahead facing the player, its top rung's hold within reach.
    ladder.mesh.markups.push_back(
        formats::MarkupItem{.kind = 9, .points = {{150, 50, 1200}, {150, 50, 0}, {150, -50, 0}}});
    ladder.player.moveAirborne(kDt, {0, 0});
    EXPECT_EQ(ladder.s().state, player_state::kLadder);
    EXPECT_EQ(ladder.s().attachMarkup, 1);
}

} // namespace
} // namespace qz::game::test
