// The sample's motorcycle on level ground under the physics vehicle, fed
// the controls the ride hands over in its hold case (full brake, no drive)
// and its forward case at full throttle: held still, it stays where it came
// to rest; flat out, the engine stops pushing at the top speed.

#include "game/vehicle/BikeDescription.h"
#include "physics/Scene.h"
#include "physics/Vehicles.h"

#include "game/world/bikes/BikeFixture.h"
#include "support/collision/CollisionMeshes.h"
#include "support/sample/SampleAnim.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

constexpr float kTick = 1.0f / 60.0f;
constexpr int kPerSecond = 60;

/// The bike on a floor of 200000 units square, its origin settled on the
/// floor as the ride hands a bike to the physics.
struct Flat {
    BikeDescription bike = loadBikePhysics(vrx::parseDrm(testkit::gameObjectBytes(testkit::sampleMotorcycleObject())));
    collision::CollisionMesh floor = testkit::meshOf(std::span<const test::Triangle>(test::floorAt(0.0f, 100000.0f)));
    physics::Scene scene;
    physics::VehicleRequest request;

    Flat() {
        const physics::UnitMeshRequest units[] = {{"floor", &floor, {0, 0, 0}}};
        scene.setUnitMeshes(units);
        request.key = 7;
        request.desc = &bike.vehicle;
        request.drive.torqueScale = 1.0f;
        hold();
    }
    void hold() {
        request.drive.throttle = 0.0f;
        request.drive.brake = 1.0f;
    }
    void fullThrottle() {
        request.drive.throttle = 1.0f;
        request.drive.brake = 0.0f;
    }
    physics::VehicleState run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            scene.syncVehicles({&request, 1});
            scene.step(kTick);
        }
        return *scene.vehicleMatrix(request.key);
    }
    /// Speed along the bike's heading (its -Y), game units per second.
    static float speed(const physics::VehicleState& s) { return glm::dot(-glm::vec3(s.transform[1]), s.velocity); }
    static glm::vec3 at(const physics::VehicleState& s) { return glm::vec3(s.transform[3]); }
};

TEST(BikeOnTheFlat, HeldByTheBrakesItStaysPut) {
    // Both from rest and after braking down from speed, 1.5 s of the hold
    // case once the bike has come to rest move it by less than a unit (it
    // crept at about 130 units/s, the spring's push leaning with the body).
    Flat f;
    glm::vec3 before = f.at(f.run(2 * kPerSecond));
    physics::VehicleState after = f.run(3 * kPerSecond / 2);
    EXPECT_LT(glm::distance(f.at(after), before), 1.0f);
    EXPECT_LT(glm::length(after.velocity), 1.0f);
    EXPECT_EQ(after.wheelContacts, 3u);

    // Braked down from speed (the ride brakes the same way above slowSpeed)
    // until the hold case takes over; 1.5 s later the bike is at rest.
    f.fullThrottle();
    ASSERT_GT(f.speed(f.run(3 * kPerSecond)), f.bike.topSpeed * 0.9f);
    f.hold();
    int ticks = 0;
    while (std::fabs(f.speed(f.run(1))) >= f.bike.slowSpeed && ticks < 10 * kPerSecond) ++ticks;
    after = f.run(3 * kPerSecond / 2);
    EXPECT_LT(glm::length(after.velocity), 1.0f);
    before = f.at(after);
    after = f.run(3 * kPerSecond / 2);
    EXPECT_LT(glm::distance(f.at(after), before), 1.0f);
}

TEST(BikeOnTheFlat, FlatOutItHoldsTheTopSpeed) {
    // topSpeed is 20 x 125.16763. The engine pushes in every tick that
    // starts at or below its top rpm, which it reaches at topSpeed; the last
    // push can carry the bike past it by at most one tick's push at top rpm.
    // The sample's push is large: 4217 N at top rpm on its 200 kg frame
    // gain 98 units/s in a tick, so it peaks up to 3.9 % over topSpeed (at
    // 2578, from 2484 in the last tick below it). The wheels' spin and the
    // springs' settling then take some of it (it holds 2560), and nothing
    // on the flat takes more.
    Flat f;
    ASSERT_NEAR(f.bike.topSpeed, 2503.3526f, 0.01f);
    const physics::VehicleWheelDesc& driven = f.bike.vehicle.wheels.back();
    const float mass = f.bike.physicsModel->massProperties().mass;
    const float topForce = f.bike.vehicle.torqueCurve.back() * f.bike.vehicle.maxTorque * f.bike.vehicle.gearRatio /
                           (driven.radius / 280.0f); // N
    const float lastPush = topForce / mass * kTick * 280.0f; // units/s
    ASSERT_GT(lastPush, 50.0f);
    ASSERT_LT(lastPush, 150.0f);

    f.run(kPerSecond);
    f.fullThrottle();
    // The fastest tick of the run and the speed it started from: the only
    // speed past the top is that of the last push, which began at or below
    // it; a push past the cut, or the solver adding speed, would peak later.
    float speed = f.speed(f.run(0)), peak = speed, peakFrom = speed;
    for (int i = 0; i < 10 * kPerSecond; ++i) {
        const float next = f.speed(f.run(1));
        if (next > peak) {
            peak = next;
            peakFrom = speed;
        }
        speed = next;
    }
    EXPECT_LE(peakFrom, f.bike.topSpeed);
    EXPECT_GT(peak, f.bike.topSpeed);
    EXPECT_LE(peak, f.bike.topSpeed + lastPush);
    const float reached = speed;
    EXPECT_GE(reached, f.bike.topSpeed - 1.0f);
    EXPECT_LE(reached, f.bike.topSpeed + lastPush);
    const float later = f.speed(f.run(10 * kPerSecond));
    EXPECT_NEAR(later, reached, 1.0f) << "it gains nothing once the engine stops pushing";
}

} // namespace
} // namespace qz::game
