// The player carried by what he hangs from or stands on, between the
// capture before the objects move and the object tick's end: the markup's
// carrier turns him and every point and heading his traversal states steer
// by; a carrier that did not move leaves him to the piece under his feet.

#include "game/world/objects/ObjectTick.h"
#include "support/collision/CollisionMeshes.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace qz::game {
namespace {

constexpr float kTurn = 0.3f;
const glm::vec3 kPivot(100.0f, 0.0f, 0.0f);

/// A floor piece (id 7) under the origin and one ledge (markup 0) that an
/// object's section carries.
struct CarrierRig {
    collision::CollisionMesh mesh;
    ObjectMarkup markup;
    static constexpr ObjectMarkup::Key kLedge{5, 100};

    CarrierRig() {
        formats::MarkupItem ledge;
        ledge.kind = 1;
        ledge.points = {{0, 0, 200}, {100, 0, 200}};
        mesh.markups = {ledge};
        collision::CollisionPiece floor;
        floor.id = 7;
        floor.mesh = std::make_shared<const collision::CollisionMesh>(
            testkit::meshOf({{glm::vec3(-500, -500, 0), glm::vec3(500, -500, 0), glm::vec3(0, 500, 0)}}));
        mesh.pieces = {floor};
        markup.setCarriedForTest(kLedge, 0);
        markup.setCarrierTransformForTest(kLedge, glm::mat4(1.0f));
    }
};

/// A player hanging from the ledge in the middle of a steered move.
PlayerState hanging(int state) {
    PlayerState p;
    p.state = state;
    p.attachMarkup = 0;
    p.position = {50, 20, 40};
    p.yaw = 3.0f;
    p.velocity = {0, 100, 0};
    p.moveFrom = {20, 20, 40};
    p.moveTo = {80, 20, 40};
    p.takeoffPosition = {50, 20, 40};
    p.lastHangPoint = glm::vec3(0.0f); // unset: stays where it is
    p.moveFromYaw = 2.5f;
    p.moveToYaw = 3.1f;
    p.attachNormal = {0, 1, 0};
    p.launchVelocity = {10, 0};
    return p;
}

glm::vec3 turned(glm::vec3 p) {
    const glm::mat4 d = glm::translate(glm::mat4(1.0f), kPivot) * glm::rotate(glm::mat4(1.0f), kTurn, {0, 0, 1}) *
                        glm::translate(glm::mat4(1.0f), -kPivot);
    return glm::vec3(d * glm::vec4(p, 1.0f));
}

glm::vec3 rotated(glm::vec3 v) { return glm::vec3(glm::rotate(glm::mat4(1.0f), kTurn, {0, 0, 1}) * glm::vec4(v, 0.0f)); }

void expectNear(glm::vec3 a, glm::vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

TEST(Carrier, ATurningCarrierTurnsThePlayerAndEverythingHisStatesSteerBy) {
    for (const int state : {player_state::kHang, player_state::kHangJump}) {
        CarrierRig r;
        PlayerState p = hanging(state);
        const PlayerState before = p;
        const CarrierCapture c = captureCarrier(p, r.mesh, r.markup);
        ASSERT_EQ(c.markup, 0);
        // The section turns 0.3 about the vertical through the pivot; the
        // floor piece moves too, which the carrier's motion overrides.
        r.markup.setCarrierTransformForTest(CarrierRig::kLedge, glm::translate(glm::mat4(1.0f), kPivot) *
                                                                    glm::rotate(glm::mat4(1.0f), kTurn, {0, 0, 1}) *
                                                                    glm::translate(glm::mat4(1.0f), -kPivot));
        r.mesh.pieces[0].transform = glm::translate(glm::mat4(1.0f), {0, 0, 50});
        carryPlayer(p, r.mesh, r.markup, c);
        expectNear(p.position, turned(before.position), "position");
        expectNear(p.moveFrom, turned(before.moveFrom), "moveFrom");
        expectNear(p.moveTo, turned(before.moveTo), "moveTo");
        expectNear(p.takeoffPosition, turned(before.takeoffPosition), "takeoffPosition");
        EXPECT_EQ(p.lastHangPoint, glm::vec3(0.0f));
        EXPECT_NEAR(p.yaw, 3.0f + kTurn - 2.0f * glm::pi<float>(), 1e-5f); // wrapped into [-pi, pi)
        EXPECT_NEAR(p.moveFromYaw, 2.5f + kTurn, 1e-5f);
        EXPECT_NEAR(p.moveToYaw, 3.1f + kTurn, 1e-5f);
        expectNear(p.attachNormal, rotated(before.attachNormal), "attachNormal");
        expectNear(glm::vec3(p.launchVelocity, 0.0f), rotated(glm::vec3(before.launchVelocity, 0.0f)), "launchVelocity");
        expectNear(p.velocity, state == player_state::kHangJump ? rotated(before.velocity) : before.velocity, "velocity");
    }
}

TEST(Carrier, AStillCarrierLeavesThePlayerToThePieceUnderHisFeet) {
    struct Case {
        const char* what;
        int markup;      ///< the player's markup, -1 none
        float lift;      ///< how far the floor piece rises
        float expectedZ; ///< where his feet end
    };
    const Case cases[] = {
        {"hanging from a still ledge over a rising floor", 0, 50.0f, 80.0f},
        {"standing on a rising floor", -1, 50.0f, 80.0f},
        {"a floor moving less than the threshold", 0, 0.0009f, 30.0f},
    };
    for (const Case& k : cases) {
        CarrierRig r;
        PlayerState p = hanging(k.markup >= 0 ? player_state::kHang : player_state::kIdle);
        p.attachMarkup = k.markup;
        p.position = {0, 0, 30};
        const CarrierCapture c = captureCarrier(p, r.mesh, r.markup);
        ASSERT_EQ(c.ground, 0) << k.what;
        r.mesh.pieces[0].transform = glm::translate(glm::mat4(1.0f), {0, 0, k.lift});
        carryPlayer(p, r.mesh, r.markup, c);
        EXPECT_EQ(p.position.x, 0.0f) << k.what;
        EXPECT_NEAR(p.position.z, k.expectedZ, 1e-4f) << k.what;
        EXPECT_EQ(p.moveFrom, glm::vec3(20, 20, 40)) << k.what; // only a carrier moves the steering
    }
}

} // namespace
} // namespace qz::game
