// Motorcycles: kept, rebuilt and destroyed by their description, their
// wheels built from it, resting on their springs and driven by the step.
#include "collision/CollisionMesh.h"
#include "physics/Scene.h"
#include "physics/Vehicles.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"
#include "support/physics/PhysicsWorld.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace qz::physics {
namespace {

using Access = SceneTestAccess;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

/// The kit's bike of 200 kg with its own frame model.
struct Bike {
    ObjectPhysics model = testkit::boxModel({40, 200, 40}, 200, {0, 0, 60});
    VehicleDesc desc = bikeDesc(model);
};

VehicleRequest request(int32_t key, const VehicleDesc* desc, glm::vec3 at = {0, 0, 0}) {
    VehicleRequest r;
    r.key = key;
    r.desc = desc;
    r.transform = glm::translate(glm::mat4(1.0f), at);
    return r;
}

/// A floor unit 4000 units square at z = 0 (built while a vehicle exists).
struct Ground {
    collision::CollisionMesh mesh =
        testkit::meshOf({{glm::vec3(-2000, -2000, 0), glm::vec3(2000, -2000, 0), glm::vec3(2000, 2000, 0)},
                         {glm::vec3(-2000, -2000, 0), glm::vec3(2000, 2000, 0), glm::vec3(-2000, 2000, 0)}});
    explicit Ground(Scene& scene) {
        const UnitMeshRequest units[] = {{"floor", &mesh, {0, 0, 0}}};
        scene.setUnitMeshes(units);
    }
};

TEST(Vehicles, KeptRebuiltAndDestroyedByDescription) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    Bike bike, other;
    VehicleRequest r = request(4, &bike.desc);
    r.drive.throttle = 0.5f;
    r.moveBy = {1, 2, 3};
    scene.syncVehicles({&r, 1});
    const BodyId first = impl.vehicles_[0].body;
    r.drive.throttle = 0.7f;
    scene.syncVehicles({&r, 1});
    EXPECT_EQ(impl.vehicles_[0].body, first);
    EXPECT_EQ(impl.vehicles_[0].drive.throttle, 0.7f) << "the drive is replaced";
    EXPECT_EQ(impl.vehicles_[0].moveBy, glm::vec3(2, 4, 6)) << "the corrections add up";

    // Another description: the new body exists before the old one goes, so
    // it takes another index.
    r.desc = &other.desc;
    scene.syncVehicles({&r, 1});
    ASSERT_EQ(impl.vehicles_.size(), 1u);
    EXPECT_NE(impl.vehicles_[0].body, first);
    EXPECT_EQ(impl.bodies_.find(first), nullptr);
    EXPECT_EQ(impl.vehicles_[0].moveBy, glm::vec3(1, 2, 3));

    r.desc = nullptr;
    scene.syncVehicles({&r, 1});
    EXPECT_TRUE(impl.vehicles_.empty());
    EXPECT_EQ(impl.bullet_.world->numActions(), 0);
}

TEST(Vehicles, WheelsAndBodyFromTheDescription) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    Bike bike;
    bike.model.primitives[0].mass = 0; // no mass: 666 kg, centre 20 above the origin
    bike.desc.wheels[0].suspensionLength = 0;
    bike.desc.wheels[0].radius = 0;
    bike.desc.wheels[0].friction = 0;
    bike.desc.wheels[1].forcePointFraction = 0.25f;
    VehicleRequest r = request(1, &bike.desc);
    r.transform = glm::mat4(0.0f);
    r.transform[3] = glm::vec4(0, 0, 100, 1);
    scene.syncVehicles({&r, 1});
    const Vehicle& v = impl.vehicles_.at(0);
    const Body& body = *impl.bodies_.find(v.body);
    EXPECT_FLOAT_EQ(1.0f / body.rigid->getInvMass(), 666.0f);
    EXPECT_EQ(v.centreOfMass, glm::vec3(0, 0, 20));
    EXPECT_EQ(body.layer, kLayerVehicle);
    EXPECT_EQ(body.quality, MotionQuality::LinearCast);
    EXPECT_EQ(impl.bodies_.pose(v.body).rotation, btQuaternion::getIdentity()) << "a zero rotation part";
    const auto& wheels = v.constraint->wheelSettings();
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].maxLength, 0.001f);
    EXPECT_EQ(wheels[0].radius, 0.01f);
    EXPECT_FLOAT_EQ(wheels[0].position.z(), 20.0f / 280.0f);
    EXPECT_FLOAT_EQ(wheels[0].longitudinal.at(0.06f), 1.2f) << "the default curves";
    EXPECT_FLOAT_EQ(wheels[0].lateral.at(20.0f), 1.0f);
    EXPECT_FLOAT_EQ(wheels[1].longitudinal.at(0.06f), 1.0f);
    EXPECT_FLOAT_EQ(wheels[1].longitudinal.at(0.5f), 0.833f);
    EXPECT_FLOAT_EQ(wheels[1].lateral.at(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(wheels[1].lateral.at(11.5f), 0.9165f);
    EXPECT_FLOAT_EQ(wheels[1].inertia, 10.0f * 0.5f * (30.0f / 280.0f) * (30.0f / 280.0f));
    EXPECT_TRUE(wheels[1].forcePoint);
    EXPECT_FLOAT_EQ(wheels[1].forcePointPosition.z(), wheels[1].position.z() - 0.75f * 40.0f / 280.0f);

    Bike bare;
    bare.desc.wheels.clear();
    VehicleRequest none = request(2, &bare.desc);
    scene.syncVehicles({&none, 1});
    EXPECT_TRUE(impl.vehicles_.at(0).constraint->wheels().empty());
    EXPECT_EQ(scene.vehicleMatrix(2)->wheelAngle, 0.0f);
}

TEST(Vehicles, RestsOnItsSpringsCompressedByItsWeight) {
    Scene scene;
    Ground ground(scene);
    Bike bike;
    VehicleRequest r = request(1, &bike.desc, {0, 0, 20});
    scene.syncVehicles({&r, 1});
    for (int i = 0; i < 600; ++i) {
        r.moveBy = glm::vec3(0.0f);
        scene.syncVehicles({&r, 1});
        scene.step(kDt);
    }
    const auto state = scene.vehicleMatrix(1);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->wheelContacts, 3u);
    // Per wheel m g / k with m the mass per wheel and k = m (2πf)²: g / (2πf)².
    const float g = -Access::impl(scene).bullet_.world->getGravity().z();
    const float omega = 2.0f * kPi * 3.0f;
    const float compression = g / (omega * omega);
    for (const RayWheelState& w : Access::impl(scene).vehicles_[0].constraint->wheels())
        EXPECT_NEAR(w.suspensionLength, 40.0f / 280.0f - compression, 0.002f);
    EXPECT_NEAR(glm::length(state->velocity), 0.0f, 0.5f);
    EXPECT_EQ(state->engineRpm, 1000.0f);
}

TEST(Vehicles, EngineLeanAndAirborne) {
    Scene scene;
    Ground ground(scene);
    Bike bike;
    VehicleRequest r = request(1, &bike.desc, {0, 0, 20});
    scene.syncVehicles({&r, 1});
    for (int i = 0; i < 120; ++i) {
        scene.syncVehicles({&r, 1});
        scene.step(kDt);
    }
    // Throttle: forward is -Y; the bike speeds up along it.
    r.drive.throttle = 1.0f;
    r.drive.torqueScale = 1.0f;
    for (int i = 0; i < 60; ++i) {
        scene.syncVehicles({&r, 1});
        scene.step(kDt);
    }
    const float forward = -scene.vehicleMatrix(1)->velocity.y;
    EXPECT_GT(forward, 20.0f);

    // The engine pushes along forward at the driven wheel; above the top
    // engine speed there is no drive force at all.
    Scene::Impl& impl = Access::impl(scene);
    btRigidBody& rigid = *impl.bodies_.find(impl.vehicles_[0].body)->rigid;
    rigid.clearForces();
    scene.syncVehicles({&r, 1});
    impl.driveVehicles();
    EXPECT_LT(rigid.getTotalForce().y(), -1.0f);
    rigid.clearForces();
    bike.desc.maxRpm = 1.0f;
    scene.syncVehicles({&r, 1});
    impl.driveVehicles();
    EXPECT_EQ(rigid.getTotalForce(), btVector3(0, 0, 0));
    // A curve without a top engine speed is read at its start (at rest, rpm
    // 0 is not above a maxRpm of 0): half the torque, never 0 / 0.
    rigid.setLinearVelocity(btVector3(0, 0, 0));
    const float full = [&] {
        bike.desc.maxRpm = 8000.0f;
        bike.desc.minRpm = 0.0f;
        rigid.clearForces();
        impl.driveVehicles();
        return rigid.getTotalForce().y();
    }();
    bike.desc.maxRpm = 0.0f;
    rigid.clearForces();
    impl.driveVehicles();
    EXPECT_FLOAT_EQ(rigid.getTotalForce().y(), full) << "both read the curve's first value";
    EXPECT_LT(full, 0.0f);

    // Lean 0, target 0.1: the roll rate about forward becomes -0.1 × leanGain.
    Scene upright;
    Bike level;
    VehicleRequest lean = request(1, &level.desc, {0, 0, 500});
    lean.drive.leanTarget = 0.1f;
    upright.syncVehicles({&lean, 1});
    Scene::Impl& u = Access::impl(upright);
    u.driveVehicles();
    const btVector3 w = u.bodies_.angularVelocity(u.vehicles_[0].body);
    EXPECT_NEAR(w.dot(btVector3(0, -1, 0)), -0.1f * 2.0f, 1e-6f);
    upright.step(kDt);
    EXPECT_EQ(upright.vehicleMatrix(1)->wheelContacts, 0u) << "in the air";
}

} // namespace
} // namespace qz::physics
