// The step: integration laws of the bodies, steps without time, and the
// loads pressing on jointed parts.
#include "collision/CollisionMesh.h"
#include "physics/Scene.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qz::physics {
namespace {

using Access = SceneTestAccess;

constexpr float kDt = 1.0f / 60.0f;

btRigidBody& rigidOf(Scene& scene, BodyId id) {
    return *Access::impl(scene).bodies_.find(id)->rigid;
}

TEST(SceneStep, FreeFallIsSemiImplicitEuler) {
    Scene scene;
    const BodyId id = Access::addProbe(scene, {.name = "l1", .position = {0, 0, 5000}, .allowSleeping = false});
    const double g = Access::impl(scene).bullet_.world->getGravity().z();
    double v = 0.0, z = 5000.0 / 280.0;
    for (int i = 0; i < 60; ++i) {
        scene.step(kDt);
        v += g * kDt;
        z += v * kDt;
    }
    EXPECT_NEAR(rigidOf(scene, id).getCenterOfMassPosition().z(), z, 1e-4);
    EXPECT_NEAR(rigidOf(scene, id).getLinearVelocity().z(), v, 1e-4);
    EXPECT_EQ(rigidOf(scene, id).getCenterOfMassPosition().x(), 0.0f);

    // The gravity factor scales the fall; 0 floats.
    Scene other;
    const BodyId half = Access::addProbe(other, {.name = "l1", .gravityFactor = 0.5f, .allowSleeping = false});
    const BodyId none = Access::addProbe(other, {.name = "l2", .position = {500, 0, 0}, .gravityFactor = 0.0f});
    other.step(kDt);
    EXPECT_FLOAT_EQ(rigidOf(other, half).getLinearVelocity().z(), float(0.5 * g * kDt));
    EXPECT_EQ(rigidOf(other, none).getLinearVelocity(), btVector3(0, 0, 0));
}

TEST(SceneStep, DampingAndVelocityCaps) {
    struct Case {
        const char* what;
        float linearDamping, angularDamping;
        btVector3 v0, w0;
        int steps;
        btVector3 v, w;
    };
    const double keep2 = 1.0 - 2.0 * kDt;
    const Case cases[] = {
        {"linear damping", 2.0f, 0.0f, {3, 0, 0}, {0, 0, 0}, 10, {float(3 * std::pow(keep2, 10)), 0, 0}, {0, 0, 0}},
        {"angular damping", 0.0f, 2.0f, {0, 0, 0}, {0, 0, 3}, 10, {0, 0, 0}, {0, 0, float(3 * std::pow(keep2, 10))}},
        {"damping past one step stops", 100.0f, 100.0f, {3, 0, 0}, {0, 3, 0}, 1, {0, 0, 0}, {0, 0, 0}},
        {"linear cap", 0.0f, 0.0f, {0, 1000, 0}, {0, 0, 0}, 1, {0, 500, 0}, {0, 0, 0}},
        {"angular cap", 0.0f, 0.0f, {0, 0, 0}, {100, 0, 0}, 1, {0, 0, 0}, {47.12389f, 0, 0}},
    };
    for (const Case& c : cases) {
        Scene scene;
        const BodyId id = Access::addProbe(scene, {.name = "l1", .linearDamping = c.linearDamping,
                                                   .angularDamping = c.angularDamping, .gravityFactor = 0.0f});
        // Past the setters, which clamp on their own.
        rigidOf(scene, id).setLinearVelocity(c.v0);
        rigidOf(scene, id).setAngularVelocity(c.w0);
        for (int i = 0; i < c.steps; ++i) scene.step(kDt);
        const btVector3 v = rigidOf(scene, id).getLinearVelocity(), w = rigidOf(scene, id).getAngularVelocity();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(v[k], c.v[k], 1e-4f * (1 + std::fabs(c.v[k]))) << c.what;
            EXPECT_NEAR(w[k], c.w[k], 1e-4f * (1 + std::fabs(c.w[k]))) << c.what;
        }
    }
}

TEST(SceneStep, ContactFrictionIsTheGeometricMean) {
    Scene scene;
    const BodyId floor = Access::addProbe(scene, {.name = "x0", .layer = kLayerWorld, .position = {0, 0, -100},
                                                  .halfExtents = glm::vec3(500, 500, 100), .friction = 0.2f,
                                                  .motion = MotionType::Static});
    const BodyId box = Access::addProbe(scene, {.name = "l1", .position = {0, 0, 19},
                                                .halfExtents = glm::vec3(20), .friction = 0.8f});
    scene.step(kDt);
    ASSERT_GT(Access::contactPoints(scene, floor, box), 0);
    btCollisionDispatcher& dispatcher = *Access::impl(scene).bullet_.dispatcher;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        for (int k = 0; k < manifold->getNumContacts(); ++k)
            EXPECT_FLOAT_EQ(manifold->getContactPoint(k).m_combinedFriction, 0.4f);
    }
}

TEST(SceneStep, WithoutTimeOnlyTheStaticBodiesAndTheReadBacksRun) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float dt : {0.0f, -kDt, nan, inf}) {
        Scene scene;
        Scene::Impl& impl = Access::impl(scene);
        const BodyId probe = Access::addProbe(scene, {.name = "l1", .position = {0, 0, 500}});
        rigidOf(scene, probe).setLinearVelocity(btVector3(1, 0, 0));
        const collision::CollisionMesh floor =
            testkit::meshOf({{glm::vec3(-200, -200, 0), glm::vec3(200, -200, 0), glm::vec3(200, 200, 0)}});
        const UnitMeshRequest units[] = {{"u", &floor, {0, 0, 0}}};
        scene.setUnitMeshes(units);
        const Actor actor{{0, 0, 900}, 20, 120, 80};
        scene.setActor(&actor);
        MultibodyPartRequest part;
        part.mass = 5.0f;
        part.push = 2.0f;
        part.lever = {50, 0, 0};
        scene.syncMultibodies({{1, &part}}, {});
        const std::string before = Access::digest(scene);

        scene.step(dt);
        EXPECT_TRUE(impl.units_[0].body.valid()) << dt;
        EXPECT_TRUE(impl.actorBody_.valid()) << dt;
        // The new bodies aside, nothing moved.
        std::string after = Access::digest(scene);
        EXPECT_EQ(after.substr(0, before.size()), before) << dt;
        EXPECT_EQ(part.push, 0.0f) << dt;
        EXPECT_NEAR(part.amount, 0.0f, 1e-6f) << dt;
        EXPECT_EQ(impl.multibodyParts_[0].request, nullptr) << dt;
    }
}

// --- Loads ----------------------------------------------------------------

/// A square of 100 units about (0, 0, 0) in piece space, facing up or down.
std::shared_ptr<collision::CollisionMesh> square(bool up) {
    const glm::vec3 a(-50, -50, 0), b(50, -50, 0), c(50, 50, 0), d(-50, 50, 0);
    if (up) return std::make_shared<collision::CollisionMesh>(testkit::meshOf({{a, b, c}, {a, c, d}}));
    return std::make_shared<collision::CollisionMesh>(testkit::meshOf({{a, c, b}, {a, d, c}}));
}

/// Weightless vertical slider parts whose tops are squares at the heights.
struct LoadFixture {
    Scene scene;
    std::vector<MultibodyPartRequest> requests;
    std::vector<std::vector<collision::CollisionPiece>> pieces;

    LoadFixture(std::initializer_list<float> tops, bool up) {
        for (const float top : tops) {
            MultibodyPartRequest r;
            r.hinge = false;
            r.mass = 0.0f;
            r.axis = {0, 0, 1};
            r.pivot = {0, 0, top};
            requests.push_back(r);
            pieces.push_back({{1, square(up), glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, top))}});
        }
        sync({});
    }
    void sync(std::span<const Load> loads) {
        std::vector<PartMeshes> meshes;
        std::vector<std::pair<uint64_t, MultibodyPartRequest*>> parts;
        for (size_t i = 0; i < requests.size(); ++i) {
            meshes.push_back({uint64_t(10 + i), pieces[i]});
            parts.push_back({uint64_t(10 + i), &requests[i]});
        }
        scene.setLoads(meshes, loads);
        scene.syncMultibodies(parts, {});
    }
    btVector3 velocity(size_t part) const {
        const Scene::Impl& impl = Access::impl(scene);
        return impl.bodies_.linearVelocity(impl.multibodyParts_[part].body);
    }
};

TEST(SceneLoads, TheRayReachesFortyAboveAndThirtyBelowTheLoad) {
    struct Case {
        float height; // of the load above the part's top
        bool up;      // the square faces up (else the ray meets its back)
        bool hit;
    };
    const Case cases[] = {{20, true, true},   {35, true, false},  {-35, true, true}, {-45, true, false},
                          {20, false, true},  {0, true, true},    {29, true, true},  {-39, false, true}};
    for (const Case& c : cases) {
        LoadFixture f({100.0f}, c.up);
        const Load load{{10, -5, 100 + c.height}, 100.0f};
        ASSERT_TRUE(Access::impl(f.scene).multibodyParts_[0].hasMesh);
        const std::optional<LoadHit> hit = Access::impl(f.scene).loadHit(load);
        // The same ray against the same square in the collision library.
        const collision::CollisionMesh world = testkit::meshOf(
            {{glm::vec3(-50, -50, 100), glm::vec3(50, -50, 100), glm::vec3(50, 50, 100)},
             {glm::vec3(-50, -50, 100), glm::vec3(50, 50, 100), glm::vec3(-50, 50, 100)}});
        const collision::CollisionHit reference =
            world.raycastDefault(load.position + glm::vec3(0, 0, 40), glm::vec3(0, 0, -1), 70.0f);
        ASSERT_EQ(reference.hit, c.hit) << c.height;
        ASSERT_EQ(hit.has_value(), c.hit) << c.height << " " << c.up;
        if (!c.hit) continue;
        const glm::vec3 point = toGlm(hit->point) * kUnitsPerMetre;
        EXPECT_NEAR(glm::distance(point, reference.point), 0.0f, 1e-3f) << c.height;
        EXPECT_NEAR(hit->fraction, reference.distance / 70.0f, 1e-6f);
    }
}

TEST(SceneLoads, TheLoadPushesThePartDownByItsWeight) {
    for (const float height : {20.0f, 35.0f}) {
        LoadFixture f({100.0f}, true);
        const Load loads[] = {{{0, 0, 100 + height}, 100.0f}};
        f.sync(loads);
        f.scene.step(kDt);
        const float g = Access::impl(f.scene).bullet_.world->getGravity().z();
        const float expected = height < 30 ? kDt * 100.0f * g : 0.0f; // a weightless part of mass 1
        EXPECT_NEAR(f.velocity(0).z(), expected, 1e-3f * std::fabs(kDt * 100.0f * g)) << height;
        // The loads stay until they are replaced.
        EXPECT_EQ(Access::impl(f.scene).loads_.size(), 1u);
    }
}

TEST(SceneLoads, TheNearestPartTakesTheLoad) {
    LoadFixture f({100.0f, 90.0f, 105.0f}, true);
    // From 150 down to 80: the tops at 105, 100 and 90 are all on the ray.
    const Load loads[] = {{{0, 0, 110}, 50.0f}};
    f.sync(loads);
    f.scene.step(kDt);
    EXPECT_EQ(f.velocity(0).z(), 0.0f);
    EXPECT_EQ(f.velocity(1).z(), 0.0f);
    EXPECT_LT(f.velocity(2).z(), -1.0f);
}

TEST(SceneLoads, ALaterListOfAKeyReplacesTheEarlier) {
    Scene scene;
    const auto mesh = square(true);
    const collision::CollisionPiece first[] = {{1, mesh, glm::mat4(1.0f)}};
    const collision::CollisionPiece second[] = {{2, mesh, glm::mat4(1.0f)}, {3, mesh, glm::mat4(1.0f)}};
    const PartMeshes lists[] = {{7, first}, {8, first}, {7, second}};
    scene.setLoads(lists, {});
    const Scene::Impl& impl = Access::impl(scene);
    ASSERT_EQ(impl.partMeshes_.size(), 2u);
    ASSERT_EQ(impl.partMeshes_.at(7).size(), 2u);
    EXPECT_EQ(impl.partMeshes_.at(7)[0].id, 2u);
    scene.setLoads({}, {});
    EXPECT_TRUE(impl.partMeshes_.empty());
}

} // namespace
} // namespace qz::physics
