// Between steps: loose pieces' matrices, blasts (radial pushes and pushes
// per primitive, sheltered by the level's walls), kicks and their release,
// and the water that holds pieces up.
#include "collision/CollisionMesh.h"
#include "physics/BreakablePieces.h"
#include "physics/Scene.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"
#include "support/physics/PhysicsWorld.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace qz::physics {
namespace {

using Access = SceneTestAccess;

constexpr float kDt = 1.0f / 60.0f;

LoosePiece& pieceOf(Scene& scene, uint32_t key) {
    for (LoosePiece& p : Access::impl(scene).pieces_)
        if (p.key == key) return p;
    throw std::out_of_range("no piece");
}

btRigidBody& rigidOf(Scene& scene, BodyId id) {
    return *Access::impl(scene).bodies_.find(id)->rigid;
}

/// The world's gravity off (for its bodies and for the water's buoyancy),
/// so that a step shows only what the test did.
void weightless(Scene& scene) {
    Scene::Impl& impl = Access::impl(scene);
    impl.bullet_.world->setGravity(btVector3(0, 0, 0));
    impl.bodies_.forEach([](Body& b) { b.rigid->setGravity(btVector3(0, 0, 0)); });
}

uint64_t userDataOf(Scene& scene, BodyId id) {
    return Access::impl(scene).bodies_.find(id)->userData;
}

TEST(Impulses, BodyMatrixOfAPiece) {
    Scene scene;
    const ObjectPhysics model = testkit::boxModel({20, 20, 20}, 3, {0, 0, 5});
    const PieceRequest requests[] = {pieceRequest(7, &model, {0, 0, 275})};
    scene.syncBreakablePieces(requests);
    EXPECT_FALSE(scene.bodyMatrix(8));
    const std::optional<glm::mat4> m = scene.bodyMatrix(7);
    ASSERT_TRUE(m);
    EXPECT_EQ(rigidOf(scene, pieceOf(scene, 7).body).getCenterOfMassPosition(), btVector3(0, 0, 1));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR((*m)[c][r], c == 3 && r == 2 ? 275.0f : c == r ? 1.0f : 0.0f, 1e-4f);
}

TEST(Impulses, RadialPushOfHingeBodies) {
    struct Case {
        glm::vec3 at;     // the body's centre of mass
        glm::vec3 added;  // velocity gained, game units per second
    };
    const float radius = 100, centreStrength = 280, edgeStrength = 28;
    // At 50 of 100: h = 0.5·280 + 0.5·28 = 154 along (50, 0, 25) normalised.
    const glm::vec3 lifted = glm::normalize(glm::vec3(50, 0, 25)) * 154.0f;
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 280}},       // at the centre: straight up at full strength
        {{50, 0, 0}, lifted},
        {{100, 0, 0}, {0, 0, 0}},       // exactly the radius away: not pushed
        {{0, 0, 150}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Scene scene;
        MassProperties mass;
        mass.mass = 5;
        mass.inertia = glm::mat3(1000.0f);
        scene.addHingeBody(mass, glm::translate(glm::mat4(1.0f), c.at));
        MassProperties none; // a static hinge body is never pushed
        scene.addHingeBody(none, glm::mat4(1.0f));
        scene.applyBlastImpulses({0, 0, 0}, radius, centreStrength, edgeStrength);
        Scene::Impl& impl = Access::impl(scene);
        const glm::vec3 v = toGlm(rigidOf(scene, impl.hingeBodyIds_[0]).getLinearVelocity()) * 280.0f;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.added[k], 1e-3f) << c.at.x << " " << c.at.z;
        EXPECT_EQ(rigidOf(scene, impl.hingeBodyIds_[1]).getLinearVelocity(), btVector3(0, 0, 0));
    }
}

TEST(Impulses, BlastPushesPiecesPerPrimitive) {
    // A sphere of radius 10, 1 kg, its centre 50 units from the blast: the
    // push is (1 - 0.5) · strength · byteParam / 100 · 0.0004 · 4π·100
    // along (50, 0, 25) normalised, capped at 200 / m⁻¹. It acts at the
    // sphere's point nearest the blast, (40, 0, 0), off the line of the
    // push through the centre, so the piece also turns about +Y.
    struct Case {
        int8_t byteParam;
        float strength;
        float speed; // game units per second gained
    };
    const float area = 4.0f * 3.14159265f * 100.0f;
    const Case cases[] = {
        {50, 500, 0.5f * 500 * 0.5f * 0.0004f * area},
        {100, 500, 0.5f * 500 * 1.0f * 0.0004f * area},
        {100, 1000, 200.0f},                 // 251 capped
        {127, 1e6f, 200.0f},
        {0, 1e6f, 0.0f},                     // byteParam 0: no push at all
        {-40, 1000, 0.0f},                   // a negative byteParam pushes nothing
    };
    for (const Case& c : cases) {
        Scene scene;
        ObjectPhysics model = testkit::sphereModel(10, 1);
        model.primitives[0].byteParam = c.byteParam;
        const PieceRequest requests[] = {pieceRequest(1, &model, {50, 0, 0})};
        scene.syncBreakablePieces(requests);
        scene.applyBlastImpulses({0, 0, 0}, 100, c.strength, 1e9f);
        const btRigidBody& body = rigidOf(scene, pieceOf(scene, 1).body);
        const glm::vec3 v = toGlm(body.getLinearVelocity()) * 280.0f;
        const glm::vec3 want = glm::normalize(glm::vec3(50, 0, 25)) * c.speed;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], want[k], 1e-4f * std::max(1.0f, c.speed)) << int(c.byteParam);
        const btVector3 w = body.getAngularVelocity();
        EXPECT_EQ(w.y() > 0.0f, c.speed > 0.0f) << int(c.byteParam);
        EXPECT_NEAR(w.x(), 0.0f, 1e-5f);
        EXPECT_NEAR(w.z(), 0.0f, 1e-5f);
    }
}

TEST(Impulses, ABoxHitOffCentreSpins) {
    // A box primitive beside the centre of mass: its push acts at the box's
    // point nearest the blast, so the piece turns as well.
    Scene scene;
    ObjectPhysics model = testkit::boxModel({20, 20, 20}, 2, {0, 0, 0});
    ObjectPhysics::Primitive far = model.primitives[0];
    far.position = {0, 100, 0};
    far.mass = 0;
    far.byteParam = 100;
    model.primitives[0].byteParam = 0;
    model.primitives.push_back(far);
    const PieceRequest requests[] = {pieceRequest(1, &model, {0, 0, 0})};
    scene.syncBreakablePieces(requests);
    scene.applyBlastImpulses({60, 100, 0}, 200, 100, 0);
    const btRigidBody& body = rigidOf(scene, pieceOf(scene, 1).body);
    EXPECT_LT(body.getLinearVelocity().x(), 0.0f);
    EXPECT_GT(std::fabs(body.getAngularVelocity().z()), 0.0f);
}

/// A wall across the x axis at x = 100 (y, z within ±200), in a unit.
collision::CollisionMesh wall() {
    return testkit::meshOf({{glm::vec3(100, -200, -200), glm::vec3(100, 200, -200), glm::vec3(100, 200, 200)},
                            {glm::vec3(100, -200, -200), glm::vec3(100, 200, 200), glm::vec3(100, -200, 200)}});
}

TEST(Impulses, WallsShelterPrimitives) {
    const collision::CollisionMesh mesh = wall();
    struct Case {
        glm::vec3 at;
        bool pushed;
    };
    const Case cases[] = {{{150, 0, 0}, false}, {{50, 0, 0}, true}, {{-150, 0, 0}, true}, {{150, 500, 0}, true}};
    for (const Case& c : cases) {
        Scene scene;
        ObjectPhysics model = testkit::sphereModel(10, 1);
        model.primitives[0].byteParam = 100;
        const PieceRequest requests[] = {pieceRequest(1, &model, c.at)};
        scene.syncBreakablePieces(requests);
        const UnitMeshRequest units[] = {{"w", &mesh, {0, 0, 0}}};
        scene.setUnitMeshes(units);
        scene.step(0.0f); // builds the unit's body
        ASSERT_TRUE(Access::impl(scene).units_[0].body.valid());
        scene.applyBlastImpulses({0, 0, 0}, 800, 1000, 0);
        const bool pushed = rigidOf(scene, pieceOf(scene, 1).body).getLinearVelocity().length() > 0.0f;
        EXPECT_EQ(pushed, c.pushed) << c.at.x << " " << c.at.y;
    }
}

TEST(Impulses, ShelterAgreesWithTheCollisionMeshRaycast) {
    // Rays from a blast centre to random points against a random soup: the
    // scene's shelter (Bullet's ray against the unit's body) and the
    // collision mesh's own raycast see the same walls.
    collision::CollisionMesh soup = testkit::randomSoup(17, 300, {.halfExtent = 100.0f, .size = 30.0f});
    soup.buildBih();
    const glm::vec3 offset(20, -10, 5);
    Scene scene;
    ObjectPhysics model = testkit::sphereModel(10, 1);
    const PieceRequest requests[] = {pieceRequest(1, &model, {0, 0, 1000})};
    scene.syncBreakablePieces(requests);
    const UnitMeshRequest units[] = {{"soup", &soup, offset}};
    scene.setUnitMeshes(units);
    scene.step(0.0f);
    const Scene::Impl& impl = Access::impl(scene);
    testkit::CollisionRandom random(5);
    int hits = 0, agreed = 0;
    const int rays = 400;
    for (int i = 0; i < rays; ++i) {
        const glm::vec3 from = random.inBox(150.0f);
        const glm::vec3 d = random.inBox(150.0f) - from;
        const float length = glm::length(d);
        if (length < 1.0f) continue;
        const bool reference = soup.raycast(0xFF, from - offset, d / length, length).hit;
        if (impl.sheltered(from, d) == reference) ++agreed;
        if (reference) ++hits;
    }
    EXPECT_GT(hits, rays / 10);
    EXPECT_LT(hits, rays - rays / 10);
    // Rays that graze an edge may go either way: a hair of a difference.
    EXPECT_GE(agreed, rays - 2);
}

TEST(Impulses, KicksGiveTheExactVelocity) {
    Scene scene;
    const ObjectPhysics model = testkit::boxModel({20, 20, 20}, 2, {0, 0, 0});
    const PieceRequest requests[] = {pieceRequest(1, &model, {0, 0, 0})};
    scene.syncBreakablePieces(requests);
    LoosePiece& p = pieceOf(scene, 1);
    Access::impl(scene).bodies_.setVelocities(p.body, btVector3(3, -2, 5), btVector3(1, 1, 1));
    scene.kickBody(1, {280, 0, 0}, {0, 0, 0});
    const btRigidBody& body = rigidOf(scene, p.body);
    EXPECT_EQ(body.getLinearVelocity(), btVector3(1, 0, 0));
    EXPECT_EQ(body.getAngularVelocity(), btVector3(0, 0, 0));
    EXPECT_EQ(userDataOf(scene, p.body), kUserDataKicked) << "marked as kicked";
    EXPECT_EQ(p.origin, glm::vec3(0.0f));
    EXPECT_NEAR(p.releaseDistance, 0.5f * std::sqrt(3.0f) * 20.0f, 0.01f * 20.0f) << "half the bounds' diagonal";

    // Off the centre of mass the kick spins the piece.
    scene.kickBody(1, {0, 280, 0}, {10, 0, 0});
    EXPECT_NEAR(body.getLinearVelocity().y(), 1.0f, 1e-6f);
    EXPECT_GT(body.getAngularVelocity().z(), 0.0f);
}

TEST(Impulses, KicksOfStaticOrMissingPiecesDoNothing) {
    Scene scene;
    const ObjectPhysics model = testkit::boxModel({20, 20, 20}, 2, {0, 0, 0});
    const PieceRequest requests[] = {pieceRequest(1, &model, {0, 0, 0})};
    scene.syncBreakablePieces(requests);
    LoosePiece& p = pieceOf(scene, 1);
    Access::impl(scene).bodies_.makeStatic(p.body);
    p.origin = {1, 2, 3};
    p.releaseDistance = 4;
    scene.kickBody(1, {280, 0, 0}, {0, 0, 0});
    scene.kickBody(2, {280, 0, 0}, {0, 0, 0});
    EXPECT_EQ(rigidOf(scene, p.body).getLinearVelocity(), btVector3(0, 0, 0));
    EXPECT_EQ(p.origin, glm::vec3(1, 2, 3));
    EXPECT_EQ(p.releaseDistance, 4.0f);
}

TEST(Impulses, AKickedPieceIsReleasedOnceFartherThanItsDistance) {
    for (const bool farther : {false, true}) {
        Scene scene;
        const ObjectPhysics model = testkit::boxModel({20, 20, 20}, 2, {0, 0, 0});
        const PieceRequest requests[] = {pieceRequest(1, &model, {0, 0, 0})};
        scene.syncBreakablePieces(requests);
        scene.kickBody(1, {0, 0, 0}, {0, 0, 0});
        LoosePiece& p = pieceOf(scene, 1);
        Scene::Impl& impl = Access::impl(scene);
        impl.bodies_.setPose(p.body, {btVector3(0.1f, 0, 0), btQuaternion::getIdentity()}, true);
        // The distance as the step measures it, to the bit.
        const float moved = glm::distance(toGlm(impl.bodies_.centreOfMass(p.body)) * kUnitsPerMetre, p.origin);
        p.releaseDistance = farther ? std::nextafter(moved, 0.0f) : moved;
        scene.step(0.0f);
        EXPECT_EQ(userDataOf(scene, p.body), farther ? 0u : kUserDataKicked);
        EXPECT_EQ(p.releaseDistance, farther ? 0.0f : moved);
    }
}

/// Still water, its surface at z = 0, 1000 units about the origin.
WaterVolume pond(float surface = 0.0f, glm::vec3 centre = {0, 0, 0}) {
    WaterVolume w;
    w.centre = centre;
    w.halfLength = w.halfWidth = w.halfHeight = 1000;
    w.surfaceHeight = surface;
    return w;
}

TEST(Impulses, AFloatingBoxSinksToItsDraft) {
    // A 56 × 56 × 56 box (0.2 m a side) of 4 kg floats with m / (ρ A) =
    // 0.1 m under water. Dropped from a little higher, it bobs and settles
    // with its bottom that far below the surface.
    Scene scene;
    const ObjectPhysics model = testkit::boxModel({56, 56, 56}, 4, {0, 0, 0});
    const PieceRequest requests[] = {pieceRequest(1, &model, {0, 0, 10})};
    scene.syncBreakablePieces(requests);
    const WaterVolume water[] = {pond()};
    scene.setWaterVolumes(water);
    for (int i = 0; i < 2400; ++i) scene.step(kDt);
    const btRigidBody& body = rigidOf(scene, pieceOf(scene, 1).body);
    const float bottom = body.getCenterOfMassPosition().z() - 0.1f;
    EXPECT_NEAR(-bottom, 4.0f / (1000.0f * 0.04f), 0.003f);
    EXPECT_LT(body.getLinearVelocity().length(), 0.01f);
}

TEST(Impulses, TheFirstOfOverlappingVolumesDecides) {
    // Two volumes hold the piece; the first one's surface is far below, so
    // the piece is out of its water and falls as if there were none.
    for (const bool lowFirst : {true, false}) {
        Scene scene;
        const ObjectPhysics model = testkit::boxModel({56, 56, 56}, 4, {0, 0, 0});
        const PieceRequest requests[] = {pieceRequest(1, &model, {0, 0, 0})};
        scene.syncBreakablePieces(requests);
        const WaterVolume low = pond(-500), high = pond(500);
        const WaterVolume both[] = {lowFirst ? low : high, lowFirst ? high : low};
        scene.setWaterVolumes(both);
        for (int i = 0; i < 30; ++i) scene.step(kDt);
        const float vz = rigidOf(scene, pieceOf(scene, 1).body).getLinearVelocity().z();
        if (lowFirst)
            EXPECT_LT(vz, -4.0f) << "falls freely";
        else
            EXPECT_GT(vz, 0.5f) << "rises in deep water";
    }
}

TEST(Impulses, WaterOutsideAVolumeOrOnAStaticPieceDoesNothing) {
    // The same pieces with and without the water: a static piece and one
    // beside the volume move alike.
    std::vector<btVector3> velocities[2];
    for (const bool wet : {false, true}) {
        Scene scene;
        const ObjectPhysics model = testkit::boxModel({56, 56, 56}, 4, {0, 0, 0});
        const PieceRequest requests[] = {pieceRequest(1, &model, {0, 0, 0}), pieceRequest(2, &model, {5000, 0, 0})};
        scene.syncBreakablePieces(requests);
        Access::impl(scene).bodies_.makeStatic(pieceOf(scene, 1).body);
        const WaterVolume water[] = {pond(500)};
        if (wet) scene.setWaterVolumes(water);
        scene.step(kDt);
        for (const uint32_t key : {1u, 2u}) velocities[wet].push_back(rigidOf(scene, pieceOf(scene, key).body).getLinearVelocity());
    }
    EXPECT_EQ(velocities[1], velocities[0]);
    EXPECT_EQ(velocities[1][0], btVector3(0, 0, 0));
}

glm::vec3 eastward(void*, float, float, float) {
    return {30 * 280, 0, 0}; // one metre per second once divided by 30 and by 280
}

TEST(Impulses, FlowingWaterDragsAPiece) {
    Scene scene;
    const ObjectPhysics model = testkit::boxModel({56, 56, 56}, 4, {0, 0, 0});
    const PieceRequest requests[] = {pieceRequest(1, &model, {0, 0, -2000})};
    scene.syncBreakablePieces(requests);
    WaterVolume river = pond(0, {0, 0, -2000});
    river.flow = eastward;
    const WaterVolume water[] = {river};
    scene.setWaterVolumes(water);
    weightless(scene);
    scene.step(kDt);
    // Fully under: Δv = 0.5 · 1 · (1 m/s - 0) · dt along x, then the
    // piece's own damping of 0.05/s; without gravity the water holds
    // nothing up.
    const btVector3 v = rigidOf(scene, pieceOf(scene, 1).body).getLinearVelocity();
    EXPECT_NEAR(v.x(), 0.5f * kDt * (1.0f - 0.05f * kDt), 1e-8f);
    EXPECT_NEAR(v.z(), 0.0f, 1e-6f);
}

} // namespace
} // namespace qz::physics
