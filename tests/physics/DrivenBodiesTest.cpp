// Joint-driven bodies: built, kept, teleported and rebuilt by their target,
// driven along their axes and read back.
#include "physics/DrivenBodies.h"
#include "physics/Scene.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace qz::physics {
namespace {

using Access = SceneTestAccess;
using Targets = std::vector<std::pair<uint64_t, DrivenBodyTarget*>>;

constexpr float kDt = 1.0f / 60.0f;

const DrivenBody& drivenOf(const Scene& scene, size_t i = 0) {
    return Access::impl(scene).joints3Bodies_.at(i);
}

const Body& bodyOf(const Scene& scene, size_t i = 0) {
    return *Access::impl(scene).bodies_.find(drivenOf(scene, i).body);
}

TEST(DrivenBodies, BuiltFromTheTargetAndKeptWhileItIsTheSame) {
    Scene scene;
    DrivenBodyTarget bare;
    bare.placement = glm::translate(glm::mat4(1.0f), glm::vec3(100, 0, 50));
    const ObjectPhysics model = testkit::boxModel({40, 40, 40}, 12, {0, 0, 20});
    DrivenBodyTarget boxed;
    boxed.model = &model;
    boxed.placement = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0, 300, 0)), 0.5f, glm::vec3(0, 0, 1));
    scene.syncJoints3Bodies({{7, &bare}, {8, &boxed}});

    const Body& plain = bodyOf(scene, 0);
    EXPECT_FLOAT_EQ(1.0f / plain.rigid->getInvMass(), 666.0f) << "no model, no mass";
    EXPECT_EQ(plain.shape->kind(), Shape::Kind::Sphere);
    EXPECT_FLOAT_EQ(plain.shape->volume(), 4.0f / 3.0f * 3.14159265f * 0.05f * 0.05f * 0.05f);
    EXPECT_EQ(plain.layer, kLayerDriven);
    EXPECT_EQ(plain.rigid->getAngularFactor(), btVector3(0, 0, 0));
    EXPECT_EQ(drivenOf(scene, 0).origin, glm::vec3(100, 0, 50));
    const Body& box = bodyOf(scene, 1);
    EXPECT_FLOAT_EQ(1.0f / box.rigid->getInvMass(), 12.0f) << "the model's mass";
    EXPECT_NEAR(drivenOf(scene, 1).origin.z, 20.0f, 1e-4f) << "the origin is the centre of mass";
    EXPECT_EQ(Access::impl(scene).bullet_.world->getNumConstraints(), 2);

    // Only the position changes: a teleport, the same body and constraint,
    // the rotation kept.
    constexpr int kMark = 4242; // a rebuilt constraint would be a fresh one without it
    drivenOf(scene, 1).constraint->setUserConstraintId(kMark);
    const BodyId id = drivenOf(scene, 1).body;
    const btQuaternion rotation = Access::impl(scene).bodies_.pose(id).rotation;
    boxed.offset = {0, 0, 30};
    scene.syncJoints3Bodies({{7, &bare}, {8, &boxed}});
    EXPECT_EQ(drivenOf(scene, 1).body, id);
    EXPECT_EQ(drivenOf(scene, 1).constraint->getUserConstraintId(), kMark);
    EXPECT_NEAR(Access::impl(scene).bodies_.centreOfMass(id).z() * 280.0f, 50.0f, 1e-3f);
    EXPECT_EQ(Access::impl(scene).bodies_.pose(id).rotation, rotation);

    // A new requested mass rebuilds; a vanished key goes.
    boxed.mass = 30.0f;
    scene.syncJoints3Bodies({{8, &boxed}});
    ASSERT_EQ(Access::impl(scene).joints3Bodies_.size(), 1u);
    EXPECT_FLOAT_EQ(1.0f / bodyOf(scene, 0).rigid->getInvMass(), 30.0f);
    EXPECT_EQ(Access::impl(scene).bullet_.world->getNumConstraints(), 1);
}

TEST(DrivenBodies, MotorsLimitsAndReadBack) {
    Scene scene;
    DrivenBodyTarget t;
    t.motorOn = {true, false, false};
    t.motorSpeed = {2.0f, 0, 0};         // 2 game units per 1/30 s
    t.limited = {false, false, true};
    t.lower = {0, 0, 50};
    t.upper = {0, 0, -20};          // z between -20 and 50
    for (int i = 0; i < 60; ++i) {
        scene.syncJoints3Bodies({{1, &t}});
        scene.step(kDt);
    }
    EXPECT_NEAR(t.velocity.x, 2.0f, 1e-3f) << "the motor holds its speed";
    EXPECT_NEAR(t.offset.x, 2.0f * 30.0f * (60 - 1) * kDt, 2.0f);
    // Gravity pulls it onto the lower limit. Bullet's limit stops a body
    // that would pass it within the step, and gravity's gain of one step is
    // in the velocity the limit sees: the body rests at most g dt² above it.
    const float g = -Access::impl(scene).bullet_.world->getGravity().z();
    EXPECT_GE(t.offset.z, -20.0f - 0.01f);
    EXPECT_LE(t.offset.z, -20.0f + g * kDt * kDt * 280.0f);
    EXPECT_NEAR(t.velocity.z, 0.0f, 0.05f);
    EXPECT_EQ(drivenOf(scene).target, nullptr) << "the read-back drops the target";
    EXPECT_EQ(drivenOf(scene).lastPosition, t.offset);

    // A force limit too small for the body's weight cannot hold it.
    DrivenBodyTarget weak;
    weak.motorOn = {false, false, true};
    weak.motorForce = {0, 0, 1.0f};
    Scene other;
    for (int i = 0; i < 30; ++i) {
        other.syncJoints3Bodies({{1, &weak}});
        other.step(kDt);
    }
    EXPECT_LT(weak.velocity.z, -1.0f);
}

TEST(DrivenBodies, SteeringReleasesTheHorizontalAxes) {
    Scene scene;
    DrivenBodyTarget t;
    t.motorOn = {true, true, true};
    t.motorSpeed = {5, 5, 0};
    t.extra = 3.0f;
    t.steerVelocity = {1.0f, 0.0f};
    t.steerGain = 0.5f;
    scene.syncJoints3Bodies({{1, &t}});
    btGeneric6DofSpring2Constraint& c = *drivenOf(scene).constraint;
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_FALSE(c.getTranslationalLimitMotor()->m_enableMotor[axis]) << "released axis " << axis;
    }
    EXPECT_TRUE(c.getTranslationalLimitMotor()->m_enableMotor[2]);
    EXPECT_EQ(bodyOf(scene).rigid->getFriction(), 0.0f);
    // Half the error towards (1, 0) per 1/30 s at once.
    EXPECT_NEAR(bodyOf(scene).rigid->getLinearVelocity().x() * 280.0f / 30.0f, 0.5f, 1e-5f);
    scene.step(kDt);
    EXPECT_FALSE(t.steering);
    EXPECT_EQ(t.steerVelocity, glm::vec2(0.0f));
    EXPECT_EQ(t.steerGain, 1.0f);

    // The next step without steering: friction back, the motors on again
    // and driving the body at their speed.
    scene.syncJoints3Bodies({{1, &t}});
    scene.step(kDt);
    EXPECT_EQ(bodyOf(scene).rigid->getFriction(), 0.2f);
    EXPECT_TRUE(c.getTranslationalLimitMotor()->m_enableMotor[0]);
    EXPECT_NEAR(t.velocity.x, 5.0f, 1e-3f);
    EXPECT_NEAR(t.velocity.y, 5.0f, 1e-3f);

    // maxSteer caps the change: at most maxSteer / mass per step.
    DrivenBodyTarget capped;
    capped.steering = true;
    capped.steerVelocity = {100.0f, 0.0f};
    capped.maxSteer = 666.0f * 3.0f;
    Scene other;
    other.syncJoints3Bodies({{1, &capped}});
    EXPECT_NEAR(bodyOf(other).rigid->getLinearVelocity().x() * 280.0f / 30.0f, 3.0f, 1e-4f);
}

} // namespace
} // namespace qz::physics

namespace qz::physics {
namespace {

TEST(DrivenBodies, FallsOntoTheUnitFloorAndRestsThere) {
    // A free 100-unit cube standing 280 units above a two-triangle floor
    // drops one metre and stays on it.
    collision::CollisionMesh floor = testkit::meshOf({{glm::vec3(-3000, -3000, 0), glm::vec3(3000, -3000, 0), glm::vec3(3000, 3000, 0)},
                                                      {glm::vec3(-3000, -3000, 0), glm::vec3(3000, 3000, 0), glm::vec3(-3000, 3000, 0)}});
    Scene scene;
    const ObjectPhysics model = testkit::boxModel({100, 100, 100}, 30, {0, 0, 50});
    DrivenBodyTarget block;
    block.model = &model;
    block.placement = glm::translate(glm::mat4(1.0f), glm::vec3(600, 0, 280));
    const UnitMeshRequest units[] = {{"floor", &floor, {0, 0, 0}}};
    for (int i = 0; i < 120; ++i) {
        scene.syncJoints3Bodies({{1, &block}});
        scene.setUnitMeshes(units);
        scene.step(kDt);
    }
    EXPECT_NEAR(block.offset.z, -280.0f, 2.0f);
    EXPECT_NEAR(block.offset.x, 0.0f, 1.0f);

    // Steered while it rests there, it slides: the contacts it already has
    // with the floor lose their friction with the body's, and get it back
    // once the steering stops.
    // A gentle push (as the player's): a change per step smaller than the
    // floor's friction would take away.
    for (int i = 0; i < 120; ++i) {
        block.steerVelocity = {23.7f, 0.0f};
        block.steerGain = 1.0f / 36.0f;
        block.maxSteer = 2.5f;
        scene.syncJoints3Bodies({{1, &block}});
        scene.setUnitMeshes(units);
        scene.step(kDt);
    }
    EXPECT_GT(block.offset.x, 100.0f);
    const float slid = block.offset.x;
    for (int i = 0; i < 120; ++i) {
        scene.syncJoints3Bodies({{1, &block}});
        scene.setUnitMeshes(units);
        scene.step(kDt);
    }
    EXPECT_LT(std::fabs(block.velocity.x), 0.01f);
    EXPECT_LT(block.offset.x - slid, 150.0f);
}

} // namespace
} // namespace qz::physics
