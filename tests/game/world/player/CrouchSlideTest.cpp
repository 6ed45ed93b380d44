#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qz::game::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr uint16_t kSlideFace = 0x04;

Actions holding(bool Actions::*button) {
    Actions a;
    a.*button = true;
    return a;
}

/// A plane sloping down toward +y at `degrees`, 20000 across and 60000
/// along its fall line, through the origin; its faces flagged `attributes`.
collision::CollisionMesh slopeOf(float degrees, uint16_t attributes) {
    const float k = std::tan(degrees * std::numbers::pi_v<float> / 180.0f);
    std::vector<Triangle> t;
    const glm::vec3 a(-10000, -30000, 30000 * k), b(10000, -30000, 30000 * k), c(10000, 30000, -30000 * k),
        d(-10000, 30000, -30000 * k);
    t.push_back({a, b, c});
    t.push_back({a, c, d});
    collision::CollisionMesh mesh = testkit::meshOf(t);
    for (collision::CollisionFace& f : mesh.faces) f.attributes = attributes;
    return mesh;
}

struct CrouchRig : PlayerRig {
    CrouchRig() {
        setMesh(bigFloor());
        for (const char* name : {"ng_idle", "crouch_idleToCrouch", "crouch_Idle", "slope_slidefront",
                                 "slope_slide_stumble_off", "slope_jumpF", "slope_jumpU", "slope_jumpL", "slope_jumpR"})
            addClip(name, forwardClip(0, 1));
        addClip("Crouch_Front", forwardClip(150));
        addClip("ng_roll_front", forwardClip(450, 15));
        addClip("ng_run", forwardClip(900));
        addClip("slope_transitionto", forwardClip(0, 40)); // starts 8 frames in
        addClip("slope_landfront", forwardClip(0, 15));
        player.resetAt({0, 0}, 0, 0);
    }
};

TEST(Crouch, ReleasingDropStandsUpOnlyWithRoomOverhead) {
    CrouchRig r;
    std::vector<Triangle> t = bigFloor();
    addFloor(t, -500, -500, 500, 500, 400); // a ceiling 400 up: room to crouch, not to stand
    r.setMesh(t);
    r.ticks(1, holding(&Actions::drop));
    ASSERT_EQ(r.s().state, player_state::kCrouch);
    r.ticks(30, holding(&Actions::drop), {1, 0});
    EXPECT_EQ(r.s().clip, "Crouch_Front");
    EXPECT_NEAR(r.s().position.x, 150.0f * 29.0f / 60.0f, 6.0f); // the crouch walk's root motion
    r.ticks(10); // released under the ceiling
    EXPECT_EQ(r.s().state, player_state::kCrouch);
    EXPECT_EQ(r.s().clip, "crouch_Idle");
    r.setMesh(bigFloor());
    r.ticks(1);
    EXPECT_EQ(r.s().state, player_state::kIdle);
    EXPECT_EQ(r.s().clip, "ng_idle");
}

TEST(Roll, ARollEndsInARunWithTheStickPushedElseInIdle) {
    struct Case {
        glm::vec2 stick;
        bool walk;
        int state;
        const char* clip;
    };
    const Case cases[] = {
        {{1, 0}, false, player_state::kRun, "ng_run"},
        {{1, 0}, true, player_state::kIdle, "ng_idle"},
        {{0, 0}, false, player_state::kIdle, "ng_idle"},
    };
    for (const Case& c : cases) {
        CrouchRig r;
        r.s().state = player_state::kRoll;
        r.player.playClip("ng_roll_front", false, false, 1.0f);
        Actions a;
        a.walk = c.walk;
        int k = 0;
        while (r.s().state == player_state::kRoll && k++ < 60) r.ticks(1, a, c.stick);
        EXPECT_EQ(r.s().state, c.state) << c.stick.x << c.walk;
        EXPECT_EQ(r.s().clip, c.clip) << c.stick.x << c.walk;
        // The roll's root motion: its first frame holds, 14 of its 15 move.
        EXPECT_NEAR(r.s().position.x, 450.0f * 14.0f / 30.0f, 8.0f);
    }
}

/// The slide speed (along the slope) a long slide settles at, and the
/// largest per-tick gain and loss seen on the way from `start`.
struct SlideRun {
    float speed = 0.0f;
    float maxGain = 0.0f;
    float maxLoss = 0.0f;
};
SlideRun slideDown(float degrees, float start, int ticks = 150) {
    CrouchRig r;
    r.mesh = slopeOf(degrees, kSlideFace);
    r.s().state = player_state::kSlide;
    r.s().position = {0, 0, 0};
    const float k = std::tan(degrees * std::numbers::pi_v<float> / 180.0f);
    const glm::vec3 down = glm::normalize(glm::vec3(0, 1, -k));
    r.s().velocity = down * start;
    r.player.playClip("slope_slidefront", true, false, 1.0f);
    SlideRun out;
    float v = start;
    for (int i = 0; i < ticks; ++i) {
        r.ticks(1);
        const float now = glm::length(r.s().velocity);
        out.maxGain = std::max(out.maxGain, now - v);
        out.maxLoss = std::max(out.maxLoss, v - now);
        v = now;
        EXPECT_EQ(r.s().state, player_state::kSlide) << degrees << " " << i;
    }
    out.speed = v;
    return out;
}

TEST(Slide, TheSpeedApproachesTheSlopesTargetWithinTheRampLimits) {
    struct Case {
        float degrees;
        double target; ///< (1 - t) 1050 + t 1350, t = (angle - 29) / 22 clamped
    };
    const Case cases[] = {{29.0f, 1050.0}, {30.0f, 1050.0 + 300.0 / 22.0}, {40.0f, 1200.0}, {51.0f, 1350.0}};
    for (const Case& c : cases) {
        const SlideRun up = slideDown(c.degrees, 0.0f);
        EXPECT_NEAR(up.speed, c.target, 0.5) << c.degrees;
        EXPECT_LE(up.maxGain, 2250.0f * kDt + 0.01f) << c.degrees;
        const SlideRun down = slideDown(c.degrees, 2500.0f);
        EXPECT_NEAR(down.speed, c.target, 0.5) << c.degrees;
        EXPECT_NEAR(down.maxLoss, 4500.0f * kDt, 0.01f) << c.degrees; // the fastest loss is the cap
    }
}

TEST(Slide, LandingOnASlopeSlowsUntilTheLandingClipEnds) {
    CrouchRig r;
    r.mesh = slopeOf(40.0f, kSlideFace);
    r.s().position = {0, 0, 0};
    r.s().velocity = {0, 300, -500};
    r.player.startSlopeSlide(false, {0, 300});
    EXPECT_EQ(r.s().state, player_state::kSlide);
    EXPECT_EQ(r.s().clip, "slope_landfront");
    EXPECT_EQ(r.s().velocity, glm::vec3(0.0f));
    r.ticks(20);
    EXPECT_NEAR(glm::length(r.s().velocity), 0.0f, 1e-3f); // target 0 while it plays
    r.ticks(20);
    EXPECT_EQ(r.s().clip, "slope_slidefront");
    EXPECT_GT(glm::length(r.s().velocity), 100.0f);
}

TEST(Slide, JumpsOffTheSlopeFollowTheClipAndTheStick) {
    struct Case {
        const char* playing;
        glm::vec2 stick; ///< world space; the slide faces +y
        const char* clip;
        glm::vec3 perFrame; ///< forward, right, up
    };
    const Case cases[] = {
        {"slope_slidefront", {1, 0}, "slope_jumpF", {69.53f, 0, 34.77f}},
        {"slope_transitionto", {0, 0}, "slope_jumpU", {30, 0, 70}},
        {"slope_transitionto", {0, 1}, "slope_jumpF", {69.53f, 0, 34.77f}},
        {"slope_transitionto", {-1, 0}, "slope_jumpL", {30, -48, 53}},
        {"slope_transitionto", {1, 0}, "slope_jumpR", {30, 48, 53}},
        {"slope_transitionto", {0, -1}, "slope_jumpU", {30, 0, 70}},
    };
    for (const Case& c : cases) {
        CrouchRig r;
        r.mesh = slopeOf(40.0f, kSlideFace);
        r.s().state = player_state::kSlide;
        r.s().yaw = std::numbers::pi_v<float> / 2.0f;
        r.player.playClip(c.playing, c.playing == std::string_view("slope_slidefront"), false, 1.0f);
        r.ticks(1, holding(&Actions::jump), c.stick);
        EXPECT_EQ(r.s().state, player_state::kJump) << c.clip;
        EXPECT_EQ(r.s().clip, c.clip) << c.playing << " " << c.stick.x << c.stick.y;
        // Facing +y, the player's right is +x.
        EXPECT_NEAR(r.s().velocity.y, 30.0f * c.perFrame.x, 0.01f) << c.clip;
        EXPECT_NEAR(r.s().velocity.x, 30.0f * c.perFrame.y, 0.01f) << c.clip;
        EXPECT_NEAR(r.s().velocity.z, 30.0f * c.perFrame.z, 0.01f) << c.clip;
    }
}

TEST(Slide, ReachingFlatGroundStumblesOffIntoTheLandState) {
    CrouchRig r;
    std::vector<Triangle> t;
    const float k = std::tan(40.0f * std::numbers::pi_v<float> / 180.0f);
    t.push_back({glm::vec3(-500, 0, 0), glm::vec3(500, 0, 0), glm::vec3(500, 600, -600 * k)});
    t.push_back({glm::vec3(-500, 0, 0), glm::vec3(500, 600, -600 * k), glm::vec3(-500, 600, -600 * k)});
    addFloor(t, -2000, 600, 2000, 4000, -600 * k);
    r.setMesh(t);
    r.mesh.faces[0].attributes = r.mesh.faces[1].attributes = kSlideFace;
    r.s().state = player_state::kSlide;
    r.s().position = {0, 10, -10 * k};
    r.player.playClip("slope_slidefront", true, false, 1.0f);
    int ticks = 0;
    while (r.s().state == player_state::kSlide && ticks++ < 300) r.ticks(1);
    EXPECT_EQ(r.s().state, player_state::kLand);
    EXPECT_EQ(r.s().clip, "slope_slide_stumble_off");
    EXPECT_EQ(r.s().velocity, glm::vec3(0.0f));
    EXPECT_GT(r.s().position.y, 550.0f);
}

TEST(Rails, ARailIsCaughtFacingDownhillFromTheGroundOrInReachFromTheAir) {
    struct Case {
        const char* what;
        bool fromAir;
        float yaw;       ///< radians; the rail runs down toward +x
        glm::vec3 feet;
        float vz;
        bool caught;
    };
    const Case cases[] = {
        {"ground, facing downhill", false, 0.0f, {500, 100, 500}, 0, true},
        {"ground, 59 degrees off", false, 1.03f, {500, 100, 500}, 0, true},
        {"ground, 61 degrees off", false, 1.07f, {500, 100, 500}, 0, false},
        {"ground, beyond 120", false, 0.0f, {500, 121, 500}, 0, false},
        {"air, facing away, within 160", true, 3.14f, {500, 150, 560}, -10, true},
        {"air, rising", true, 0.0f, {500, 100, 500}, 10, false},
        {"air, beyond 160", true, 0.0f, {500, 161, 500}, -10, false},
    };
    for (const Case& c : cases) {
        CrouchRig r;
        r.mesh.markups = {formats::MarkupItem{.kind = 8, .points = {{0, 0, 1000}, {1000, 0, 0}}}};
        r.s().yaw = c.yaw;
        r.s().position = c.feet;
        r.s().velocity = {0, 0, c.vz};
        EXPECT_EQ(r.player.attachToRail(c.fromAir), c.caught) << c.what;
        if (!c.caught) continue;
        EXPECT_EQ(r.s().state, player_state::kRailSlide) << c.what;
        EXPECT_NEAR(r.s().position.y, 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(r.s().yaw, 0.0f, 1e-5f) << c.what; // along the rail's downhill
        EXPECT_EQ(r.s().attachDir, 1.0f) << c.what;
    }
}

} // namespace
} // namespace qz::game::test
