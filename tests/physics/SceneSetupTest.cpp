// The physics scene's construction, its layer table and the contact rule of
// kicked pieces, and the named bodies with their identifiers.
#include "physics/Scene.h"

#include "support/physics/PhysicsScene.h"

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <gtest/gtest.h>

#include <bit>

namespace qz::physics {
namespace {

using Access = SceneTestAccess;

TEST(SceneSetup, WorldSettings) {
    Scene scene;
    const Scene::Impl& impl = Access::impl(scene);
    const btVector3 g = impl.bullet_.world->getGravity();
    EXPECT_EQ(g.x(), 0.0f);
    EXPECT_EQ(g.y(), 0.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(g.z()), 0xC193331Bu);
    const btContactSolverInfo& info = impl.bullet_.world->getSolverInfo();
    EXPECT_EQ(info.m_linearSlop, 1.0f / 280.0f);
    EXPECT_EQ(info.m_numIterations, 10);
    EXPECT_EQ(info.m_erp, 0.2f);
    EXPECT_EQ(info.m_erp2, 0.2f);
    EXPECT_TRUE(info.m_splitImpulse);
    EXPECT_TRUE(info.m_solverMode & SOLVER_USE_WARMSTARTING);
    EXPECT_FALSE(info.m_solverMode & SOLVER_RANDMIZE_ORDER);
}

/// The twelve pairs, written out as the layer table lists them.
bool listedPair(unsigned a, unsigned b) {
    static const std::pair<unsigned, unsigned> pairs[] = {{1, 2}, {2, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4},
                                                          {2, 5}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {6, 6}};
    for (auto [x, y] : pairs)
        if ((x == a && y == b) || (x == b && y == a)) return true;
    return false;
}

TEST(SceneSetup, LayerMatrixMatchesThePairList) {
    // Two overlapping weightless boxes per pair of layers: after a step they
    // have contact points exactly when the pair collides.
    for (unsigned a = 0; a < kLayerCount; ++a) {
        for (unsigned b = a; b < kLayerCount; ++b) {
            EXPECT_EQ(layersCollide(a, b), listedPair(a, b)) << a << "," << b;
            Scene scene;
            const BodyId first = Access::addProbe(scene, {.name = "x0", .layer = uint8_t(a), .halfExtents = glm::vec3(20), .gravityFactor = 0});
            const BodyId second = Access::addProbe(
                scene, {.name = "x1", .layer = uint8_t(b), .position = {30, 0, 0}, .halfExtents = glm::vec3(20), .gravityFactor = 0});
            scene.step(1.0f / 60.0f);
            EXPECT_EQ(Access::contactPoints(scene, first, second) > 0, listedPair(a, b)) << a << "," << b;
        }
    }
}

TEST(SceneSetup, KickedContactNormals) {
    struct Case {
        btVector3 normal;
        bool kept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{{0, 0, 1}, true},     {{0, 0, -1}, true},        {{1, 0, 0}, false},
                          {{0, 0, 0}, true},     {{0.4f, 0, 0.92f}, true},   {{0.5f, 0, 0.8f}, false},
                          {{0, 0, 3}, true},     {{nan, 0, 1}, false},      {{1e-30f, 0, 1e-30f}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(keepsKickedContact(c.normal), c.kept) << c.normal.x() << " " << c.normal.y() << " " << c.normal.z();
}

TEST(SceneSetup, KickedPieceMeetsFloorsButNotWalls) {
    // A wall (vertical box) and a floor of the static world; a kicked loose
    // box touching both keeps only the floor's contacts.
    for (const bool kicked : {false, true}) {
        Scene scene;
        const BodyId floor = Access::addProbe(scene, {.name = "x0", .layer = kLayerWorld, .position = {0, 0, -100},
                                                      .halfExtents = glm::vec3(500, 500, 100), .motion = MotionType::Static});
        const BodyId wall = Access::addProbe(scene, {.name = "x1", .layer = kLayerWorld, .position = {129, 0, 100},
                                                     .halfExtents = glm::vec3(100, 500, 100), .motion = MotionType::Static});
        const BodyId piece = Access::addProbe(scene, {.name = "x2", .position = {0, 0, 29}, .halfExtents = glm::vec3(30)});
        if (kicked) Access::impl(scene).bodies_.setUserData(piece, kUserDataKicked);
        scene.step(1.0f / 60.0f);
        EXPECT_GT(Access::contactPoints(scene, piece, floor), 0) << kicked;
        EXPECT_EQ(Access::contactPoints(scene, piece, wall) > 0, !kicked);
    }
}

TEST(SceneBodies, FreshIdsSkipReservedIndices) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    impl.savedIds_["saved"] = BodyId::make(5, 2);
    impl.reservedIndices_.insert(5);
    std::vector<uint32_t> indices;
    for (int k = 0; k < 9; ++k) indices.push_back(Access::addProbe(scene, {.name = "n" + std::to_string(k)}).index());
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 6, 7, 8, 9}));
    const BodyId saved = Access::addProbe(scene, {.name = "saved"});
    EXPECT_EQ(saved, BodyId::make(5, 2));
    EXPECT_TRUE(impl.savedIds_.empty());
    EXPECT_TRUE(impl.reservedIndices_.empty());

    BodyId two = BodyId::make(2, 0);
    impl.destroyBody(two);
    EXPECT_FALSE(two.valid());
    EXPECT_EQ(Access::addProbe(scene, {.name = "again"}), BodyId::make(2, 0));
}

TEST(SceneBodies, NoBodyPastTheTable) {
    Scene scene;
    Scene::Impl& impl = Access::impl(scene);
    impl.usedIndices_.assign(kMaxBodies, true);
    EXPECT_FALSE(Access::addProbe(scene, {.name = "full"}).valid());
    EXPECT_EQ(impl.usedIndices_.size(), kMaxBodies);
    impl.savedIds_["far"] = BodyId::make(kMaxBodies, 0);
    impl.usedIndices_.clear();
    EXPECT_FALSE(Access::addProbe(scene, {.name = "far"}).valid());
    EXPECT_TRUE(impl.usedIndices_.empty());
}

} // namespace
} // namespace qz::physics
