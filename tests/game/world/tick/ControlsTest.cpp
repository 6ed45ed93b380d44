#include "TickFixture.h"
#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "support/collision/CollisionMeshes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace qz::game {
namespace {

using test::TickWorld;

/// A world that records what the movement machine gets; the combat step
/// after it keeps the buttons it saw (`held`, `heldAim`).
struct ControlWorld : TickWorld {
    /// The real movement machine, idle on a floor.
    void standOnFloor() {
        world.units().collision() = testkit::meshOf(
            {{glm::vec3(-5000, -5000, 0), glm::vec3(5000, -5000, 0), glm::vec3(5000, 5000, 0)},
             {glm::vec3(-5000, -5000, 0), glm::vec3(5000, 5000, 0), glm::vec3(-5000, 5000, 0)}});
        world.player().current.state = 0;
    }
    /// Offers grapple point `point` (unit space of a unit at the origin):
    /// the only point of the loaded set, in plain sight.
    void offer(UnitData::GrapplePoint point) {
        LoadedUnit unit;
        unit.grapplePoints = {point};
        world.units().loadedForTest() = {unit};
    }
    /// Whether the last tick let go of the rope.
    bool released() const { return world.player().current.grappleTarget == 0 && world.player().current.state == 6; }
    Actions moved;
    glm::vec2 direction{0.0f};
    ControlWorld() {
        playerStep.install(world.player(), [this](const Actions& a, glm::vec2 d, float) {
            moved = a;
            direction = d;
        });
    }
};

/// `value` stored as the unit list keeps a float.
int32_t floatBits(float value) { return std::bit_cast<int32_t>(value); }

Actions pressing(bool Actions::*button) {
    Actions a;
    a.*button = true;
    return a;
}

TEST(PlayerControls, GrapplePressIsEdgeTriggered) {
    ControlWorld w;
    const Actions grapple = pressing(&Actions::grapple);
    w.tick(grapple); // nothing offered
    EXPECT_EQ(w.world.controls().grappleEvent().kind, 3);
    w.offer({.uid = 42, .position = {0, 0, 1000}, .kind = 3, .valueB = floatBits(9.0f)});
    w.tick(grapple); // still held: no throw
    EXPECT_EQ(w.world.controls().grappleEvent().kind, 0);
    EXPECT_EQ(w.world.player().current.grappleTarget, 0);
    w.tick({});
    w.tick(grapple);
    EXPECT_EQ(w.world.controls().grappleEvent().kind, 1);
    EXPECT_EQ(w.world.controls().grappleEvent().uid, 42);
    EXPECT_TRUE(w.world.controls().grappleEvent().attached);
    const PlayerState& p = w.world.player().current;
    EXPECT_EQ(p.state, 31);
    EXPECT_EQ(p.grappleAnchor, glm::vec3(0, 0, 1000));
    EXPECT_EQ(p.grappleKind, 3);
    EXPECT_EQ(p.ropeLimit, 9.0f);
    EXPECT_FLOAT_EQ(p.ropeLength, 600.0f); // from 400 above the feet
    EXPECT_EQ(w.world.player().current.clip, "grapple_pull_up_light_begin");
    w.tick({});
    w.tick(grapple); // attached: the press releases
    EXPECT_EQ(w.world.controls().grappleEvent().kind, 2);
    EXPECT_EQ(w.world.player().current.grappleTarget, 0);
    EXPECT_FALSE(w.world.player().current.state >= 31 && w.world.player().current.state <= 37);
}

TEST(PlayerControls, ThrowClipFollowsTheTargetKindAndHeight) {
    struct Case {
        int kind;
        float z;
        const char* clip;
    };
    const Case cases[] = {{3, 401, "grapple_pull_up_light_begin"},
                          {3, 400, "grapple_pull_mid_light_begin"},
                          {3, -401, "grapple_pull_down_light_begin"},
                          {1, 2000, "grapple_rappel_free_jumpon"}};
    for (const Case& c : cases) {
        ControlWorld w;
        w.offer({.uid = 5, .position = {0, 0, c.z}, .kind = uint8_t(c.kind)});
        w.tick(pressing(&Actions::grapple));
        EXPECT_EQ(w.world.player().current.clip, c.clip) << c.kind << " " << c.z;
    }
}

/// A practice target standing still.
class StillTarget final : public Damageable {
public:
    explicit StillTarget(glm::vec3 at) : at_(at) {}
    glm::vec3 position() const override { return at_; }
    float radius() const override { return 60.0f; }
    float height() const override { return 400.0f; }
    float health() const override { return 500.0f; }
    void applyDamage(const DamageEvent&) override {}

private:
    glm::vec3 at_;
};

TEST(PlayerControls, HeadShotTakesTheGrapplePressForOneTick) {
    // Adrenaline full, aim held on a locked target in reach: the grapple
    // press asks for the head shot (the combat step takes the request) and
    // throws nothing; with the gauge not full the same press throws.
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready);
        ControlWorld w;
        w.world.player().current.state = player_state::kIdle;
        StillTarget target({600, 0, 0});
        w.world.combat().damageables().push_back(&target);
        PlayerCombat& c = w.world.combat().state();
        c.drawn = true;
        c.drawT = 1.0f;
        c.target = &target;
        c.locked = true;
        c.headShotReady = ready;
        w.offer({.uid = 5, .position = {0, 0, 2000}, .kind = 1});
        Actions a = pressing(&Actions::grapple);
        a.aim = true;
        w.tick(a);
        EXPECT_FALSE(c.headShotRequest); // never left over after the tick
        EXPECT_EQ(w.world.controls().grappleEvent().kind, ready ? 0 : 1);
        EXPECT_EQ(w.world.player().current.grappleTarget, ready ? 0 : 5);
    }
}

TEST(PlayerControls, GrappleWithoutTargetRecentersOnlyOnANewRecenterPress) {
    ControlWorld fresh;
    fresh.world.player().current.yaw = 1.0f;
    Actions both;
    both.grapple = both.recenter = true;
    fresh.tick(both);
    EXPECT_EQ(fresh.world.controls().grappleEvent().kind, 3);
    EXPECT_TRUE(fresh.world.controls().grappleEvent().recentered);
    EXPECT_FLOAT_EQ(fresh.world.cameras().camera().yaw, 1.0f);
    // The orbit step after the recenter may move the pitch by a rounding.
    EXPECT_NEAR(fresh.world.cameras().camera().pitch, -0.0225f, 1e-6f);

    ControlWorld held;
    held.tick(pressing(&Actions::recenter));
    held.world.player().current.yaw = 1.0f;
    held.tick(both);
    EXPECT_EQ(held.world.controls().grappleEvent().kind, 3);
    EXPECT_FALSE(held.world.controls().grappleEvent().recentered);
    EXPECT_FLOAT_EQ(held.world.cameras().camera().yaw, 0.0f);
}

TEST(PlayerControls, RecenterDuringASplineCameraIsSeenButIgnored) {
    ControlWorld w;
    w.world.player().current.yaw = 2.0f;
    w.world.cameras().setSplineCameraForTest(std::make_shared<SplineCamera>());
    w.tick(pressing(&Actions::recenter));
    EXPECT_FLOAT_EQ(w.world.cameras().camera().yaw, 0.0f);
    w.world.cameras().setSplineCameraForTest(nullptr);
    w.tick(pressing(&Actions::recenter)); // still held: no new press
    EXPECT_FLOAT_EQ(w.world.cameras().camera().yaw, 0.0f);
}

TEST(PlayerControls, ZoomKeepsOnlyTheLookAxesAndMovesItsLevel) {
    // The player runs on a floor; what the movement machine gets is what
    // the combat step gets after it.
    ControlWorld w;
    w.standOnFloor();
    w.world.player().current.state = 2; // run
    w.world.player().current.yaw = 0.7f;
    w.tick(pressing(&Actions::camera));
    EXPECT_TRUE(w.world.cameras().zoom());
    EXPECT_EQ(w.world.cameras().camera().pitch, 0.0f);
    EXPECT_FLOAT_EQ(w.world.cameras().camera().yaw, 0.7f);
    Actions forward;
    forward.forward = 1.0f;
    forward.lookX = 0.25f;
    forward.jump = true;
    for (int k = 0; k < 30; ++k) w.tick(forward);
    EXPECT_NEAR(w.world.cameras().zoomBlend(), 0.5, 1e-5); // 0.5 s of scaled time
    // Without the stick or the jump the run ends: the player stands where it was.
    EXPECT_EQ(w.world.player().current.state, 0);
    EXPECT_LT(glm::length(w.world.player().current.position), 1e-4f);
    w.tick(pressing(&Actions::camera));
    EXPECT_FALSE(w.world.cameras().zoom());
    EXPECT_NEAR(w.world.cameras().camera().pitch, -0.0225f, 1e-6f); // the orbit step may move it by a rounding

    ControlWorld swim;
    swim.world.player().current.state = 13;
    swim.world.cameras().cameraForTest().pitch = 0.3f;
    swim.tick(pressing(&Actions::camera));
    EXPECT_FALSE(swim.world.cameras().zoom());
    EXPECT_NEAR(swim.world.cameras().camera().pitch, -0.0225f, 1e-6f); // the orbit step may move it by a rounding

    ControlWorld bike;
    bike.standOnFloor();
    bike.tick(pressing(&Actions::camera));
    ASSERT_TRUE(bike.world.cameras().zoom());
    // Riding: a bike in ride phase under a player in the vehicle state.
    const AnimLibrary library;
    bike.world.setAnimsForTest(&library);
    bike.world.bikes().bikeForTest(3) = Bike{.uid = 3, .phase = BikePhase::Ride};
    bike.world.bikes().setRidingForTest(3);
    bike.world.player().current.state = player_state::kVehicle;
    bike.tick({});
    EXPECT_FALSE(bike.world.cameras().zoom());
    bike.world.setAnimsForTest(nullptr);
}

TEST(PlayerControls, MovementDirectionFollowsTheCameraAndIsAtMostOne) {
    struct Case {
        float yaw, right, forward;
        glm::vec2 expected;
    };
    const float h = float(std::sqrt(0.5));
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, {1, 0}},
        {0.0f, 1.0f, 1.0f, {h, -h}}, // a full diagonal has length 1
        {float(M_PI / 2), 0.0f, 0.5f, {0, 0.5f}},
        {float(M_PI / 2), 1.0f, 0.0f, {1, 0}},
    };
    for (const Case& c : cases) {
        ControlWorld w;
        w.world.cameras().cameraForTest().yaw = c.yaw;
        Actions a;
        a.right = c.right;
        a.forward = c.forward;
        w.tick(a);
        EXPECT_NEAR(w.direction.x, c.expected.x, 1e-6) << c.yaw << " " << c.right << " " << c.forward;
        EXPECT_NEAR(w.direction.y, c.expected.y, 1e-6) << c.yaw << " " << c.right << " " << c.forward;
    }
    ControlWorld frozen;
    frozen.world.script().gameState().control = false;
    frozen.tick(Actions{.forward = 1.0f});
    EXPECT_EQ(frozen.direction, glm::vec2(0.0f));
}

TEST(PlayerControls, RidingAndTheUseStateDropInputs) {
    ControlWorld riding;
    const AnimLibrary library;
    riding.world.setAnimsForTest(&library);
    riding.world.bikes().bikeForTest(3) = Bike{.uid = 3, .phase = BikePhase::Ride};
    riding.world.bikes().setRidingForTest(3);
    riding.world.player().current.state = player_state::kVehicle;
    // The later steps (cameras, combat, grenades) get the edited actions;
    // the combat step keeps the buttons it saw.
    Actions all;
    all.jump = all.drop = all.interact = all.grapple = all.fire = true;
    all.forward = 1.0f;
    riding.tick(all);
    // The motorcycle saw the unedited actions: throttle with the brake button charges a launch.
    EXPECT_GT(riding.world.bikes().table().at(3).launchCharge, 0.0f);
    EXPECT_FALSE(riding.world.combat().state().held[4]); // interact dropped
    EXPECT_TRUE(riding.world.combat().state().held[5]);  // fire kept

    for (const float headShot : {-1.0f, 0.0f}) {
        ControlWorld use;
        use.world.player().current.state = 38;
        use.world.combat().state().headShot.time = headShot;
        Actions a;
        a.fire = a.aim = a.draw = a.jump = true;
        use.tick(a);
        const PlayerCombat& c = use.world.combat().state();
        EXPECT_EQ(c.held[5], headShot >= 0.0f) << "fire";
        EXPECT_EQ(c.heldAim[1], headShot >= 0.0f) << "aim";
        EXPECT_FALSE(c.held[0]) << "draw";
    }
}

TEST(PlayerControls, GrapplePullNeedsItsObjectAndASwitchedOffGrappleReleases) {
    ControlWorld w;
    // No script object: the pull does nothing and the timer does not run.
    w.world.player().current.state = 35;
    w.world.player().current.grappleTarget = 7;
    w.playerStep.install(w.world.player(), [&](const Actions&, glm::vec2, float) { w.world.player().current.state = 35; });
    w.ticks(80, pressing(&Actions::interact));
    EXPECT_EQ(w.world.player().current.grappleTarget, 7);
    EXPECT_EQ(w.world.controls().grapplePullTime(), 0.0f);

    ControlWorld off;
    off.world.player().current.state = 35;
    off.world.player().current.grappleTarget = 7;
    off.world.player().current.ropeLength = 500.0f;
    off.world.uber().statesForTest()[7].grappleOff = true; // state actions 26 switched it off
    off.tick({});
    EXPECT_TRUE(off.released());
}

} // namespace
} // namespace qz::game
