#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::test {
namespace {

/// A balance beam along +x at z 0 from x -500 to 500.
formats::MarkupItem beamAlongX(float y = 0.0f, float z = 0.0f) {
    return {.kind = 14, .points = {{-500, y, z}, {0, y, z}, {500, y, z}}};
}

TEST(BeamAttach, NearBeamsWithinReachAlongTheFacingAreMounted) {
    const float pi = std::acos(-1.0f);
    struct Case {
        const char* what;
        glm::vec3 feet;
        float yaw;
        bool fromAir;
        float cooldown;
        bool mounts;
        float attachDir;
        glm::vec3 at;    ///< where the player is put
    };
    const Case cases[] = {
        {"along it", {100, 10, 0}, 0.0f, false, 0.0f, true, 1.0f, {100, 0, 0}},
        {"against its point order", {100, -10, 5}, pi, false, 0.0f, true, -1.0f, {100, 0, 0}},
        {"crossing at 40 degrees", {100, 10, 0}, 0.698f, false, 0.0f, true, 1.0f, {100, 0, 0}},
        {"crossing at 50 degrees", {100, 10, 0}, 0.873f, false, 0.0f, false, 0, {}},
        {"crossing at 50 degrees from the air", {100, 10, 0}, 0.873f, true, 0.0f, true, 1.0f, {100, 0, 0}},
        {"30 to the side", {100, 30, 0}, 0.0f, false, 0.0f, true, 1.0f, {100, 0, 0}},
        {"31 to the side", {100, 31, 0}, 0.0f, false, 0.0f, false, 0, {}},
        {"31 below", {100, 0, -31}, 0.0f, false, 0.0f, false, 0, {}},
        {"20 past its end", {520, 0, 0}, 0.0f, false, 0.0f, true, 1.0f, {500, 0, 0}},
        {"while a grab waits", {100, 0, 0}, 0.0f, false, 0.1f, false, 0, {}},
    };
    for (const Case& c : cases) {
        PlayerRig r;
        r.mesh.markups = {formats::MarkupItem{.kind = 1, .points = {{-500, 0, 0}, {500, 0, 0}}}, beamAlongX()};
        r.s().position = c.feet;
        r.s().yaw = c.yaw;
        r.s().grabCooldown = c.cooldown;
        r.s().velocity = {5, 5, 5};
        EXPECT_EQ(r.player.mountBeam("bbeam_walk_attach", c.fromAir), c.mounts) << c.what;
        if (!c.mounts) {
            EXPECT_EQ(r.s().state, player_state::kIdle) << c.what;
            EXPECT_EQ(r.s().position, c.feet) << c.what;
            continue;
        }
        EXPECT_EQ(r.s().state, player_state::kBeam) << c.what;
        EXPECT_EQ(r.s().attachMarkup, 1) << c.what;
        EXPECT_EQ(r.s().attachSegment, 1) << c.what;
        EXPECT_NEAR(r.s().attachParam, c.at.x, 1e-3f) << c.what;
        EXPECT_EQ(r.s().attachDir, c.attachDir) << c.what;
        // Facing along the beam's direction of travel.
        EXPECT_NEAR(std::cos(r.s().yaw), c.attachDir, 1e-6f) << c.what;
        EXPECT_NEAR(std::sin(r.s().yaw), 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(glm::distance(r.s().position, c.at), 0.0f, 1e-3f) << c.what;
        EXPECT_EQ(r.s().velocity, glm::vec3(0.0f)) << c.what;
        EXPECT_EQ(r.s().clip, "bbeam_walk_attach") << c.what;
        EXPECT_FALSE(r.s().clipLoop) << c.what;
    }
}

TEST(BeamAttach, TheFirstBeamInListOrderWinsAndWalkingOntoOneMountsIt) {
    PlayerRig r;
    r.mesh.markups = {beamAlongX(20.0f), beamAlongX(5.0f)};
    r.s().position = {0, 0, 0};
    ASSERT_TRUE(r.player.mountBeam("bbeam_jumpland", true));
    EXPECT_EQ(r.s().attachMarkup, 0);

    // Walking along a floor onto a beam at floor height hands the player
    // over after the step; one crossed at a right angle is walked past.
    for (const bool along : {true, false}) {
        PlayerRig w;
        w.setMesh(bigFloor());
        w.addClip("ng_walk", forwardClip(300));
        w.mesh.markups = {along ? beamAlongX(0.0f) : formats::MarkupItem{.kind = 14, .points = {{100, -500, 0}, {100, 500, 0}}}};
        w.player.resetAt({90, 0}, 0, 0);
        w.s().state = player_state::kWalk;
        w.player.playClip("ng_walk", true, false, 1.0f);
        w.ticks(1, Actions{.walk = true}, {1, 0});
        EXPECT_EQ(w.s().state, along ? player_state::kBeam : player_state::kWalk) << along;
    }
}

} // namespace
} // namespace qz::game::test
