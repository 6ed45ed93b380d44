// The bikes' step in the World: getting on by interact near the mount
// spot, the mount and dismount clips carrying the player, a restore that
// holds interact, a mount restored without its clip, a ride that other code
// ends with a placement pending; and what comes back from the physics
// vehicle: the pose, the landing damage at the drop heights, and one ram
// per reach.

#include "game/playerstate/PlayerStateKind.h"
#include "game/world/bikes/BikeFixture.h"
#include "game/world/player/Heading.h"
#include "transform/Transforms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

using test::BikeWorld;
using test::kTrackOffset;

constexpr float kDt = 1.0f / 60.0f;

Actions interact() {
    Actions a;
    a.interact = true;
    return a;
}

/// A World with bike 1 parked at unit (500, 0, 0) heading +x, the player
/// idle at `at` (world space).
struct MountWorld : BikeWorld {
    explicit MountWorld(glm::vec3 at = kTrackOffset + glm::vec3(500.0f, 200.0f, 0.0f)) {
        park(1, {500.0f, 0.0f, 0.0f});
        world.combat().health().health = 100.0f;
        world.player().current.position = at;
        world.player().current.state = player_state::kIdle;
    }
};

TEST(TickBikes, InteractNearTheSpotMountsThenTheClipCarriesThePlayer) {
    MountWorld w;
    EXPECT_FALSE(w.tickBikes(Actions{}, kDt)); // no press
    ASSERT_TRUE(w.tickBikes(interact(), kDt));
    EXPECT_EQ(w.world.bikes().riding(), 1);
    EXPECT_EQ(w.world.bikes().mounts(), 1);
    const Bike& b = w.world.bikes().table().at(1);
    EXPECT_EQ(b.phase, BikePhase::Mount);
    const PlayerState& s = w.world.player().current;
    EXPECT_EQ(s.state, player_state::kVehicle);
    EXPECT_EQ(s.clip, "motorcycle:motorcycle_mount_cycle");
    // One tick into the clip: 120 at the bike's left (+y) less the clip's root motion so far.
    const glm::vec3 origin = kTrackOffset + glm::vec3(500.0f, 0.0f, 0.0f);
    const float moved = w.anims->clips.at("motorcycle:motorcycle_mount_cycle").sampleTrack(false, 6, kDt).x;
    EXPECT_NEAR(s.position.x, origin.x, 1e-3);
    EXPECT_NEAR(s.position.y, origin.y + 120.0f + moved, 1e-3);
    EXPECT_NEAR(s.yaw, 0.0f, 1e-6);

    // Held interact is no new press; the clip ends on the seat after 1 s.
    int ticks = 1;
    while (w.world.bikes().table().at(1).phase == BikePhase::Mount && ticks < 100) {
        EXPECT_TRUE(w.tickBikes(interact(), kDt));
        ++ticks;
    }
    EXPECT_EQ(ticks, 60);
    EXPECT_EQ(b.phase, BikePhase::Ride);
    EXPECT_EQ(b.brakeTime, w.anims->bike.brakeRampTime);
    EXPECT_NEAR(glm::length(s.position - origin), 0.0f, 1e-3);

    // A ride tick puts the player on the origin; a press at standstill dismounts.
    EXPECT_TRUE(w.tickBikes(Actions{}, kDt));
    EXPECT_EQ(s.position, origin);
    EXPECT_EQ(s.clip, "motorcycle:motorcycle_idle_foot_down");
    EXPECT_TRUE(w.tickBikes(interact(), kDt));
    EXPECT_EQ(b.phase, BikePhase::Dismount);
    for (int i = 0; i < 60; ++i) w.tickBikes(Actions{}, kDt);
    EXPECT_EQ(b.phase, BikePhase::Parked);
    EXPECT_EQ(w.world.bikes().riding(), 0);
    EXPECT_EQ(s.state, player_state::kIdle);
    EXPECT_EQ(s.clip, "ng_idle");
    EXPECT_NEAR(s.position.y, origin.y + 120.0f, 1e-3); // back at the left, on the ground
    EXPECT_NEAR(s.position.z, kTrackOffset.z, 1e-3);
}

TEST(TickBikes, WhoMayMountWhichBike) {
    struct Case {
        const char* what;
        glm::vec3 at; ///< the player, unit space
        int state;
        bool mounts;
    };
    const Case cases[] = {
        {"idle beside the spot", {500, 300, 0}, player_state::kIdle, true},
        {"running", {500, 300, 0}, player_state::kRun, true},
        {"crouching", {500, 300, 0}, player_state::kCrouch, false},
        {"out of reach", {500, 380, 0}, player_state::kIdle, false},
        {"149 below the spot", {500, 150, -149}, player_state::kIdle, true},
        {"150 below the spot", {500, 150, -150}, player_state::kIdle, false},
    };
    for (const Case& c : cases) {
        MountWorld w(kTrackOffset + c.at);
        w.world.player().current.state = c.state;
        EXPECT_EQ(w.tickBikes(interact(), kDt), c.mounts) << c.what;
        EXPECT_EQ(w.world.bikes().riding(), c.mounts ? 1 : 0) << c.what;
    }
    // Two bikes at the same distance: the smaller uid.
    MountWorld two(kTrackOffset + glm::vec3(500.0f, 120.0f, 0.0f) + glm::vec3(100.0f, 0.0f, 0.0f));
    two.park(2, {700.0f, 0.0f, 0.0f});
    ASSERT_TRUE(two.tickBikes(interact(), kDt));
    EXPECT_EQ(two.world.bikes().riding(), 1);
}

TEST(TickBikes, ARestoreThatHoldsInteractDoesNotMount) {
    MountWorld w;
    w.world.bikes().restore(w.world.bikes().save(w.view()), w.view());
    EXPECT_FALSE(w.tickBikes(interact(), kDt));
    EXPECT_FALSE(w.tickBikes(Actions{}, kDt));
    EXPECT_TRUE(w.tickBikes(interact(), kDt));
}

TEST(TickBikes, AMountRestoredWithoutItsClipEndsOnTheSeat) {
    BikeWorld w(test::floorAt(0.0f), false);
    Bike& b = w.park(1, {500.0f, 0.0f, 0.0f}, 0.3f);
    b.phase = BikePhase::Mount;
    b.phaseTime = 0.4;
    w.world.bikes().setRidingForTest(1);
    w.world.player().current.state = player_state::kVehicle;
    ASSERT_TRUE(w.tickBikes(Actions{}, kDt));
    EXPECT_EQ(b.phase, BikePhase::Ride);
    EXPECT_EQ(w.world.player().current.position, kTrackOffset + b.position);
    EXPECT_NEAR(w.world.player().current.yaw, 0.3f, 1e-6);
    EXPECT_TRUE(std::isfinite(w.world.player().current.bodyPitch));
}

TEST(TickBikes, ARideEndedElsewhereParksAndCarriesOutThePlacement) {
    for (const uint64_t waited : {7199u, 7200u}) {
        BikeWorld w;
        w.scriptObjects({{60, {800.0f, 400.0f, 0.0f}}});
        Bike& b = w.park(5, {0.0f, 0.0f, 0.0f});
        b.phase = BikePhase::Ride;
        b.speed = 600.0f;
        w.world.bikes().setRidingForTest(5);
        w.world.player().current.state = player_state::kVehicle;
        w.placeBike(5, 60, -1);
        ASSERT_TRUE(w.world.bikes().pendingBikePlacement().pending);
        w.world.setTicks(w.world.ticks() + waited);
        w.world.player().current.state = player_state::kDead; // knocked off
        EXPECT_FALSE(w.tickBikes(Actions{}, kDt));
        EXPECT_EQ(w.world.bikes().riding(), 0);
        EXPECT_EQ(b.phase, BikePhase::Parked);
        EXPECT_EQ(b.speed, 0.0f);
        EXPECT_FALSE(w.world.bikes().pendingBikePlacement().pending);
        if (waited < 7200)
            EXPECT_NEAR(b.position.x, 800.0f - kTrackOffset.x, 1e-3) << waited;
        else
            EXPECT_EQ(b.position.x, 0.0f) << "two minutes have passed";
    }
}

/// A World riding bike 1 heading +x at unit (0, 0, 500).
struct RideWorld : BikeWorld {
    Bike& bike;
    RideWorld() : bike(park(1, {0.0f, 0.0f, 500.0f})) {
        bike.phase = BikePhase::Ride;
        world.bikes().setRidingForTest(1);
        world.combat().health().health = 2000.0f;
        world.player().current.state = player_state::kVehicle;
    }
    void step(glm::vec3 at, bool touching, glm::vec3 velocity = glm::vec3(0.0f), float yaw = 0.0f) {
        physics::VehicleState v;
        v.transform = transform::worldMatrix(at, yaw, 0.0f, 0.0f);
        v.velocity = velocity;
        v.wheelContacts = touching ? 3u : 0u;
        takeVehicleState(v, kDt);
    }
};

TEST(VehicleResult, PoseSpeedAndThePlayer) {
    RideWorld w;
    physics::VehicleState v;
    v.transform = transform::worldMatrix({100, 200, 300}, 0.7f, 0.1f, -0.2f);
    v.velocity = {1000, 0, 0};
    v.wheelContacts = 1;
    w.takeVehicleState(v, kDt);
    EXPECT_NEAR(w.bike.yaw, 0.7f, 1e-5);
    EXPECT_NEAR(w.bike.pitch, 0.1f, 1e-5);
    EXPECT_NEAR(w.bike.roll, -0.2f, 1e-5);
    EXPECT_NEAR(w.bike.speed, 1000.0 * std::cos(0.7) * std::cos(0.1), 0.05);
    EXPECT_EQ(w.bike.position, glm::vec3(100, 200, 300) - kTrackOffset);
    EXPECT_EQ(w.bike.physicsPosition, glm::vec3(100, 200, 300));
    EXPECT_TRUE(w.bike.physicsActive);
    EXPECT_NEAR(w.bike.wheelAngle, wrapAngle(w.bike.speed / 104.0f * kDt), 1e-6);
    EXPECT_NEAR(w.bike.rpm, std::max(1000.0f, w.bike.speed * 18000.0f / 5000.0f), 0.5f);
    const PlayerState& s = w.world.player().current;
    EXPECT_EQ(s.position, glm::vec3(100, 200, 300));
    EXPECT_EQ(s.fallStartZ, 300.0f);
    EXPECT_NEAR(s.bodyRoll, -0.2f, 1e-5);
}

TEST(VehicleResult, LandingDamageAtTheDropHeights) {
    // Heights 200, 600, 1200 with damages 50, 250, 850: nothing up to 200,
    // 200 at 600, 800 at 1200 and beyond.
    struct Case {
        float drop;
        double damage;
    };
    for (const Case c : {Case{100, 0}, Case{200, 0}, Case{400, 100}, Case{600, 200}, Case{900, 500}, Case{1199, 799}}) {
        RideWorld w;
        w.step({0, 0, 2000}, false); // the take-off: never hurts
        EXPECT_EQ(w.world.combat().health().health, 2000.0f) << c.drop;
        EXPECT_EQ(w.bike.airTime, 0.0f);
        EXPECT_TRUE(w.bike.airborne);
        w.step({0, 0, 2000 - c.drop}, true);
        EXPECT_NEAR(2000.0 - w.world.combat().health().health, c.damage, 1e-2) << c.drop;
        EXPECT_FALSE(w.bike.airborne);
        EXPECT_EQ(w.bike.landTime, 0.0f);
        EXPECT_EQ(w.bike.airTime, -1.0f);
    }
    // Falling 1200 or more still in the air costs the third damage each tick.
    RideWorld w;
    w.step({0, 0, 3000}, false);
    w.step({0, 0, 1800}, false);
    w.step({0, 0, 1700}, false);
    EXPECT_NEAR(2000.0 - w.world.combat().health().health, 2 * 850.0, 1e-2);
}

/// A target of the bike's ramming.
struct Target : Damageable {
    glm::vec3 at{0.0f};
    float hp = 100.0f;
    int side = 1;
    std::vector<DamageEvent> hits;
    glm::vec3 position() const override { return at; }
    float radius() const override { return 40.0f; }
    float height() const override { return 180.0f; }
    float health() const override { return hp; }
    int faction() const override { return side; }
    void applyDamage(const DamageEvent& e) override { hits.push_back(e); }
};

TEST(VehicleResult, OneRamPerReach) {
    RideWorld w;
    // The front hub: 206.6 ahead of the bike's origin, 104 up.
    const glm::vec3 bike = kTrackOffset + glm::vec3(0.0f, 0.0f, 500.0f);
    Target enemy, friendly, slow;
    enemy.at = bike + glm::vec3(206.6f + 150.0f, 0.0f, 0.0f);
    friendly = enemy;
    friendly.side = 0;
    w.world.combat().damageables() = {&enemy, &friendly};
    const glm::vec3 fast{1000.0f, 0.0f, 0.0f};
    w.step(bike, true, fast);
    ASSERT_EQ(enemy.hits.size(), 1u);
    EXPECT_TRUE(friendly.hits.empty());
    EXPECT_NEAR(enemy.hits[0].amount, 1000.0f * 0.5f, 1e-3);
    EXPECT_EQ(enemy.hits[0].point, enemy.at + glm::vec3(0, 0, 90));
    EXPECT_NEAR(enemy.hits[0].direction.x, 1.0f, 1e-6);
    EXPECT_NEAR(w.bike.velocity.x, 700.0f, 1e-3);
    EXPECT_NEAR(w.bike.kick.x, -300.0f, 1e-3);

    w.step(bike, true, fast); // still in reach: not again
    EXPECT_EQ(enemy.hits.size(), 1u);
    enemy.at.x += 500.0f; // out of reach, then back
    w.step(bike, true, fast);
    enemy.at.x -= 500.0f;
    w.step(bike, true, fast);
    EXPECT_EQ(enemy.hits.size(), 2u);

    // Below the ram speed nothing happens, and the target stays unmarked.
    w.world.combat().damageables() = {&slow};
    slow.at = enemy.at;
    w.step(bike, true, {799.0f, 0.0f, 0.0f});
    EXPECT_TRUE(slow.hits.empty());
    w.step(bike, true, fast);
    EXPECT_EQ(slow.hits.size(), 1u);
    // A target that left the World's list leaves the bike's memory.
    w.world.combat().damageables().clear();
    w.step(bike, true, fast);
    EXPECT_TRUE(w.world.bikes().bikeHits().empty());
}

TEST(VehicleRequest, OnlyTheRiddenBikeUnderPhysics) {
    RideWorld w;
    EXPECT_FALSE(w.world.bikes().bikeVehicleRequest(w.view())); // the description has no physics model
    physics::ObjectPhysics model;
    w.anims->bike.vehicle.physics = &model;
    w.bike.kick = {1, 2, 3};
    w.bike.controls.throttle = 0.5f;
    w.bike.position.z = 100.0f; // 100 above the ground
    const std::optional<physics::VehicleRequest> first = w.world.bikes().bikeVehicleRequest(w.view());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->key, 1);
    EXPECT_EQ(first->desc, &w.anims->bike.vehicle);
    EXPECT_EQ(first->moveBy, glm::vec3(0.0f)); // not in physics yet
    EXPECT_EQ(first->addVelocity, glm::vec3(1, 2, 3));
    EXPECT_EQ(first->drive.throttle, 0.5f);
    EXPECT_EQ(w.bike.kick, glm::vec3(0.0f));
    EXPECT_NEAR(w.bike.position.z, 0.0f, 1e-3); // settled on entering the physics

    w.step(kTrackOffset + glm::vec3(10.0f, 0.0f, 0.0f), true);
    w.bike.position.x += 40.0f; // moved by other code
    EXPECT_NEAR(w.world.bikes().bikeVehicleRequest(w.view())->moveBy.x, 40.0f, 1e-3);
    w.bike.phase = BikePhase::Dismount;
    EXPECT_FALSE(w.world.bikes().bikeVehicleRequest(w.view()));
    EXPECT_FALSE(w.bike.physicsActive);
}

} // namespace
} // namespace qz::game
