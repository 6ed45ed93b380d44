// Ragdolls: bodies and joints from a description, placed in the caller's
// pose, left alone afterwards, and asleep once they have come to rest.
#include "collision/CollisionMesh.h"
#include "physics/Ragdolls.h"
#include "physics/Scene.h"
#include "physics/model/Ragdoll.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

namespace qz::physics {
namespace {

using Access = SceneTestAccess;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

/// A chain of three bones up the Z axis over skeleton joints 0..3, 40 units
/// apart, standing at `base`.
struct Doll {
    RagdollDesc desc;
    std::vector<glm::vec3> joints;
    std::vector<glm::mat4> matrices;

    explicit Doll(glm::vec3 base = {0, 0, 100}) {
        desc.totalMass = 50.0f;
        desc.bones.resize(3);
        for (int i = 0; i < 3; ++i) {
            RagdollBone& b = desc.bones[size_t(i)];
            b.startBone = i;
            b.endBone = i + 1;
            b.parent = i - 1;
            b.massPercent = 30.0f;
            b.radius = 8.0f;
            b.jointKind = i == 2 ? 3 : 1;
            b.limits = {-20, 40, 0, 0, -30};
        }
        for (int i = 0; i < 4; ++i) joints.push_back(base + glm::vec3(0, 0, 40.0f * float(i)));
        for (int i = 0; i < 3; ++i) matrices.push_back(glm::translate(glm::mat4(1.0f), joints[size_t(i)]));
    }
    RagdollRequest request(int32_t key) const {
        RagdollRequest r;
        r.key = key;
        r.desc = &desc;
        r.jointPositions = joints.data();
        r.jointCount = joints.size();
        r.boneMatrices = matrices.data();
        r.boneMatrixCount = matrices.size();
        return r;
    }
};

btRigidBody& rigidOf(Scene& scene, BodyId id) {
    return *Access::impl(scene).bodies_.find(id)->rigid;
}

bool collide(Scene& scene, BodyId a, BodyId b) {
    return Access::impl(scene).bullet_.dispatcher->needsCollision(&rigidOf(scene, a), &rigidOf(scene, b));
}

TEST(Ragdolls, ParentsAndChildrenNeverCollide) {
    Scene scene;
    const Doll doll, other({300, 0, 100});
    const RagdollRequest requests[] = {doll.request(1), other.request(2)};
    scene.syncRagdolls(requests);
    const Scene::Impl& impl = Access::impl(scene);
    ASSERT_EQ(impl.ragdolls_.size(), 2u);
    const auto& a = impl.ragdolls_[0].bodies;
    const auto& b = impl.ragdolls_[1].bodies;
    EXPECT_FALSE(collide(scene, a[0], a[1]));
    EXPECT_FALSE(collide(scene, a[1], a[2]));
    EXPECT_TRUE(collide(scene, a[0], a[2])) << "a bone and its grandparent do";
    EXPECT_TRUE(collide(scene, a[0], b[0])) << "two ragdolls share no group";
    // The order of the constraints changes nothing of that.
    scene.step(kDt);
    EXPECT_FALSE(collide(scene, a[0], a[1]));
    EXPECT_EQ(impl.ragdolls_[0].constraints.size(), 2u);
}

TEST(Ragdolls, BodiesAndJointsFromTheDescription) {
    Scene scene;
    Doll doll;
    doll.desc.bones[1].endBone = 1;           // coincident ends: a sphere
    doll.desc.bones[1].jointKind = 3;
    doll.desc.bones[1].limits = {-200, 200, 0, 0, -30};
    doll.desc.bones[2].jointKind = 7;         // no joint
    doll.desc.bones[0].massPercent = 0.0f;    // the least mass is 0.1 kg
    const RagdollRequest r = doll.request(3);
    scene.syncRagdolls({&r, 1});
    const Ragdoll& built = Access::impl(scene).ragdolls_.at(0);
    ASSERT_EQ(built.bodies.size(), 3u);
    ASSERT_EQ(built.constraints.size(), 1u);
    const Body& sphere = *Access::impl(scene).bodies_.find(built.bodies[1]);
    EXPECT_EQ(sphere.shape->children().at(0).shape->kind(), Shape::Kind::Sphere);
    EXPECT_EQ(Access::impl(scene).bodies_.find(built.bodies[0])->shape->children().at(0).shape->kind(),
              Shape::Kind::Capsule);
    EXPECT_FLOAT_EQ(1.0f / rigidOf(scene, built.bodies[0]).getInvMass(), 0.1f);
    EXPECT_FLOAT_EQ(1.0f / rigidOf(scene, built.bodies[2]).getInvMass(), 15.0f);
    EXPECT_EQ(rigidOf(scene, built.bodies[1]).getFriction(), 0.6f);

    btGeneric6DofSpring2Constraint& c = *built.constraints[0];
    EXPECT_FLOAT_EQ(c.getRotationalLimitMotor(0)->m_loLimit, -kPi) << "200 degrees are clamped";
    EXPECT_FLOAT_EQ(c.getRotationalLimitMotor(0)->m_hiLimit, kPi);
    EXPECT_FLOAT_EQ(c.getRotationalLimitMotor(1)->m_loLimit, -30.0f * kPi / 180.0f);
    EXPECT_FLOAT_EQ(c.getRotationalLimitMotor(2)->m_hiLimit, 30.0f * kPi / 180.0f);
    // Kind 3 without a twist axis and without length twists about X.
    const btVector3 twist = c.getRigidBodyA().getCenterOfMassTransform().getBasis() * c.getFrameOffsetA().getBasis().getColumn(0);
    EXPECT_NEAR(twist.x(), 1.0f, 1e-5f);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(c.getTranslationalLimitMotor()->m_lowerLimit[axis], 0.0f);
        EXPECT_EQ(c.getTranslationalLimitMotor()->m_upperLimit[axis], 0.0f);
    }

    Scene few;
    RagdollRequest short_ = doll.request(1);
    short_.boneMatrixCount = 2;
    few.syncRagdolls({&short_, 1});
    EXPECT_TRUE(Access::impl(few).ragdolls_.empty());
    EXPECT_FALSE(few.ragdollPose(1).has_value());
}

TEST(Ragdolls, PlacedOnceInTheCallersPoseWithItsHit) {
    Doll doll;
    // Between the origins of bones 0 and 1: the lower index takes the hit.
    RagdollRequest hit = doll.request(1);
    hit.impulsePoint = doll.joints[0] + glm::vec3(0, 0, 20);
    hit.impulse = {280, 0, 0};
    Scene scene;
    scene.syncRagdolls({&hit, 1});
    const Ragdoll& built = Access::impl(scene).ragdolls_.at(0);
    EXPECT_GT(rigidOf(scene, built.bodies[0]).getLinearVelocity().x(), 0.0f);
    EXPECT_EQ(rigidOf(scene, built.bodies[1]).getLinearVelocity(), btVector3(0, 0, 0));
    const auto pose = scene.ragdollPose(1);
    ASSERT_TRUE(pose.has_value());
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(glm::distance(glm::vec3(pose->bones[k][3]), doll.joints[k]), 0.0f, 1e-3f);
    EXPECT_FALSE(pose->settled);

    // Asked again with another pose and hit: nothing changes.
    const std::string before = Access::digest(scene);
    Doll moved({500, 500, 500});
    RagdollRequest again = moved.request(1);
    again.impulse = {0, 0, 1000};
    scene.syncRagdolls({&again, 1});
    EXPECT_EQ(Access::digest(scene), before);

    // No impulse moves nothing.
    Scene still;
    const RagdollRequest calm = doll.request(1);
    still.syncRagdolls({&calm, 1});
    for (const BodyId id : Access::impl(still).ragdolls_.at(0).bodies)
        EXPECT_EQ(rigidOf(still, id).getLinearVelocity(), btVector3(0, 0, 0));
}

TEST(Ragdolls, CallersOrderDoesNotChooseTheIds) {
    const Doll a, b({200, 0, 100}), c({400, 0, 100});
    std::vector<std::vector<BodyId>> ids[2];
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<RagdollRequest> requests = {a.request(5), b.request(-3), c.request(9)};
        if (pass == 1) std::reverse(requests.begin(), requests.end());
        Scene scene;
        scene.syncRagdolls(requests);
        for (const Ragdoll& doll : Access::impl(scene).ragdolls_) ids[pass].push_back(doll.bodies);
        EXPECT_EQ(Access::impl(scene).ragdolls_.front().key, -3);
    }
    EXPECT_EQ(ids[0], ids[1]);
}

TEST(Ragdolls, SettlesOnTheFloor) {
    Scene scene;
    const collision::CollisionMesh floor =
        testkit::meshOf({{glm::vec3(-500, -500, 0), glm::vec3(500, -500, 0), glm::vec3(500, 500, 0)},
                         {glm::vec3(-500, -500, 0), glm::vec3(500, 500, 0), glm::vec3(-500, 500, 0)}});
    const UnitMeshRequest units[] = {{"floor", &floor, {0, 0, 0}}};
    scene.setUnitMeshes(units);
    Doll doll({0, 0, 20});
    const RagdollRequest r = doll.request(1);
    scene.syncRagdolls({&r, 1});
    bool settled = false;
    for (int i = 0; i < 1800 && !settled; ++i) {
        scene.step(kDt);
        settled = scene.ragdollPose(1)->settled;
    }
    EXPECT_TRUE(settled);
    const RagdollPose pose = *scene.ragdollPose(1);
    for (const glm::mat4& m : pose.bones) EXPECT_GT(m[3].z, -1.0f) << "on the floor, not through it";
    scene.syncRagdolls({});
    EXPECT_TRUE(Access::impl(scene).ragdolls_.empty());
    EXPECT_EQ(Access::impl(scene).bullet_.world->getNumConstraints(), 0);
}

/// A chain of n bones up Z over a figure's feet: a body of 90 units and
/// radius 25 with 60 % of its 80 kg, then limbs of 70 and radius 15 each,
/// the joints kind 3 with tight limits so that the chain lies as one.
struct Figure {
    RagdollDesc desc;
    std::vector<glm::vec3> joints{{0, 0, 0}};
    std::vector<glm::mat4> matrices;

    explicit Figure(int n) {
        desc.totalMass = 80.0f;
        for (int i = 0; i < n; ++i) {
            RagdollBone b;
            b.startBone = i;
            b.endBone = i + 1;
            b.parent = i - 1;
            b.massPercent = i == 0 ? 60.0f : 40.0f / float(n - 1);
            b.radius = i == 0 ? 25.0f : 15.0f;
            b.jointKind = i == 0 ? 0 : 3;
            b.limits = {-0.5f, 0.5f, 0, 0, 0.7f};
            desc.bones.push_back(b);
            joints.push_back(joints.back() + glm::vec3(0, 0, i == 0 ? 90.0f : 70.0f));
            matrices.push_back(glm::translate(glm::mat4(1.0f), joints[size_t(i)]));
        }
    }
};

TEST(Ragdolls, KnockedDownFiguresComeToRestOnATwoTriangleFloor) {
    // Hit at chest height by the hit of a type without its own strength,
    // each figure falls, lies still and sleeps above the floor. (The chains
    // rolled on for ever, their contacts pushing them on, and the tip of a
    // falling chain went through the floor: continuous collision swept only
    // convex bodies.)
    const collision::CollisionMesh floor =
        testkit::meshOf({{glm::vec3(-2000, -2000, 0), glm::vec3(2000, -2000, 0), glm::vec3(2000, 2000, 0)},
                         {glm::vec3(-2000, -2000, 0), glm::vec3(2000, 2000, 0), glm::vec3(-2000, 2000, 0)}});
    for (const int bones : {2, 3, 4}) {
        for (const glm::vec3 hit : {glm::vec3(1, 0, 0), glm::vec3(0.6f, -0.8f, 0), glm::vec3(-0.8f, 0.6f, 0)}) {
            SCOPED_TRACE(testing::Message() << bones << " bones, hit along " << hit.x << ", " << hit.y);
            Scene scene;
            const UnitMeshRequest units[] = {{"floor", &floor, {0, 0, 0}}};
            scene.setUnitMeshes(units);
            const Figure figure(bones);
            RagdollRequest r;
            r.key = 5;
            r.desc = &figure.desc;
            r.jointPositions = figure.joints.data();
            r.jointCount = figure.joints.size();
            r.boneMatrices = figure.matrices.data();
            r.boneMatrixCount = figure.matrices.size();
            r.impulse = hit * 5000.0f;
            r.impulsePoint = {0, 0, 100};
            scene.syncRagdolls({&r, 1});
            int steps = 0;
            while (!scene.ragdollPose(5)->settled && steps < 30 * 60) {
                scene.step(kDt);
                ++steps;
            }
            EXPECT_TRUE(scene.ragdollPose(5)->settled) << "still moving after 30 s";
            const Ragdoll& doll = Access::impl(scene).ragdolls_.at(0);
            for (size_t i = 0; i < doll.bodies.size(); ++i) {
                const float z = rigidOf(scene, doll.bodies[i]).getCenterOfMassPosition().z() * 280.0f;
                EXPECT_GT(z, 0.5f * figure.desc.bones[i].radius) << "bone " << i << " lies on the floor, not in it";
                EXPECT_LT(z, 2.0f * figure.desc.bones[i].radius) << "bone " << i << " lies on the floor";
            }
        }
    }
}

} // namespace
} // namespace qz::physics
