// Hinge-driven bodies and their joints, the parts of jointed objects with
// their limits, motors and drives, and the links between joints.
#include "physics/Scene.h"
#include "physics/engine/JointHandle.h"
#include "physics/engine/LinkConstraint.h"

#include "support/physics/PhysicsScene.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btSliderConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace qz::physics {
namespace {

using Access = SceneTestAccess;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.1415927f;
/// A mark the tests put on a constraint to tell it from one built after it.
constexpr int kMark = 4242;

/// Mass 2 with the inertia of a solid ball of radius 20 units about its centre.
MassProperties ball() {
    MassProperties m;
    m.mass = 2.0f;
    m.centreOfMass = {0, 0, 0};
    m.inertia = glm::mat3(0.4f * 2.0f * 400.0f);
    return m;
}

/// A pendulum: a hinge body with its model origin at (0, 0, 500), its
/// centre of mass 140 units below, hinged at the model origin about +Y,
/// its limits open.
struct HingeFixture {
    Scene scene;
    int joint = 0;

    explicit HingeFixture(const MassProperties& mass = ball(), glm::vec3 centre = {0, 0, -140}) {
        MassProperties m = mass;
        m.centreOfMass = centre;
        const int body = scene.addHingeBody(m, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 500)));
        joint = scene.addHingeJoint(body, glm::vec3(0), glm::vec3(0, 2, 0));
        HingeJointDesc& desc = scene.hingeJoints()[size_t(joint)];
        desc.limitMin = -kPi;
        desc.limitMax = kPi;
    }

    JointHandle& handle() { return *Access::impl(scene).hingeJointHandles_[size_t(joint)]; }
    glm::vec3 worldPivot() const {
        const HingeJointDesc& desc = scene.hingeJoints()[size_t(joint)];
        return glm::vec3(partMatrix(scene.hingeBodies()[size_t(desc.part)]) * glm::vec4(desc.localPivot, 1.0f));
    }
};

std::string outOfRangeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "no error";
}

TEST(HingeBodies, MassAndMotion) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    MassProperties none;
    const int still = scene.addHingeBody(none, glm::mat4(1.0f));
    MassProperties m = ball();
    m.inertia = glm::mat3(glm::vec3(78400, 0, 0), glm::vec3(0, 2 * 78400, 0), glm::vec3(0, 0, 3 * 78400));
    const int moving = scene.addHingeBody(m, glm::translate(glm::mat4(1.0f), glm::vec3(28, 0, 0)));

    const Body* s = impl.bodies_.find(impl.hingeBodyIds_[size_t(still)]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->motion, MotionType::Static);
    EXPECT_EQ(s->layer, kLayerNone);
    EXPECT_EQ(scene.hingeBodies()[size_t(still)].invMass, 0.0f);
    EXPECT_EQ(scene.hingeBodies()[size_t(still)].invInertia, glm::mat3(0.0f));

    const Body* d = impl.bodies_.find(impl.hingeBodyIds_[size_t(moving)]);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->motion, MotionType::Dynamic);
    EXPECT_FLOAT_EQ(d->rigid->getInvMass(), 0.5f);
    const btVector3 inv = d->rigid->getInvInertiaDiagLocal();
    EXPECT_NEAR(inv.x(), 1.0f, 1e-5f);
    EXPECT_NEAR(inv.y(), 0.5f, 1e-5f);
    EXPECT_NEAR(inv.z(), 1.0f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(scene.hingeBodies()[size_t(moving)].position.x, 28.0f);
    EXPECT_FLOAT_EQ(d->rigid->getCenterOfMassPosition().x(), 0.1f);
}

TEST(HingeJoints, SavedOffsetKeepsTheValueAtRestZero) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    const int body = scene.addHingeBody(ball(), glm::mat4(1.0f));
    impl.savedJointOffsets_["h0"] = 0.7f;
    const int joint = scene.addHingeJoint(body, glm::vec3(0, 0, 56), glm::vec3(1, 0, 0));
    const JointHandle& handle = *impl.hingeJointHandles_[size_t(joint)];
    EXPECT_EQ(handle.offset, 0.7f);
    EXPECT_NEAR(handle.measure(), -0.7f, 1e-6f);
    EXPECT_NEAR(scene.jointValue(joint), 0.0f, 1e-6f);
    EXPECT_TRUE(impl.savedJointOffsets_.empty());
    // The body was put back where it was after the constraint was made.
    EXPECT_NEAR(impl.bodies_.pose(handle.body).position.length(), 0.0f, 1e-7f);
}

TEST(HingeJoints, SetJointValueTurnsAboutThePivot) {
    for (const float value : {1.0f, -2.5f, 0.3f}) {
        HingeFixture f;
        const glm::vec3 pivot = f.worldPivot();
        f.scene.setJointValue(f.joint, value);
        EXPECT_NEAR(f.scene.jointValue(f.joint), value, 1e-5f);
        const glm::vec3 after = f.worldPivot();
        EXPECT_NEAR(glm::distance(after, pivot), 0.0f, 1e-3f);
        // A positive value is a positive turn about the world axis (+Y):
        // the centre, 140 units below the pivot, swings towards -X.
        const HingeBodyState& body = f.scene.hingeBodies()[0];
        EXPECT_NEAR(body.position.x, -140.0f * std::sin(value), 1e-2f);
        EXPECT_NEAR(body.position.z, 500.0f - 140.0f * std::cos(value), 1e-2f);
        EXPECT_EQ(body.linearVelocity, glm::vec3(0.0f));
    }
}

TEST(HingeJoints, IndicesOutOfRangeThrowTheRangeCheckText) {
    Scene scene;
    for (int i = 0; i < 5; ++i) scene.addHingeJoint(scene.addHingeBody(ball(), glm::mat4(1.0f)), {0, 0, 0}, {0, 0, 1});
    const std::string text = "vector::_M_range_check: __n (which is 5) >= this->size() (which is 5)";
    EXPECT_EQ(outOfRangeOf([&] { scene.jointValue(5); }), text);
    EXPECT_EQ(outOfRangeOf([&] { scene.setJointValue(5, 1.0f); }), text);
    EXPECT_EQ(outOfRangeOf([&] { scene.addHingeJoint(5, {0, 0, 0}, {0, 0, 1}); }), text);
    EXPECT_EQ(scene.hingeJoints().size(), 5u);
}

TEST(HingeJoints, LimitsMoveTheOffsetWhenTheRangeDoesNotFit) {
    struct Case {
        float lo, hi;
        float offset;        // after the step
        float low, high;     // the constraint's limits about the offset
        bool on;
        bool rebuilt;
        bool holdsZero; // the body's value 0 lies within the limits
    };
    const Case cases[] = {
        {0.0f, 1.4162635f, 0.0f, 0.0f, 1.4162635f, true, false, true},
        {-kPi, kPi, 0.0f, -kPi, kPi, false, false, true},
        {-3.5f, 0.5f, -1.5f, -2.0f, 2.0f, true, true, true}, // more than pi below the offset
        {0.5f, -3.5f, -1.5f, -2.0f, 2.0f, true, true, true}, // the smaller is the lower
        {1.0f, 2.0f, 1.5f, -0.5f, 0.5f, true, true, false},  // the offset outside the range
        {-1.0f, -1.0f, -1.0f, 0.0f, 0.0f, true, true, false},
    };
    for (const Case& c : cases) {
        HingeFixture f;
        HingeJointDesc& desc = f.scene.hingeJoints()[0];
        desc.limitMin = c.lo;
        desc.limitMax = c.hi;
        // A mark on the constraint built so far: a rebuilt one is a fresh
        // object without it, wherever it was allocated.
        f.handle().constraint->setUserConstraintId(kMark);
        f.scene.step(kDt);
        JointHandle& handle = f.handle();
        EXPECT_FLOAT_EQ(handle.offset, c.offset) << c.lo << " " << c.hi;
        EXPECT_FLOAT_EQ(handle.limitLow, c.low) << c.lo << " " << c.hi;
        EXPECT_FLOAT_EQ(handle.limitHigh, c.high) << c.lo << " " << c.hi;
        EXPECT_EQ(handle.limitsOn, c.on) << c.lo << " " << c.hi;
        EXPECT_EQ(handle.constraint->getUserConstraintId() != kMark, c.rebuilt);
        const auto* hinge = static_cast<const btHingeConstraint*>(handle.constraint.get());
        if (c.on) {
            EXPECT_FLOAT_EQ(hinge->getLowerLimit(), c.low);
            EXPECT_FLOAT_EQ(hinge->getUpperLimit(), c.high);
        }
        // Rebuilding keeps the joint value continuous: the body has hardly
        // moved in one step, so the value is still about 0.
        if (c.holdsZero) {
            EXPECT_NEAR(f.scene.jointValue(0), 0.0f, 0.02f) << c.lo << " " << c.hi;
        }
        EXPECT_EQ(f.scene.jointValue(0), handle.measure() + handle.offset);
    }
}

TEST(HingeJoints, MotorDrivesToItsTargetAtItsSpeed) {
    for (const float target : {0.5f, -0.5f}) {
        HingeFixture f;
        HingeJointDesc& desc = f.scene.hingeJoints()[0];
        desc.motorEnabled = true;
        desc.motorMaxTorque = 1e11f;
        desc.motorMaxSpeed = 1.0f;
        desc.motorTarget = target;
        for (int i = 0; i < 15; ++i) f.scene.step(kDt);
        // A quarter of a second at the speed limit.
        EXPECT_NEAR(f.scene.jointValue(0), target * 0.5f, 0.02f);
        EXPECT_NEAR(std::fabs(f.scene.hingeBodies()[0].angularVelocity.y), 1.0f, 0.02f);
        for (int i = 0; i < 60; ++i) f.scene.step(kDt);
        EXPECT_NEAR(f.scene.jointValue(0), target, 0.01f);
        // Without torque the motor is off.
        desc.motorMaxTorque = 0.0f;
        f.scene.step(kDt);
        EXPECT_FALSE(f.handle().motorOn);
    }
}

TEST(HingeJoints, PendulumSwingsWithItsPeriod) {
    // A ball on a weightless arm of 140 units (0.5 m) swinging about +Y from
    // 0.1 rad. Small-angle period from the pivot's moment of inertia, with the
    // angular damping of hinge bodies (0.5 per second) taken into account.
    HingeFixture f;
    f.scene.setJointValue(0, 0.1f);
    const float g = -Access::impl(f.scene).bullet_.world->getGravity().z();
    const double m = 2.0, d = 0.5, iCentre = 0.4 * 2.0 * 400.0 / 78400.0;
    const double omega0 = std::sqrt(m * g * d / (iCentre + m * d * d));
    const double omega = std::sqrt(omega0 * omega0 - 0.25 * 0.25);
    const double period = 2.0 * M_PI / omega;

    std::vector<double> crossings;
    float last = f.scene.jointValue(0);
    for (int i = 1; i <= 240 && crossings.size() < 5; ++i) {
        f.scene.step(kDt);
        const float now = f.scene.jointValue(0);
        if ((last > 0) != (now > 0)) crossings.push_back((i - 1 + last / (last - now)) * kDt);
        last = now;
    }
    ASSERT_EQ(crossings.size(), 5u);
    EXPECT_NEAR((crossings[4] - crossings[0]) / 2.0, period, 0.01 * period);
}

TEST(HingeJoints, ClearObjectsRemovesEveryHingeBodyAndJoint) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    const int body = scene.addHingeBody(ball(), glm::mat4(1.0f));
    scene.addHingeJoint(body, {0, 0, 0}, {0, 0, 1});
    const BodyId probe = Access::addProbe(scene, {.name = "l1", .position = {0, 0, 1000}});
    scene.clearObjects();
    EXPECT_TRUE(scene.hingeBodies().empty());
    EXPECT_TRUE(scene.hingeJoints().empty());
    EXPECT_EQ(impl.bullet_.world->getNumConstraints(), 0);
    EXPECT_NE(impl.bodies_.find(probe), nullptr);
    scene.step(kDt);
    EXPECT_EQ(scene.addHingeBody(ball(), glm::mat4(1.0f)), 0);
    EXPECT_EQ(impl.hingeBodyIds_[0].index(), 0u) << "the freed index is used again";
}

// --- Parts of jointed objects ---------------------------------------------

MultibodyPartRequest hingePart(glm::vec3 pivot = {0, 0, 500}) {
    MultibodyPartRequest r;
    r.hinge = true;
    r.mass = 10.0f;
    r.inertia = 10.0f * 140.0f * 140.0f;
    r.axis = {0, 0, 1};
    r.lever = {140, 0, 0};
    r.pivot = pivot;
    return r;
}

MultibodyPartRequest sliderPart(glm::vec3 pivot = {0, 0, 500}) {
    MultibodyPartRequest r;
    r.hinge = false;
    r.mass = 10.0f;
    r.axis = {1, 0, 0};
    r.pivot = pivot;
    return r;
}

using PartList = std::vector<std::pair<uint64_t, MultibodyPartRequest*>>;

MultibodyPart* partOf(Scene& scene, uint64_t key) {
    for (MultibodyPart& p : Access::impl(scene).multibodyParts_)
        if (p.key == key) return &p;
    return nullptr;
}

TEST(Multibodies, SyncKeepsRebuildsAndDestroysByDescription) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    MultibodyPartRequest a = hingePart(), b = hingePart({0, 300, 500}), c = sliderPart();
    const std::vector<MultibodyLinkRequest> links = {{1, 2, 1.0f}, {2, 3, 5.0f}};
    scene.syncMultibodies({{1, &a}, {2, &b}, {3, &c}}, links);
    ASSERT_EQ(impl.links_.size(), 2u);
    const BodyId part1 = partOf(scene, 1)->body;
    // Marks that a rebuilt body or link does not carry.
    for (uint64_t key = 1; key <= 3; ++key) impl.bodies_.setUserData(partOf(scene, key)->body, 70 + key);
    scene.step(kDt);
    impl.links_[0].link->setTotalLambda(5.0f);
    impl.links_[1].link->setTotalLambda(6.0f);

    // The same lists again: nothing built, the same links added again.
    scene.syncMultibodies({{1, &a}, {2, &b}, {3, &c}}, links);
    for (uint64_t key = 1; key <= 3; ++key) EXPECT_EQ(impl.bodies_.find(partOf(scene, key)->body)->userData, 70 + key);
    EXPECT_EQ(impl.links_[0].link->totalLambda(), 5.0f);
    EXPECT_EQ(impl.links_[1].link->totalLambda(), 6.0f);
    EXPECT_EQ(impl.bullet_.world->getNumConstraints(), 3 + 2);

    // A new value teleports the kept body; a new mass rebuilds part 2, its
    // joint and both links that touch it.
    scene.step(kDt);
    impl.links_[0].link->setTotalLambda(5.0f);
    impl.links_[1].link->setTotalLambda(6.0f);
    a.amount = 1.0f;
    b.mass = 20.0f;
    scene.syncMultibodies({{1, &a}, {2, &b}, {3, &c}}, links);
    const MultibodyPart& p1 = *partOf(scene, 1);
    EXPECT_EQ(impl.bodies_.find(p1.body)->userData, 71u);
    const btVector3 centre = impl.bodies_.centreOfMass(p1.body) * kUnitsPerMetre;
    EXPECT_NEAR(centre.x(), 140.0f * std::cos(1.0f), 1e-3f);
    EXPECT_NEAR(centre.y(), 140.0f * std::sin(1.0f), 1e-3f);
    EXPECT_NEAR(p1.joint->value(), 1.0f, 1e-5f);
    EXPECT_EQ(impl.bodies_.find(partOf(scene, 2)->body)->userData, 0u);
    EXPECT_FLOAT_EQ(impl.bodies_.find(partOf(scene, 2)->body)->rigid->getInvMass(), 1.0f / 20.0f);
    EXPECT_EQ(impl.bodies_.find(partOf(scene, 3)->body)->userData, 73u);
    EXPECT_EQ(impl.links_[0].link->totalLambda(), 0.0f);
    EXPECT_EQ(impl.links_[1].link->totalLambda(), 0.0f);
    EXPECT_EQ(impl.bullet_.world->getNumConstraints(), 3 + 2);

    // Part 1 vanishes: its body goes, and with it the link that names it.
    scene.syncMultibodies({{2, &b}, {3, &c}}, links);
    EXPECT_EQ(impl.multibodyParts_.size(), 2u);
    EXPECT_EQ(impl.bodies_.find(part1), nullptr);
    ASSERT_EQ(impl.links_.size(), 1u);
    EXPECT_EQ(impl.links_[0].key1, 2u);
    EXPECT_EQ(impl.bullet_.world->getNumConstraints(), 2 + 1);
    EXPECT_EQ(impl.bodies_.find(partOf(scene, 3)->body)->userData, 73u);
}

TEST(Multibodies, LinksThatCannotBeAreSkipped) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    MultibodyPartRequest hinge = hingePart(), slider = sliderPart();
    scene.syncMultibodies({{1, &hinge}, {2, &slider}},
                          {{1, 2, 0.0f}, {1, 1, 2.0f}, {1, 9, 2.0f}, {9, 2, 2.0f}, {1, 2, 10.0f}});
    ASSERT_EQ(impl.links_.size(), 1u);
    EXPECT_EQ(impl.links_[0].ratio, 10.0f);
    EXPECT_FLOAT_EQ(impl.links_[0].link->ratio(), 10.0f / 280.0f);

    scene.syncMultibodies({{1, &hinge}, {2, &slider}}, {{2, 1, 3.0f}});
    ASSERT_EQ(impl.links_.size(), 1u);
    EXPECT_FLOAT_EQ(impl.links_[0].link->ratio(), 3.0f * 280.0f) << "a driving slider counts in metres";
}

TEST(Multibodies, MasslessPartsFloatWithUnitMass) {
    struct Case {
        bool hinge;
        float inertia;
        glm::vec3 lever;
        float expectedInertia; // kg·m² on every axis
    };
    const Case cases[] = {
        {false, 5.0f * 78400.0f, {0, 0, 0}, 1.0f},   // a slider ignores the axis inertia
        {true, 2.0f * 78400.0f, {0, 0, 0}, 2.0f},
        {true, 0.0f, {0, 0, 0}, 1.0f},
        {true, 2.0f * 78400.0f, {140, 0, 0}, 2.0f},  // no parallel-axis term without mass
    };
    for (const Case& c : cases) {
        Scene scene;
        MultibodyPartRequest r = c.hinge ? hingePart() : sliderPart();
        r.mass = 0.0f;
        r.inertia = c.inertia;
        r.lever = c.lever;
        scene.syncMultibodies({{4, &r}}, {});
        const Body* body = Access::impl(scene).bodies_.find(partOf(scene, 4)->body);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->rigid->getInvMass(), 1.0f);
        EXPECT_EQ(body->rigid->getGravity(), btVector3(0, 0, 0));
        EXPECT_EQ(body->layer, kLayerNone);
        const btVector3 inv = body->rigid->getInvInertiaDiagLocal();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(inv[k], 1.0f / c.expectedInertia, 1e-6f) << c.hinge << " " << c.inertia;
    }
    // With mass, the parallel-axis rule takes the arm off the axis inertia.
    Scene scene;
    MultibodyPartRequest r = hingePart();
    r.inertia = 10.0f * 140.0f * 140.0f + 3.0f * 78400.0f;
    scene.syncMultibodies({{4, &r}}, {});
    const Body* body = Access::impl(scene).bodies_.find(partOf(scene, 4)->body);
    EXPECT_NEAR(body->rigid->getInvInertiaDiagLocal().z(), 1.0f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(body->rigid->getInvMass(), 0.1f);
}

TEST(Multibodies, SliderLimitsAreSortedAndConverted) {
    Scene scene;
    MultibodyPartRequest r = sliderPart();
    r.limited = true;
    r.lower = 100.0f;
    r.upper = 0.0f;
    scene.syncMultibodies({{1, &r}}, {});
    scene.step(kDt);
    const JointHandle& joint = *partOf(scene, 1)->joint;
    EXPECT_EQ(joint.offset, 0.0f);
    EXPECT_FLOAT_EQ(joint.limitLow, 0.0f);
    EXPECT_FLOAT_EQ(joint.limitHigh, 100.0f / 280.0f);
    EXPECT_TRUE(joint.limitsOn);
    auto* slider = static_cast<btSliderConstraint*>(joint.constraint.get());
    EXPECT_FLOAT_EQ(slider->getUpperLinLimit(), 0.357142857f);

    // Without limits the slider is free and the constraint stays.
    joint.constraint->setUserConstraintId(kMark);
    r.limited = false;
    scene.syncMultibodies({{1, &r}}, {});
    scene.step(kDt);
    EXPECT_FALSE(joint.limitsOn);
    EXPECT_EQ(joint.limitLow, -FLT_MAX);
    EXPECT_EQ(joint.constraint->getUserConstraintId(), kMark);
}

TEST(Multibodies, DrivesMotorsAndTheLinkedPart) {
    Scene scene;
    MultibodyPartRequest driver = hingePart(), driven = hingePart({0, 400, 500});
    driver.push = 2.0f;
    driven.motorOn = true;
    driven.motorSpeed = 1.0f;
    driven.motorForce = 3.0f;
    scene.syncMultibodies({{1, &driver}, {2, &driven}}, {{1, 2, 1.0f}});
    scene.step(kDt);
    const JointHandle& first = *partOf(scene, 1)->joint;
    const JointHandle& second = *partOf(scene, 2)->joint;
    EXPECT_TRUE(first.motorOn);
    EXPECT_FLOAT_EQ(first.motorTarget, 60.0f);
    EXPECT_EQ(first.motorLimit, FLT_MAX) << "a drive without force limit is unlimited";
    EXPECT_FALSE(second.motorOn) << "a part driven through a link has its own motor off";
    // The read-back clears the drive and drops the request.
    EXPECT_EQ(driver.push, 0.0f);
    EXPECT_EQ(partOf(scene, 1)->request, nullptr);

    // Next step the driver is not driven: the linked part's motor runs, its
    // torque limit converted from the game's units.
    scene.syncMultibodies({{1, &driver}, {2, &driven}}, {{1, 2, 1.0f}});
    scene.step(kDt);
    EXPECT_FALSE(first.motorOn);
    EXPECT_TRUE(second.motorOn);
    EXPECT_FLOAT_EQ(second.motorTarget, 30.0f);
    EXPECT_FLOAT_EQ(second.motorLimit, 3.0f * 1800.0f / 78400.0f);

    // pushOn drives at speed 0; a NaN drive speed counts as a drive.
    driven.pushOn = true;
    driven.pushForce = 1.0f;
    driver.push = std::numeric_limits<float>::quiet_NaN();
    scene.syncMultibodies({{1, &driver}, {2, &driven}}, {{1, 2, 1.0f}});
    scene.step(kDt);
    EXPECT_TRUE(second.motorOn);
    EXPECT_EQ(second.motorTarget, 0.0f);
    EXPECT_TRUE(first.motorOn);
    // A speed that is not a number holds the joint instead of spreading NaN
    // through the simulation.
    const Scene::Impl& impl = Access::impl(scene);
    EXPECT_TRUE(std::isfinite(impl.bodies_.angularVelocity(partOf(scene, 1)->body).z()));
    EXPECT_TRUE(std::isfinite(driver.amount));
}

TEST(Multibodies, AStepWithoutNewRequestsLeavesThePartsAlone) {
    // The read-back drops every request; a step before the next
    // synchronisation must neither read nor write them.
    Scene scene;
    MultibodyPartRequest r = sliderPart();
    r.motorOn = true;
    r.motorSpeed = 1.0f;
    scene.syncMultibodies({{1, &r}}, {});
    scene.step(kDt);
    const float value = r.amount;
    EXPECT_GT(value, 0.0f);
    r.amount = -77.0f;
    scene.step(kDt);
    scene.step(kDt);
    EXPECT_EQ(r.amount, -77.0f);
    EXPECT_NE(partOf(scene, 1)->body, BodyId{});
}

TEST(Multibodies, ReadBackKeepsTheHingeValueContinuous) {
    Scene scene;
    MultibodyPartRequest r = hingePart();
    r.mass = 0.0f; // weightless: nothing but the drive moves it
    r.amount = 3.0f;
    scene.syncMultibodies({{1, &r}}, {});
    float previous = r.amount;
    for (int i = 0; i < 40; ++i) {
        r.push = 1.0f / 30.0f * 3.0f; // 3 rad/s
        r.pushForce = 0.0f;
        scene.syncMultibodies({{1, &r}}, {});
        scene.step(kDt);
        EXPECT_NEAR(r.amount - previous, 0.05f, 1e-3f) << "step " << i << " value " << r.amount;
        EXPECT_NEAR(r.velocity, 0.1f, 1e-3f);
        previous = r.amount;
    }
    EXPECT_GT(r.amount, kPi + 1.0f) << "the value passes pi without wrapping";
}

TEST(Multibodies, LinkedJointsTrackTheirRatio) {
    struct Case {
        bool secondIsHinge;
        float ratio;
    };
    for (const Case c : {Case{true, 1.0f}, Case{true, -2.0f}, Case{false, 10.0f}}) {
        Scene scene;
        MultibodyPartRequest driver = hingePart(), follower = c.secondIsHinge ? hingePart({0, 400, 500}) : sliderPart({0, 400, 500});
        driver.mass = follower.mass = 0.0f;
        for (int i = 0; i < 30; ++i) {
            driver.push = 0.5f / 30.0f * 2.0f; // 1 rad/s for half a second
            scene.syncMultibodies({{1, &driver}, {2, &follower}}, {{1, 2, c.ratio}});
            scene.step(kDt);
        }
        EXPECT_NEAR(driver.amount, 0.5f, 0.02f);
        EXPECT_NEAR(follower.amount, driver.amount * c.ratio, 0.01f * std::fabs(c.ratio)) << c.ratio;
    }
}

// --- The link constraint on its own ---------------------------------------

/// Two free bodies of mass 2 with unit inverse inertia 0.5, and two joint
/// handles without constraints whose values are their offsets.
struct LinkFixture {
    btSphereShape shape{0.1f};
    btRigidBody body1{btRigidBody::btRigidBodyConstructionInfo(2.0f, nullptr, &shape, btVector3(2, 2, 2))};
    btRigidBody body2{btRigidBody::btRigidBodyConstructionInfo(2.0f, nullptr, &shape, btVector3(2, 2, 2))};
    JointHandle joint1, joint2;

    LinkFixture() {
        body1.updateInertiaTensor();
        body2.updateInertiaTensor();
    }
    LinkConstraint link(bool rotational2, float ratio) {
        joint2.isHinge = rotational2;
        return LinkConstraint(body1, body2, &joint1, true, btVector3(0, 0, 1), &joint2, rotational2, btVector3(0, 0, 1),
                              ratio);
    }
};

TEST(LinkConstraint, PositionErrorWrapsOnlyForAHingeSecond) {
    struct Case {
        float value1, value2, ratio;
        bool hinge2;
        float error;
    };
    const Case cases[] = {
        {3.0f * kPi / 2.0f, 0.0f, 1.0f, true, -kPi / 2.0f},
        {kPi, 0.0f, 1.0f, true, -kPi},
        {-kPi, 0.0f, 1.0f, true, -kPi},
        {0.5f, 0.25f, -2.0f, true, -1.25f},
        {3.0f * kPi / 2.0f, 0.0f, 1.0f, false, 3.0f * kPi / 2.0f},
        {2.0f, 0.5f, 10.0f / 280.0f, false, 2.0f * 10.0f / 280.0f - 0.5f},
    };
    for (const Case& c : cases) {
        LinkFixture f;
        f.joint1.offset = c.value1;
        f.joint2.offset = c.value2;
        const LinkConstraint link = f.link(c.hinge2, c.ratio);
        EXPECT_NEAR(link.positionError(), c.error, 2e-6f) << c.value1 << " " << c.value2 << " " << c.hinge2;
    }
}

TEST(LinkConstraint, WarmStartScalesAndAppliesTheAccumulatedImpulse) {
    LinkFixture f;
    LinkConstraint link = f.link(true, 2.0f);
    link.setTotalLambda(4.0f);
    link.warmStart(0.5f);
    EXPECT_EQ(link.totalLambda(), 2.0f);
    // Body 1 gets ratio · L · I⁻¹ axis, body 2 −L · I⁻¹ axis.
    EXPECT_FLOAT_EQ(f.body1.getAngularVelocity().z(), 2.0f * 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(f.body2.getAngularVelocity().z(), -2.0f * 0.5f);
    // K = ratio² · 0.5 + 0.5.
    EXPECT_FLOAT_EQ(link.effectiveMass(), 1.0f / 2.5f);

    LinkFixture g;
    LinkConstraint idle = g.link(true, 2.0f);
    idle.warmStart(0.5f);
    EXPECT_EQ(g.body1.getAngularVelocity(), btVector3(0, 0, 0));
    EXPECT_EQ(g.body2.getAngularVelocity(), btVector3(0, 0, 0));
}

TEST(LinkConstraint, BodiesThatCannotMoveGetNoRow) {
    LinkFixture f;
    f.body1.setAngularFactor(0.0f);
    f.body2.setAngularFactor(0.0f);
    f.body1.updateInertiaTensor();
    f.body2.updateInertiaTensor();
    LinkConstraint link = f.link(true, 1.0f);
    f.joint1.offset = 1.0f;
    btTypedConstraint::btConstraintInfo1 info{};
    link.getInfo1(&info);
    EXPECT_EQ(info.m_numConstraintRows, 0);
    EXPECT_EQ(link.effectiveMass(), 0.0f);
    link.setTotalLambda(3.0f);
    link.warmStart(0.5f);
    EXPECT_EQ(link.totalLambda(), 1.5f) << "the warm start still scales";
    EXPECT_EQ(f.body2.getAngularVelocity(), btVector3(0, 0, 0));
}

TEST(LinkConstraint, SavedStateIsTheEnabledByteAndTheImpulse) {
    LinkFixture f;
    LinkConstraint link = f.link(true, 1.0f);
    link.setTotalLambda(-1.5f);
    const std::array<uint8_t, 5> bytes = link.saveState();
    const uint32_t bits = std::bit_cast<uint32_t>(-1.5f);
    EXPECT_EQ(bytes, (std::array<uint8_t, 5>{1, uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)}));

    LinkConstraint other = f.link(true, 1.0f);
    other.setEnabled(false);
    EXPECT_EQ(other.saveState()[0], 0);
    other.restoreState(bytes);
    EXPECT_TRUE(other.isEnabled());
    EXPECT_EQ(other.totalLambda(), -1.5f);
}

} // namespace
} // namespace qz::physics
