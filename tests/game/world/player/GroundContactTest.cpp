#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kR = 79.01f; // the capsule radius

TEST(GroundContact, WallsStopTheBodyOneUnitOffAndSlideAlongThem) {
    // A wall across x at 300.
    PlayerRig r;
    std::vector<Triangle> t = bigFloor();
    addWall(t, {300, -5000}, {300, 5000}, -100, 2000);
    r.setMesh(t);
    r.player.moveGrounded({400, 0}, kDt);
    EXPECT_NEAR(r.s().position.x, 300.0 - kR - 1.0, 0.01);
    EXPECT_NEAR(r.s().position.y, 0.0, 1e-4);
    EXPECT_EQ(r.s().state, player_state::kIdle);

    // At 45 degrees into it: the wall-parallel part of the step remains.
    r.s().position = {0, 0, 0};
    r.player.moveGrounded({400, 400}, kDt);
    EXPECT_NEAR(r.s().position.x, 300.0 - kR - 1.0, 0.01);
    EXPECT_NEAR(r.s().position.y, 400.0, 1e-2);
}

TEST(GroundContact, StepsUpToTheStepHeightAndSnapsDownToTheSnapDepth) {
    struct Case {
        float step;      ///< height of the ground ahead against the feet
        bool crosses;    ///< the body gets onto it
        int state;       ///< the state afterwards
    };
    const Case cases[] = {
        {100.0f, true, player_state::kIdle},   // climbed without a jump
        {120.0f, false, player_state::kIdle},  // the capsule's bottom meets it
        {-100.0f, true, player_state::kIdle},  // snapped down onto it
        {-109.0f, true, player_state::kIdle},  // the probe reaches 110 below the feet
        {-111.0f, true, player_state::kFall},
        {-130.0f, true, player_state::kFall},  // beyond the probe: a fall
    };
    for (const Case& c : cases) {
        PlayerRig r;
        std::vector<Triangle> t;
        addFloor(t, -2000, -2000, 200, 2000, 0);
        addFloor(t, 200, -2000, 4000, 2000, c.step);
        if (c.step > 0) addWall(t, {200, 2000}, {200, -2000}, 0, c.step);
        r.setMesh(t);
        r.s().position = {100, 0, 0};
        r.player.moveGrounded({300, 0}, kDt);
        EXPECT_EQ(r.s().state, c.state) << c.step;
        if (c.crosses) {
            EXPECT_NEAR(r.s().position.x, 400.0, 1e-3) << c.step;
        } else {
            // Stopped short of the edge, on the lower ground.
            EXPECT_LT(r.s().position.x, 200.0f - 30.0f) << c.step;
            EXPECT_EQ(r.s().position.z, 0.0f) << c.step;
        }
        if (c.state == player_state::kFall) {
            EXPECT_EQ(r.s().position.z, 0.0f);
            EXPECT_EQ(r.s().fallStartZ, 0.0f);
            EXPECT_NEAR(r.s().velocity.x, 300.0f * 60.0f, 0.5f);
            EXPECT_EQ(r.s().velocity.z, 0.0f);
            EXPECT_EQ(r.s().clip, "NG_InAir_Feet_Forward_stage3");
        } else if (c.crosses) {
            EXPECT_NEAR(r.s().position.z, c.step, 1e-3) << c.step;
        }
    }
}

/// A slope rising along +x with normal z `nz`, under the origin, and
/// optionally a level floor beside it at x from 40 to 100 (reached by the
/// narrow-ground probe 60 to the side), `besideZ` above the slope's hit.
collision::CollisionMesh slope(float nz, uint16_t flags, bool floorBeside, float besideZ = 0.0f) {
    const float nx = std::sqrt(1.0f - nz * nz);
    const float rise = nx / nz; // dz / dx
    std::vector<Triangle> t;
    t.push_back({glm::vec3(-30, -200, -30 * rise), glm::vec3(30, -200, 30 * rise), glm::vec3(30, 200, 30 * rise)});
    t.push_back({glm::vec3(-30, -200, -30 * rise), glm::vec3(30, 200, 30 * rise), glm::vec3(-30, 200, -30 * rise)});
    if (floorBeside) addFloor(t, 40, -200, 100, 200, besideZ);
    collision::CollisionMesh mesh = testkit::meshOf(t);
    mesh.faces[0].attributes = flags;
    mesh.faces[1].attributes = flags;
    return mesh;
}

TEST(GroundContact, FaceFlagsDecideWalkableSlopesAndSteepFaces) {
    struct Case {
        const char* what;
        float nz;
        uint16_t flags;
        bool floorBeside;
        bool walkable;
        int kind;
        float besideZ = 0.0f;
    };
    const Case cases[] = {
        {"plain, steep", 0.5f, 0, false, false, 2},
        {"plain, steep, walkable floor 60 aside", 0.5f, 0, true, true, 2},
        {"plain, walkable", 0.7f, 0, false, true, 0},
        {"slide face between the limits", 0.75f, 0x44, false, false, 1},
        {"slide face (bit 0x04 alone)", 0.75f, 0x04, false, false, 1},
        {"slide face above the slide limit", 0.9f, 0x40, false, true, 0},
        {"always walkable", 0.2f, 0x20, false, true, 0},
        {"never too steep", 0.2f, 0x100, false, true, 0},
        {"slide face never too steep, below the walkable limit", 0.5f, 0x144, false, true, 0},
        {"slide face never too steep, between the limits", 0.75f, 0x144, false, false, 1},
        {"slide face, steep, walkable floor 60 aside", 0.5f, 0x44, true, true, 2},
        {"slide face, steep", 0.5f, 0x44, false, false, 2},
        {"always walkable but a slide face", 0.75f, 0x64, false, false, 1},
        {"always walkable but a steep slide face", 0.2f, 0x24, false, false, 2},
        {"always walkable, between the limits", 0.75f, 0x20, false, true, 0},
        {"plain, steep, floor aside 15 higher", 0.5f, 0, true, true, 2, 15.0f},
        {"plain, steep, floor aside 25 higher", 0.5f, 0, true, false, 2, 25.0f},
    };
    for (const Case& c : cases) {
        PlayerRig r;
        r.mesh = slope(c.nz, c.flags, c.floorBeside, c.besideZ);
        const collision::CollisionHit hit = r.mesh.raycastDefault({0, 0, 110}, {0, 0, -1}, 220);
        ASSERT_TRUE(hit.hit) << c.what;
        EXPECT_NEAR(hit.normal.z, c.nz, 1e-4) << c.what;
        EXPECT_EQ(r.player.isWalkableHit(hit, {0, 0}), c.walkable) << c.what;
        EXPECT_EQ(r.player.groundKind(hit).kind, c.kind) << c.what;
    }
}

TEST(GroundContact, UnwalkableGroundSlidesOrFalls) {
    // A slide face with normal z 0.75 starts the slope slide there; a plain
    // face with normal z 0.2 and nothing beside drops the player.
    PlayerRig sliding;
    sliding.mesh = slope(0.75f, 0x44, false);
    sliding.player.moveGrounded({0, 1}, kDt);
    EXPECT_EQ(sliding.s().state, player_state::kSlide);
    EXPECT_NEAR(sliding.s().velocity.y, 60.0f, 1e-3f); // the walk's speed carries into the slide
    EXPECT_EQ(sliding.s().velocity.z, 0.0f);

    PlayerRig falling;
    falling.mesh = slope(0.2f, 0, false);
    falling.player.moveGrounded({0, 1}, kDt);
    EXPECT_EQ(falling.s().state, player_state::kFall);
}

TEST(GroundContact, PoleCatchNeedsNoCooldownAndAHangPoseAboveAndAhead) {
    struct Case {
        float cooldown;
        glm::vec3 pose; ///< the hang pose's feet position
        bool caught;
    };
    const float c60 = 300.0f * std::cos(1.0f), s60 = 300.0f * std::sin(1.0f); // about 57 degrees off the heading
    const Case cases[] = {
        {0.1f, {300, 0, 100}, false},
        {0.0f, {c60, s60, 100}, true},
        {0.0f, {300, 0, -100}, false}, // below the feet
        {0.0f, {340, 0, 100}, false},  // beyond 330
        {0.0f, {-300, 0, 100}, false}, // behind
    };
    for (const Case& c : cases) {
        // A pole through the pose point, across the line from the player, so
        // that the player's projection on it is that point; with no grip
        // offset the hang pose is the point itself.
        PlayerRig r;
        r.library.polePerpGrip = glm::vec3(0.0f);
        const glm::vec2 across = glm::normalize(glm::vec2(-c.pose.y, c.pose.x));
        r.mesh.markups = {formats::MarkupItem{
            .kind = 4, .points = {c.pose - 500.0f * glm::vec3(across, 0), c.pose + 500.0f * glm::vec3(across, 0)}}};
        r.s().grabCooldown = c.cooldown;
        EXPECT_EQ(r.player.catchPoleInFlight(), c.caught) << c.pose.x;
        if (c.caught) {
            EXPECT_EQ(r.s().state, player_state::kHangJump);
            EXPECT_FLOAT_EQ(r.s().flightTime, 0.18333334f);
            EXPECT_NEAR(r.s().velocity.z, 100.0f / 0.18333334f, 1e-2f);
            EXPECT_EQ(r.s().attachMarkup, 0);
        }
    }
}

TEST(GroundContact, LandingAssistBendsOnlyUsableFlightsWithinReach) {
    // The flight comes down at x 1200 after 1.2 s; a landing strip across x
    // lies 200 (within the reach of 300) or 350 beyond that.
    for (const float beyond : {200.0f, 350.0f}) {
        PlayerRig r;
        r.mesh.markups = {formats::MarkupItem{.kind = 2, .points = {{1200 + beyond, -500, 0}, {1200 + beyond, 500, 0}}}};
        const float g = r.player.tuning.gravity;
        r.s().velocity = {1000.0f, 0.0f, 0.6f * g};
        r.player.aimJumpLanding();
        if (beyond == 200.0f)
            EXPECT_NEAR(r.s().velocity.x, 1400.0f / 1.2f, 0.5f);
        else
            EXPECT_EQ(r.s().velocity.x, 1000.0f);
        EXPECT_EQ(r.s().velocity.z, 0.6f * g);
    }
    PlayerRig slow;
    slow.mesh.markups = {formats::MarkupItem{.kind = 2, .points = {{10, -500, 0}, {10, 500, 0}}}};
    slow.s().velocity = {0.5f, 0.0f, 1000.0f};
    slow.player.aimJumpLanding();
    EXPECT_EQ(slow.s().velocity.x, 0.5f);
}

} // namespace
} // namespace qz::game::test
