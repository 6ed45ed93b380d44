// Unit meshes, collision pieces and the player's capsule: built by the step
// while something can meet them, kept while listed alike.
#include "collision/CollisionMesh.h"
#include "physics/Scene.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/scene/ModelShape.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

namespace qz::physics {
namespace {

using Access = SceneTestAccess;

/// A floor of two triangles, 400 units square about the origin at z = 0.
collision::CollisionMesh floorMesh() {
    return testkit::meshOf({{glm::vec3(-200, -200, 0), glm::vec3(200, -200, 0), glm::vec3(200, 200, 0)},
                            {glm::vec3(-200, -200, 0), glm::vec3(200, 200, 0), glm::vec3(-200, 200, 0)}});
}

const Body* bodyNamed(const Scene& scene, BodyId id) {
    return Access::impl(scene).bodies_.find(id);
}

TEST(SceneStaticBodies, BuiltWhileALooseBodyExists) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    const collision::CollisionMesh a = floorMesh(), b = floorMesh();
    const UnitMeshRequest units[] = {{"unitA", &a, {0, 0, 0}}, {"unitB", &b, {1000, 0, 0}}};
    scene.setUnitMeshes(units);
    auto piece = std::make_shared<collision::CollisionMesh>(floorMesh());
    const collision::CollisionPiece pieces[] = {{7, piece, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 300))}};
    scene.syncCollisionPieces(pieces);
    scene.step(1.0f / 60.0f);
    EXPECT_FALSE(impl.units_[0].body.valid()) << "nothing meets the static world yet";
    EXPECT_FALSE(impl.collisionPieces_[0].body.valid());

    BodyId loose = Access::addProbe(scene, {.name = "l1", .position = {0, 0, 100}});
    scene.step(1.0f / 60.0f);
    ASSERT_TRUE(impl.units_[0].body.valid());
    ASSERT_TRUE(impl.units_[1].body.valid());
    ASSERT_TRUE(impl.collisionPieces_[0].body.valid());
    EXPECT_EQ(bodyNamed(scene, impl.units_[0].body)->motion, MotionType::Static);
    EXPECT_EQ(bodyNamed(scene, impl.collisionPieces_[0].body)->motion, MotionType::Kinematic);
    EXPECT_EQ(bodyNamed(scene, impl.units_[1].body)->layer, kLayerWorld);
    // Held here, the built shape cannot be freed: a rebuilt one would be
    // another object at another address.
    const ShapeRef shapeA = impl.units_[0].shape;

    impl.destroyBody(loose);
    scene.step(1.0f / 60.0f);
    EXPECT_FALSE(impl.units_[0].body.valid());
    EXPECT_FALSE(impl.collisionPieces_[0].body.valid());
    EXPECT_EQ(impl.units_[0].shape, shapeA) << "the unit's shape stays cached";

    Access::addProbe(scene, {.name = "l2", .position = {0, 0, 100}});
    scene.step(1.0f / 60.0f);
    EXPECT_TRUE(impl.units_[0].body.valid());
    EXPECT_EQ(impl.units_[0].shape, shapeA) << "and is not rebuilt";
}

TEST(SceneStaticBodies, UnitListKeepsWhatIsUnchanged) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    Access::addProbe(scene, {.name = "l1", .position = {0, 0, 100}});
    const collision::CollisionMesh a = floorMesh(), b = floorMesh();
    std::vector<UnitMeshRequest> units = {{"unitA", &a, {0, 0, 0}}, {"unitB", &b, {1000, 0, 0}}};
    scene.setUnitMeshes(units);
    scene.step(1.0f / 60.0f);
    const BodyId bodyA = impl.units_[0].body, bodyB = impl.units_[1].body;
    const ShapeRef shapeB = impl.units_[1].shape; // kept alive: a rebuilt shape is another object

    scene.setUnitMeshes(units);
    scene.step(1.0f / 60.0f);
    EXPECT_EQ(impl.units_[0].body, bodyA);
    EXPECT_EQ(impl.units_[1].body, bodyB);

    units[1].offset.x = 1000.001f;
    scene.setUnitMeshes(units);
    EXPECT_FALSE(bodyNamed(scene, bodyB)) << "a moved unit loses its body at once";
    EXPECT_FALSE(impl.units_[1].body.valid());
    scene.step(1.0f / 60.0f);
    EXPECT_TRUE(impl.units_[1].body.valid());
    EXPECT_NE(impl.units_[1].shape, shapeB) << "a moved unit's shape is built again";
    EXPECT_EQ(shapeB.use_count(), 1) << "and the old one is let go";
    EXPECT_EQ(impl.units_[0].body, bodyA);

    scene.setUnitMeshes({});
    EXPECT_TRUE(impl.units_.empty());
    EXPECT_FALSE(bodyNamed(scene, bodyA));
}

TEST(SceneStaticBodies, EachPieceKeepsTheFirstUntakenBodyOfItsMesh) {
    // Pieces of one mesh object take its bodies in list order; a listed
    // mesh finds its body before or after those already taken.
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    Access::addProbe(scene, {.name = "l1", .position = {0, 0, 1000}, .gravityFactor = 0});
    auto a = std::make_shared<collision::CollisionMesh>(floorMesh());
    auto b = std::make_shared<collision::CollisionMesh>(floorMesh());
    const glm::mat4 one(1.0f);
    const auto sync = [&](std::vector<collision::CollisionPiece> pieces) {
        scene.syncCollisionPieces(pieces);
        scene.step(1.0f / 60.0f);
        std::vector<BodyId> bodies;
        for (const CollisionPieceBody& p : impl.collisionPieces_) bodies.push_back(p.body);
        return bodies;
    };
    const std::vector<BodyId> first = sync({{1, a, one}, {2, a, one}, {3, b, one}});
    ASSERT_EQ(first.size(), 3u);
    for (const BodyId& id : first) ASSERT_TRUE(id.valid());
    EXPECT_EQ(sync({{3, b, one}, {1, a, one}, {2, a, one}}), (std::vector<BodyId>{first[2], first[0], first[1]}));
    // Now b's body lies before a's: a takes its first, b is still found.
    const std::vector<BodyId> last = sync({{1, a, one}, {3, b, one}});
    EXPECT_EQ(last, (std::vector<BodyId>{first[0], first[2]}));
    EXPECT_FALSE(bodyNamed(scene, first[1])) << "the body no piece took is gone";
}

TEST(SceneStaticBodies, CollisionPiecesFollowTheirTransforms) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    Access::addProbe(scene, {.name = "l1", .position = {0, 0, 1000}, .gravityFactor = 0});
    auto mesh = std::make_shared<collision::CollisionMesh>(floorMesh());
    std::vector<collision::CollisionPiece> pieces = {{1, mesh, glm::mat4(1.0f)}, {2, nullptr, glm::mat4(1.0f)}};
    scene.syncCollisionPieces(pieces);
    ASSERT_EQ(impl.collisionPieces_.size(), 1u) << "a piece without a mesh is skipped";
    scene.step(1.0f / 60.0f);
    const BodyId body = impl.collisionPieces_[0].body;
    ASSERT_TRUE(body.valid());

    // Moved by 28 units and turned a little: the body reaches the transform in one step.
    const glm::mat4 moved = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(28, 0, 0)), 0.1f, glm::vec3(0, 0, 1));
    pieces[0].transform = moved;
    scene.syncCollisionPieces(pieces);
    EXPECT_EQ(impl.collisionPieces_[0].body, body);
    scene.step(1.0f / 60.0f);
    const BodyPose pose = impl.bodies_.pose(body);
    EXPECT_NEAR(pose.position.x() * kUnitsPerMetre, 28.0f, 1e-3f);
    EXPECT_NEAR(pose.rotation.getAngle(), 0.1f, 1e-4f);

    pieces[0].mesh = std::make_shared<collision::CollisionMesh>(floorMesh());
    scene.syncCollisionPieces(pieces);
    EXPECT_FALSE(bodyNamed(scene, body)) << "another mesh object is another piece";
    scene.step(1.0f / 60.0f);
    EXPECT_TRUE(impl.collisionPieces_[0].body.valid());

    const BodyId latest = impl.collisionPieces_[0].body;
    scene.syncCollisionPieces({});
    EXPECT_FALSE(bodyNamed(scene, latest));
}

TEST(SceneStaticBodies, LooseBodyRestsOnAUnitMesh) {
    Scene scene;
    const collision::CollisionMesh floor = floorMesh();
    const UnitMeshRequest units[] = {{"u", &floor, {0, 0, -50}}};
    scene.setUnitMeshes(units);
    const BodyId ball = Access::addProbe(scene, {.name = "l1", .position = {0, 0, 0}, .radius = 14});
    for (int k = 0; k < 120; ++k) scene.step(1.0f / 60.0f);
    const float z = Access::impl(scene).bodies_.centreOfMass(ball).z() * kUnitsPerMetre;
    EXPECT_NEAR(z, -50.0f + 14.0f, 1.5f);
}

TEST(SceneStaticBodies, ActorCapsuleFollowsThePlayer) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    Actor actor{{0, 0, 0}, 20, 180, 70};
    scene.setActor(&actor);
    scene.step(1.0f / 60.0f);
    EXPECT_FALSE(impl.actorBody_.valid()) << "no loose body for the capsule to push";

    Access::addProbe(scene, {.name = "l1", .position = {0, 1000, 0}, .gravityFactor = 0});
    scene.step(1.0f / 60.0f);
    ASSERT_TRUE(impl.actorBody_.valid());
    const Body* capsule = bodyNamed(scene, impl.actorBody_);
    EXPECT_EQ(capsule->layer, kLayerActor);
    EXPECT_FLOAT_EQ(1.0f / capsule->invMass, 70.0f);
    // Its centre stands at the feet plus the half height (70) and radius (20).
    EXPECT_NEAR(impl.bodies_.centreOfMass(impl.actorBody_).z() * kUnitsPerMetre, 90.0f, 1e-3f);

    // 59 units away: a velocity towards him of at most 1000 units a second.
    actor.position = {59, 0, 0};
    scene.setActor(&actor);
    scene.step(1.0f / 60.0f);
    EXPECT_NEAR(impl.bodies_.linearVelocity(impl.actorBody_).length() * kUnitsPerMetre, 1000.0f, 0.5f);
    // Farther than 60 units: teleported there at rest.
    const float x = impl.bodies_.centreOfMass(impl.actorBody_).x() * kUnitsPerMetre;
    actor.position = {x + 61, 0, 0};
    scene.setActor(&actor);
    scene.step(1.0f / 60.0f);
    EXPECT_NEAR(impl.bodies_.centreOfMass(impl.actorBody_).x() * kUnitsPerMetre, x + 61, 1e-2f);
    EXPECT_EQ(impl.bodies_.linearVelocity(impl.actorBody_).length(), 0.0f);

    scene.setActor(nullptr);
    scene.step(1.0f / 60.0f);
    EXPECT_FALSE(impl.actorBody_.valid());
}

TEST(SceneShapes, ModelShapeOfPrimitives) {
    ObjectPhysics model;
    model.segments = {glm::mat4(1.0f)};
    ObjectPhysics::Primitive capsule;
    capsule.kind = 2;
    capsule.radius = 28;
    capsule.length = 0;
    capsule.attributes = {0, 0, 0, 0};
    ObjectPhysics::Primitive box;
    box.kind = 1;
    box.position = {56, 0, 0};
    box.attributes = {0, 0, 0, 0};
    model.primitives = {capsule, box};

    // None is solid, so both are used: a sphere and a box of edge 0.
    const ShapeRef shape = makeModelShape(model, {0, 0, 0});
    ASSERT_EQ(shape->kind(), Shape::Kind::Offset);
    ASSERT_EQ(shape->children().size(), 2u);
    EXPECT_EQ(shape->children()[0].shape->kind(), Shape::Kind::Sphere);
    const auto* cube = static_cast<const btBoxShape*>(shape->children()[1].shape->bullet());
    EXPECT_FLOAT_EQ(cube->getHalfExtentsWithMargin().x(), 0.002f);
    EXPECT_FLOAT_EQ(cube->getMargin(), 0.001f);
    EXPECT_NEAR(shape->children()[1].transform.getOrigin().x(), 0.2f, 1e-6f);
    EXPECT_EQ(shape->centreOfMass(), btVector3(0, 0, 0)) << "declared at the origin";

    // Only solid primitives count once one is solid.
    model.primitives[1].attributes = {0, 1, 0, 0};
    EXPECT_EQ(makeModelShape(model, {0, 0, 0})->children().size(), 1u);

    // Nothing at all: the 20-unit sphere 20 units above the origin, relative to `origin`.
    const ShapeRef placeholder = makeModelShape(ObjectPhysics{}, {0, 0, 5});
    ASSERT_EQ(placeholder->children().size(), 1u);
    EXPECT_NEAR(placeholder->children()[0].transform.getOrigin().z(), 15.0f / 280.0f, 1e-7f);

    // Numbers that make no shape: the plain sphere.
    model.primitives[1].size = {std::numeric_limits<float>::quiet_NaN(), 1, 1};
    EXPECT_EQ(makeModelShape(model, {0, 0, 0})->kind(), Shape::Kind::Sphere);
}

TEST(SceneShapes, MeshShapeDropsDegenerateAndRepeatedTriangles) {
    collision::CollisionMesh mesh;
    mesh.vertices = {{0, 0, 0}, {280, 0, 0}, {0, 280, 0}, {560, 0, 0}};
    const std::vector<std::array<uint32_t, 3>> triangles = {{0, 1, 2}, {1, 2, 0}, {2, 1, 0}, {0, 1, 3}, {0, 0, 2}};
    for (const auto& t : triangles) {
        collision::CollisionFace face;
        face.a = t[0];
        face.b = t[1];
        face.c = t[2];
        mesh.faces.push_back(face);
    }
    const ShapeRef shape = makeMeshShape(mesh, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 280)));
    ASSERT_TRUE(shape);
    // (1, 2, 0) repeats (0, 1, 2); (2, 1, 0) has the other winding; (0, 1, 3) is a line; (0, 0, 2) repeats a corner.
    EXPECT_EQ(shape->meshTriangles(), (std::vector<std::array<int, 3>>{{0, 1, 2}, {2, 1, 0}}));
    EXPECT_EQ(shape->meshVertices()[1], btVector3(1, 0, 1));
    EXPECT_FALSE(makeMeshShape(collision::CollisionMesh{}, glm::mat4(1.0f)));
}

} // namespace
} // namespace qz::physics
