// Loose pieces of broken objects: kept by key, built with their model's mass,
// hinged to the pieces they hang from, or carried by a jointed part.
#include "physics/BreakablePieces.h"
#include "physics/Scene.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"
#include "support/physics/PhysicsWorld.h"

#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <optional>

namespace qz::physics {
namespace {

using Access = SceneTestAccess;

constexpr float kDt = 1.0f / 60.0f;

const LoosePiece* pieceOf(const Scene& scene, uint32_t key) {
    for (const LoosePiece& p : Access::impl(scene).pieces_)
        if (p.key == key) return &p;
    return nullptr;
}

TEST(BreakablePieces, BuiltKeptAndRemoved) {
    Scene scene;
    const ObjectPhysics heavy = testkit::boxModel({20, 20, 20}, 4, {0, 0, 10});
    const ObjectPhysics massless = testkit::boxModel({20, 20, 20}, 0);
    std::vector<PieceRequest> requests = {pieceRequest(1, &heavy, {0, 0, 100}), pieceRequest(2, &massless, {100, 0, 100}),
                                          pieceRequest(3, nullptr, {0, 0, 0})};
    requests[0].linearVelocity = {280, 0, 0};
    requests[0].angularVelocity = {0, 0, 2};
    scene.syncBreakablePieces(requests);
    Scene::Impl& impl = Access::impl(scene);
    ASSERT_EQ(impl.pieces_.size(), 2u) << "a piece without a model is ignored";
    const Body& first = *impl.bodies_.find(pieceOf(scene, 1)->body);
    EXPECT_FLOAT_EQ(1.0f / first.rigid->getInvMass(), 4.0f);
    EXPECT_EQ(first.layer, kLayerLoose);
    EXPECT_EQ(first.rigid->getLinearVelocity(), btVector3(1, 0, 0));
    EXPECT_EQ(first.rigid->getAngularVelocity(), btVector3(0, 0, 2));
    EXPECT_NEAR(first.rigid->getCenterOfMassPosition().z() * 280.0f, 110.0f, 1e-3f);
    const Body& second = *impl.bodies_.find(pieceOf(scene, 2)->body);
    EXPECT_FLOAT_EQ(1.0f / second.rigid->getInvMass(), 666.0f);
    const btVector3 inertia = second.rigid->getInvInertiaDiagLocal();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(inertia[k], 78400.0f / 106560.0f, 1e-5f);
    EXPECT_EQ(pieceOf(scene, 2)->centreOfMass, glm::vec3(0, 0, 20));

    // The same key with another transform: nothing moves.
    const btVector3 before = first.rigid->getCenterOfMassPosition();
    requests[0].transform = glm::translate(glm::mat4(1.0f), glm::vec3(500, 500, 500));
    scene.syncBreakablePieces(requests);
    EXPECT_EQ(impl.bodies_.find(pieceOf(scene, 1)->body)->rigid->getCenterOfMassPosition(), before);

    scene.syncBreakablePieces({});
    EXPECT_TRUE(impl.pieces_.empty());
    int bodies = 0;
    impl.bodies_.forEach([&](Body&) { ++bodies; });
    EXPECT_EQ(bodies, 0);
}

TEST(BreakablePieces, HingesFollowTheirParents) {
    struct Case {
        bool limited;
        float lo, hi;
        float low, high; // the constraint's limits
    };
    const Case cases[] = {{true, 0.3f, 1.2f, 0.0f, 1.2f}, {true, -0.5f, -0.1f, -0.5f, 0.0f}};
    const ObjectPhysics model = testkit::boxModel({20, 20, 20}, 2);
    for (const Case& c : cases) {
        Scene scene;
        Scene::Impl& impl = Access::impl(scene);
        PieceRequest parent = pieceRequest(10, &model, {0, 0, 100});
        PieceRequest child = pieceRequest(11, &model, {0, 0, 80});
        child.parentKey = 10;
        child.hingePivot = {0, 0, 90};
        child.hingeAxis = {0, 3, 0};
        child.hingeLimited = c.limited;
        child.hingeMin = c.lo;
        child.hingeMax = c.hi;
        scene.syncBreakablePieces(std::vector<PieceRequest>{parent, child});
        const LoosePiece* hung = pieceOf(scene, 11);
        ASSERT_NE(hung->hinge, nullptr);
        EXPECT_EQ(hung->parentKey, 10u);
        EXPECT_FLOAT_EQ(hung->hinge->getLowerLimit(), c.low);
        EXPECT_FLOAT_EQ(hung->hinge->getUpperLimit(), c.high);
        EXPECT_EQ(impl.bullet_.world->getNumConstraints(), 1);

        // The parent goes: the hinge goes in the same call.
        scene.syncBreakablePieces(std::vector<PieceRequest>{child});
        EXPECT_EQ(pieceOf(scene, 11)->hinge, nullptr);
        EXPECT_EQ(pieceOf(scene, 11)->parentKey, 0u);
        EXPECT_EQ(impl.bullet_.world->getNumConstraints(), 0);
        const float z = impl.bodies_.centreOfMass(pieceOf(scene, 11)->body).z();
        for (int i = 0; i < 10; ++i) scene.step(kDt);
        EXPECT_LT(impl.bodies_.centreOfMass(pieceOf(scene, 11)->body).z(), z - 0.01f) << "it falls freely";
    }
}

TEST(BreakablePieces, APartCarriesOnePieceAsItsShape) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    MultibodyPartRequest part;
    part.hinge = false;
    part.mass = 3.0f;
    part.axis = {0, 0, 1};
    part.pivot = {0, 0, 50};
    scene.syncMultibodies({{5, &part}}, {});
    const float mass = 1.0f / impl.bodies_.find(impl.multibodyParts_[0].body)->rigid->getInvMass();
    const ObjectPhysics a = testkit::boxModel({20, 20, 20}, 2), b = testkit::sphereModel(30, 9);
    PieceRequest first = pieceRequest(20, &a, {0, 0, 0}), second = pieceRequest(21, &b, {0, 0, 0});
    first.partKey = second.partKey = 5;
    PieceRequest stray = pieceRequest(22, &a, {0, 0, 0});
    stray.partKey = 99;
    scene.syncBreakablePieces(std::vector<PieceRequest>{first, second, stray});
    EXPECT_TRUE(impl.pieces_.empty()) << "pieces on parts get no body of their own";
    const Body& body = *impl.bodies_.find(impl.multibodyParts_[0].body);
    EXPECT_TRUE(impl.multibodyParts_[0].carriesPiece);
    EXPECT_EQ(body.layer, kLayerLoose);
    EXPECT_EQ(body.quality, MotionQuality::LinearCast);
    ASSERT_EQ(body.shape->children().size(), 1u);
    EXPECT_EQ(body.shape->children()[0].shape->children()[0].shape->kind(), Shape::Kind::Box)
        << "the first piece's box, not the second's sphere";
    EXPECT_FLOAT_EQ(1.0f / body.rigid->getInvMass(), mass) << "the part keeps its mass";
}

TEST(BreakablePieces, FallingPiecesComeToRestOnAUnitMesh) {
    // A floor of two triangles 400 units below where the pieces start: a
    // small cube, and a slab as thin as a plank (20 units), dropped from
    // 400 and 2000 units; each falls and rests on the floor, never through
    // it, however fast it has fallen by then.
    const collision::CollisionMesh floor =
        testkit::meshOf({{glm::vec3(-1000, -1000, 0), glm::vec3(1000, -1000, 0), glm::vec3(1000, 1000, 0)},
                         {glm::vec3(-1000, -1000, 0), glm::vec3(1000, 1000, 0), glm::vec3(-1000, 1000, 0)}});
    struct Case {
        glm::vec3 size;
        float height;
    };
    for (const Case& c : {Case{{20, 20, 20}, 400}, Case{{200, 300, 20}, 400}, Case{{200, 300, 20}, 2000},
                          Case{{40, 40, 10}, 2000}}) {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y << " x " << c.size.z << " from " << c.height);
        Scene scene;
        const UnitMeshRequest units[] = {{"u", &floor, {0, 0, -c.height}}};
        scene.setUnitMeshes(units);
        const ObjectPhysics model = testkit::boxModel(c.size, 10, {0, 0, -c.size.z / 2.0f});
        scene.syncBreakablePieces(std::vector<PieceRequest>{pieceRequest(1, &model, {0, 0, 0})});
        for (int k = 0; k < 300; ++k) scene.step(kDt);
        const std::optional<glm::mat4> m = scene.bodyMatrix(int(1));
        ASSERT_TRUE(m);
        EXPECT_NEAR((*m)[3][2], -c.height + c.size.z, 2.0f);
    }
}

/// A floor at z = 0 with a walled pit of `depth` under an opening of `half`
/// each way from `centre`, as two triangles a quad.
collision::CollisionMesh pitMesh(glm::vec2 centre, glm::vec2 half, float depth) {
    std::vector<std::array<glm::vec3, 3>> triangles;
    const auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        triangles.push_back({a, b, c});
        triangles.push_back({a, c, d});
    };
    const float x0 = centre.x - half.x, x1 = centre.x + half.x, y0 = centre.y - half.y, y1 = centre.y + half.y;
    const float far = 3000.0f, low = -depth;
    quad({x0 - far, y0 - far, 0}, {x1 + far, y0 - far, 0}, {x1 + far, y0, 0}, {x0 - far, y0, 0});
    quad({x0 - far, y1, 0}, {x1 + far, y1, 0}, {x1 + far, y1 + far, 0}, {x0 - far, y1 + far, 0});
    quad({x0 - far, y0, 0}, {x0, y0, 0}, {x0, y1, 0}, {x0 - far, y1, 0});
    quad({x1, y0, 0}, {x1 + far, y0, 0}, {x1 + far, y1, 0}, {x1, y1, 0});
    quad({x0, y0, low}, {x1, y0, low}, {x1, y1, low}, {x0, y1, low});
    quad({x0, y0, low}, {x0, y1, low}, {x0, y1, 0}, {x0, y0, 0});
    quad({x1, y1, low}, {x1, y0, low}, {x1, y0, 0}, {x1, y1, 0});
    quad({x1, y0, low}, {x0, y0, low}, {x0, y0, 0}, {x1, y0, 0});
    quad({x0, y1, low}, {x1, y1, low}, {x1, y1, 0}, {x0, y1, 0});
    return testkit::meshOf(std::span<const std::array<glm::vec3, 3>>(triangles));
}

TEST(BreakablePieces, TheHalvesOfABoardThatFillsAPitLandOnItsFloor) {
    // A 400 x 300 x 20 board broken in two halves that fill the opening of
    // a pit as deep as 400 or 700 units, in a unit at the world's origin or
    // placed away from it: both halves fall flat, scraping the walls, and
    // come to rest on the pit's floor.
    const glm::vec2 at(1500.0f, -1500.0f);
    const ObjectPhysics left = testkit::boxModel({200, 300, 20}, 10, {-100, 0, -10});
    const ObjectPhysics right = testkit::boxModel({200, 300, 20}, 10, {100, 0, -10});
    struct Case {
        float depth;
        glm::vec3 offset;
    };
    for (const Case& c : {Case{400, {0, 0, 0}}, Case{700, {0, 0, 0}}, Case{400, {3500, 7000, 0}},
                          Case{700, {3500, 7000, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.depth << " deep at " << c.offset.x << ", " << c.offset.y);
        const collision::CollisionMesh pit = pitMesh(at, {200.0f, 150.0f}, c.depth);
        Scene scene;
        const UnitMeshRequest units[] = {{"u", &pit, c.offset}};
        scene.setUnitMeshes(units);
        const glm::vec3 board = c.offset + glm::vec3(at, 0.0f);
        scene.syncBreakablePieces(
            std::vector<PieceRequest>{pieceRequest(1, &left, board), pieceRequest(2, &right, board)});
        for (int k = 0; k < 300; ++k) scene.step(kDt);
        for (const int key : {1, 2}) {
            SCOPED_TRACE(key);
            const std::optional<glm::mat4> m = scene.bodyMatrix(key);
            ASSERT_TRUE(m);
            const glm::vec3 origin((*m)[3]);
            EXPECT_NEAR(origin.z, -c.depth + 20.0f, 2.0f);
            EXPECT_NEAR(origin.x, board.x, 2.0f);
            EXPECT_NEAR(origin.y, board.y, 2.0f);
            EXPECT_GT((*m)[2][2], 0.999f) << "lying flat";
        }
    }
}

} // namespace
} // namespace qz::physics
