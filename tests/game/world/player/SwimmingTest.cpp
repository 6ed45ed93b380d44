#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

Actions holding(std::initializer_list<bool Actions::*> buttons) {
    Actions a;
    for (bool Actions::*b : buttons) a.*b = true;
    return a;
}

/// A rig whose water volume (kind 10, two corners) has its top at z 0 over
/// x and y from -5000 to 5000, with a floor `depth` below the water level
/// and the swimming clips (one frame each unless said).
struct PoolRig : PlayerRig {
    explicit PoolRig(float depth = 3000.0f) {
        std::vector<Triangle> t;
        addFloor(t, -5000, -5000, 5000, 5000, -depth);
        setMesh(t);
        water();
        for (const char* name : {"ng_idle", "wading_idle", "wading_walk", "swim_jump_land", "swim_surfaceidle",
                                 "swim_surfacedive", "swim_submerged_idle", "swim_sub_up", "swim_sub",
                                 "swim_surface_fast_forward", "swim_surface_sprint_forward",
                                 "swim_surface_exhausted", "NG_InAir_Feet_Forward_stage3"})
            addClip(name, forwardClip(0, 1));
    }
    void water() {
        mesh.markups = {formats::MarkupItem{.kind = 10, .points = {{-5000, -5000, -6000}, {5000, 5000, 0}}}};
    }
    /// Treading water at the surface, facing +x.
    void tread() {
        s().state = player_state::kSwimTread;
        s().waterIndex = 0;
        s().position = {0, 0, -player.tuning.surfaceSwimDepth};
        player.playClip("swim_surfaceidle", true, false, 1.0f);
    }
};

TEST(Water, ShallowWaterIsWadedAndDeepWaterSwum) {
    struct Case {
        float depth;
        bool swims;
    };
    for (const Case c : {Case{390.0f, false}, Case{392.0f, true}}) {
        PoolRig r(c.depth);
        r.player.resetAt({0, 0}, -c.depth, 0);
        r.ticks(1);
        EXPECT_EQ(r.s().waterIndex, c.swims ? 0 : -1) << c.depth;
        EXPECT_EQ(r.s().state, c.swims ? player_state::kSwimUnder : player_state::kIdle) << c.depth;
        EXPECT_EQ(r.player.isWading(), !c.swims) << c.depth;
        if (!c.swims) EXPECT_EQ(r.s().clip, "wading_idle");
    }
    // Above the water nothing happens; wading needs 154.
    PoolRig dry(100.0f);
    dry.player.resetAt({0, 0}, -100, 0);
    EXPECT_FALSE(dry.player.isWading());
    EXPECT_FALSE(dry.player.enterWater());
}

TEST(Water, ADiveNeedsClearWaterBelowTheSurface) {
    for (const float depth : {947.0f, 949.0f}) {
        PoolRig r(depth);
        r.tread();
        r.ticks(1, holding({&Actions::drop}));
        EXPECT_EQ(r.s().state, depth > 948.0f ? player_state::kSwimDive : player_state::kSwimTread) << depth;
    }
}

TEST(Water, ASplashKeepsItsVelocityAndEndsBelowFiftyUnitsASecond) {
    PoolRig r;
    r.addClip("swim_jump_land", forwardClip(0, 300));
    r.s().state = player_state::kFall;
    r.s().position = {0, 0, -10};
    r.s().velocity = {600, 0, -900};
    ASSERT_TRUE(r.player.enterWater());
    EXPECT_EQ(r.s().state, player_state::kSwimSplash);
    EXPECT_EQ(r.s().velocity, glm::vec3(600, 0, -900));
    // The tick whose damping first leaves less than 50, in double precision.
    int expected = 0;
    for (double v = std::hypot(600.0, 900.0); v >= 50.0; v *= std::exp(-3.0 / 60.0)) ++expected;
    int ticks = 0;
    while (r.s().state == player_state::kSwimSplash && ticks < 600) {
        r.ticks(1);
        ++ticks;
    }
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(r.s().velocity, glm::vec3(0.0f));
    EXPECT_EQ(r.s().state, player_state::kSurfacing); // carried below the surface
    while (r.s().state == player_state::kSurfacing && ticks++ < 900) r.ticks(1);
    EXPECT_EQ(r.s().state, player_state::kSwimTread);
}

TEST(Water, TheSurfaceSwimRampsUpAndDownAndTurnsSlowerWhenFast) {
    PoolRig r;
    r.tread();
    const auto speed = [&] { return glm::length(glm::vec2(r.s().velocity)); };
    r.ticks(1, {}, {1, 0});
    EXPECT_EQ(r.s().state, player_state::kSwimSurface);
    EXPECT_NEAR(speed(), 2475.0f * kDt, 0.01f);
    r.ticks(60, {}, {1, 0});
    EXPECT_NEAR(speed(), 1348.6f, 0.01f);
    EXPECT_NEAR(r.s().position.z, -44.1f, 1e-3f);
    // At full speed the turn rate is 2765 / 1348.6 = 2.05 rad/s.
    const float yaw = r.s().yaw;
    r.ticks(1, {}, {0, 1});
    EXPECT_NEAR(r.s().yaw - yaw, 2765.0 / 1348.6 / 60.0, 1e-5);
    const float before = speed();
    r.ticks(1);
    EXPECT_EQ(r.s().state, player_state::kSwimTread);
    EXPECT_NEAR(before - speed(), 3760.0f * kDt, 0.01f);
    // Below 460.8 units a second the rate is capped at 6 rad/s.
    PoolRig slow;
    slow.tread();
    slow.ticks(1, {}, {1, 0});
    const float y0 = slow.s().yaw;
    slow.ticks(1, {}, {0, 1});
    EXPECT_NEAR(slow.s().yaw - y0, 6.0f * kDt, 1e-5f);
}

TEST(Water, UnderWaterJumpAndDropTogetherCancelAndTheSwimmerGlides) {
    struct Case {
        std::initializer_list<bool Actions::*> held;
        float pitch; ///< bodyPitch after one tick
    };
    for (const Case& c : {Case{{&Actions::jump, &Actions::drop}, 0.0f}, Case{{&Actions::jump}, 0.1f}}) {
        PoolRig r;
        r.s().state = player_state::kSwimUnder;
        r.s().waterIndex = 0;
        r.s().position = {0, 0, -1000};
        r.s().velocity = {0, 500, 0};
        r.player.playClip("swim_submerged_idle", true, false, 1.0f);
        r.ticks(1, holding(c.held));
        EXPECT_NEAR(r.s().bodyPitch, c.pitch, 1e-5f);
        if (c.pitch == 0.0f) {
            // Gliding on along its own direction, slowing at 3760.
            EXPECT_NEAR(r.s().velocity.y, 500.0f - 3760.0f * kDt, 0.01f);
            EXPECT_NEAR(r.s().velocity.x, 0.0f, 1e-4f);
            EXPECT_EQ(r.s().clip, "swim_submerged_idle");
        }
    }
}

TEST(Water, ASwimStateNamingNoWaterFindsTheVolumeAtTheFeetOrLeavesTheWater) {
    struct Case {
        glm::vec3 feet;
        bool stays;
    };
    for (const Case& c : {Case{{0, 0, -44.1f}, true}, Case{{9000, 0, -44.1f}, false}}) {
        PoolRig r;
        r.tread();
        r.s().position = c.feet;
        r.s().waterIndex = 7; // a restored index past the markup list
        r.s().bodyPitch = 0.3f;
        r.s().velocity = {100, 0, 0};
        r.ticks(1);
        EXPECT_EQ(r.s().waterIndex, c.stays ? 0 : -1);
        if (c.stays) continue;
        EXPECT_EQ(r.s().state, player_state::kFall);
        EXPECT_EQ(r.s().bodyPitch, 0.0f);
        EXPECT_EQ(r.s().velocity.x, 0.0f);
        EXPECT_EQ(r.s().velocity.y, 0.0f);
    }
}

TEST(Water, TheClimbOutNeedsAWallAheadAndALedgeFiftyToFourHundredUp) {
    struct Case {
        const char* what;
        float wallX;  ///< the wall's distance ahead of the swimmer's centre
        float ledgeZ; ///< the floor beyond the wall, above the water level 0
        bool climbs;
    };
    const Case cases[] = {
        {"ledge 50 up", 320.0f, 50.0f, true},   {"ledge 49 up", 320.0f, 49.0f, false},
        {"ledge 399 up", 320.0f, 399.0f, true}, {"ledge 401 up", 320.0f, 401.0f, false},
        {"wall out of reach", 340.0f, 100.0f, false},
    };
    for (const Case& c : cases) {
        PoolRig r;
        std::vector<Triangle> t;
        addFloor(t, -5000, -5000, c.wallX, 5000, -3000);
        addWall(t, {c.wallX, -5000}, {c.wallX, 5000}, -3000, c.ledgeZ);
        addFloor(t, c.wallX, -5000, c.wallX + 3000, 5000, c.ledgeZ);
        r.setMesh(t);
        r.water();
        r.addClip("swim_climbout", forwardClip(300, 30));
        r.tread();
        r.ticks(1, {}, {1, 0});
        EXPECT_EQ(r.s().state == player_state::kSwimClimbOut, c.climbs) << c.what;
        if (!c.climbs) continue;
        // Placed by the hands (205.4 back from the wall without a skeleton)
        // at the ledge's height, then carried by the clip and out.
        EXPECT_NEAR(r.s().position.x, c.wallX - 205.4f, 0.5f) << c.what;
        EXPECT_NEAR(r.s().position.z, c.ledgeZ, 1e-3f) << c.what;
        int k = 0;
        while (r.s().state == player_state::kSwimClimbOut && k++ < 120) r.ticks(1);
        EXPECT_EQ(r.s().state, player_state::kIdle) << c.what;
        EXPECT_EQ(r.s().waterIndex, -1) << c.what;
        EXPECT_NEAR(r.s().position.z, c.ledgeZ, 1e-3f) << c.what;
        EXPECT_GT(r.s().position.x, c.wallX + 20.0f) << c.what; // carried over the wall
    }
}

TEST(Water, ASprintSwimExhaustsAtItsLimitAndRecoversBelowItsMargin) {
    struct Case {
        const char* playing;
        float sprintTime;
        bool sprintHeld;
        const char* clip;
        float factor;
    };
    const Case cases[] = {
        {"swim_surface_sprint_forward", 9.69f, true, "swim_surface_sprint_forward", 1.2f},
        {"swim_surface_sprint_forward", 9.7f, true, "swim_surface_exhausted", 1.0f},
        {"swim_surface_sprint_forward", 5.0f, false, "swim_surface_fast_forward", 1.0f},
        {"swim_surface_fast_forward", 8.81f, true, "swim_surface_fast_forward", 1.0f},
        {"swim_surface_fast_forward", 8.79f, true, "swim_surface_sprint_forward", 1.2f},
    };
    for (const Case& c : cases) {
        PoolRig r;
        r.player.playClip(c.playing, true, false, 1.0f);
        r.s().sprintTime = c.sprintTime;
        EXPECT_FLOAT_EQ(r.player.chooseSwimClip(true, c.sprintHeld), c.factor) << c.playing << " " << c.sprintTime;
        EXPECT_EQ(r.s().clip, c.clip) << c.playing << " " << c.sprintTime;
    }
    // The exhausted clip plays to its end before the normal clip returns.
    PoolRig r;
    r.addClip("swim_surface_exhausted", forwardClip(0, 30));
    r.player.playClip("swim_surface_exhausted", false, false, 1.0f);
    EXPECT_FLOAT_EQ(r.player.chooseSwimClip(true, true), 1.0f);
    EXPECT_EQ(r.s().clip, "swim_surface_exhausted");
}

} // namespace
} // namespace qz::game::test

namespace qz::game::test {
namespace {

// A swan dive that enters deep water splashes in with the swan's own clip
// (the plain jump landing without it); a swan dive landing on the floor of
// wading water rolls out with the wading swan landing.
TEST(Water, TheSwanDiveEntersDeepWaterAndLandsInWadingWater) {
    for (const bool swanClip : {true, false}) {
        PoolRig r;
        r.addClip("ng_inair_swan_stage3", forwardClip(0, 10));
        if (swanClip) r.addClip("swim_swan_land", forwardClip(0, 10));
        r.s().state = player_state::kFall;
        r.s().position = {0, 0, -10};
        r.s().clip = "ng_inair_swan_stage3";
        ASSERT_TRUE(r.player.enterWater());
        EXPECT_EQ(r.s().state, player_state::kSwimSplash);
        EXPECT_EQ(r.s().clip, swanClip ? "swim_swan_land" : "swim_jump_land");
    }
    struct Case {
        float depth;
        const char* clip;
    };
    for (const Case c : {Case{250, "swim_land_swan_wading"}, Case{100, "ng_swan_land"}}) {
        PoolRig r(c.depth);
        for (const char* name : {"ng_inair_swan_stage3", "ng_swan_land", "swim_land_swan_wading"})
            r.addClip(name, forwardClip(0, 10));
        r.s().state = player_state::kFall;
        r.s().position = {0, 0, -c.depth};
        r.s().clip = "ng_inair_swan_stage3";
        r.player.landFromAir(glm::vec2(0.0f));
        EXPECT_EQ(r.s().state, player_state::kRoll) << c.depth;
        EXPECT_EQ(r.s().clip, c.clip) << c.depth;
    }
}

} // namespace
} // namespace qz::game::test

namespace qz::game::test {
namespace {

// Treading water, a push 45 degrees or more aside turns with the quarter
// turn clip, 135 or more with the half turn (mirrored by the side); less
// swims off at once.
TEST(Water, TreadingTurnsWithTheTurnClipsByTheStickAngle) {
    struct Case {
        glm::vec2 stick;
        const char* clip;
        bool mirror;
    };
    const Case cases[] = {
        {{-1, 0.02f}, "swim_surface_idle_turn_180", false},
        {{-1, -0.02f}, "swim_surface_idle_turn_180", true},
        {{0, 1}, "swim_surface_idle_turn_90", true},
        {{0, -1}, "swim_surface_idle_turn_90", false},
        {{0.7f, 0.75f}, "swim_surface_idle_turn_90", true},   // 47 degrees
        {{0.75f, 0.7f}, nullptr, false},                      // 43 degrees: no turn clip
    };
    for (const Case& c : cases) {
        PoolRig r;
        r.addClip("swim_surface_idle_turn_90", forwardClip(0, 15));
        r.addClip("swim_surface_idle_turn_180", forwardClip(0, 15));
        r.tread();
        r.ticks(1, {}, c.stick);
        if (!c.clip) {
            EXPECT_FALSE(r.s().clip.starts_with("swim_surface_idle_turn")) << r.s().clip;
            continue;
        }
        EXPECT_EQ(r.s().clip, c.clip) << c.stick.x << " " << c.stick.y;
        EXPECT_EQ(r.s().clipMirror, c.mirror) << c.clip;
    }
}

TEST(Water, AnUnderWaterDodgeTakesItsClipFromTheStickAndTheCamera) {
    // The player faces yaw 0; `a` is his yaw less the camera's. A stick
    // within 0.3 or mostly along forward dodges up or down; a sideways stick
    // dodges forward or backward when the player faces across the camera
    // (|sin a| over cos 45 degrees), else to the side, mirrored to the
    // stick's side (and once more for a side clip that moves to -x).
    struct Case {
        float right, forward, a;
        bool leftwardSide; ///< the side clip's root moves to -x
        const char* clip;
        bool mirror;
    };
    const float deg = 3.14159265f / 180.0f;
    const Case cases[] = {
        {0.2f, 0.2f, 0.0f, false, "swim_submerged_dodge_up", false},
        {0.3f, 0.9f, 0.0f, false, "swim_submerged_dodge_up", false},
        {0.3f, -0.9f, 0.0f, false, "swim_submerged_dodge_down", false},
        {0.9f, 0.1f, 90 * deg, false, "swim_submerged_dodge_backward", false},
        {-0.9f, 0.1f, 90 * deg, false, "swim_submerged_dodge_forward", false},
        {0.9f, 0.1f, -90 * deg, false, "swim_submerged_dodge_forward", false},
        {0.9f, 0.1f, 50 * deg, false, "swim_submerged_dodge_backward", false},
        {0.9f, 0.1f, 40 * deg, false, "swim_submerged_dodge_side", true},
        {-0.9f, 0.1f, 0.0f, false, "swim_submerged_dodge_side", false},
        {0.9f, 0.1f, 0.0f, true, "swim_submerged_dodge_side", false},
        {0.9f, 0.1f, 180 * deg, false, "swim_submerged_dodge_side", false},
    };
    for (const Case& c : cases) {
        PoolRig r;
        for (const char* name : {"swim_submerged_dodge_up", "swim_submerged_dodge_down", "swim_submerged_dodge_forward",
                                 "swim_submerged_dodge_backward"})
            r.addClip(name, forwardClip(0, 15));
        r.addClip("swim_submerged_dodge_side",
                  c.leftwardSide ? rootClip(15, 6, [](float t) { return -300.0f * t; }) : forwardClip(0, 15));
        r.s().state = player_state::kSwimUnder;
        r.s().waterIndex = 0;
        r.s().position = {0, 0, -1000};
        r.s().yaw = 0.0f;
        r.player.cameraYaw = -c.a;
        r.player.playClip("swim_submerged_idle", true, false, 1.0f);
        Actions a = holding({&Actions::aim, &Actions::jump});
        a.right = c.right;
        a.forward = c.forward;
        r.ticks(1, a);
        EXPECT_EQ(r.s().state, player_state::kSwimDodge) << c.clip;
        EXPECT_EQ(r.s().clip, c.clip) << c.right << " " << c.forward << " " << c.a;
        EXPECT_EQ(r.s().clipMirror, c.mirror) << c.clip << " " << c.a;
    }

    // Without the clip the stick asks for, there is no dodge.
    PoolRig r;
    r.s().state = player_state::kSwimUnder;
    r.s().waterIndex = 0;
    r.s().position = {0, 0, -1000};
    r.player.playClip("swim_submerged_idle", true, false, 1.0f);
    r.ticks(1, holding({&Actions::aim, &Actions::jump}));
    EXPECT_EQ(r.s().state, player_state::kSwimUnder);
}


} // namespace
} // namespace qz::game::test
