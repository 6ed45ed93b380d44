#include "collision/BoxTree.h"
#include "collision/CollisionMesh.h"

#include "HitExpect.h"
#include "support/collision/CollisionMeshes.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace qz::collision {
namespace {

using testkit::CollisionRandom;

// A unit mesh: a mixed soup about the origin with its hierarchy built. As
// in a loaded unit, every face's group has its entry in the unit's group
// data (a group beyond it would, once appended, name a later unit's entry).
CollisionMesh unitMesh(uint32_t seed, size_t faces) {
    testkit::SoupOptions options;
    options.halfExtent = 20.0f;
    options.mixedFaces = true;
    options.groups = 3 + seed % 4;
    CollisionMesh mesh = testkit::randomSoup(seed, faces, options);
    for (CollisionFace& f : mesh.faces) f.group = uint16_t(f.group % options.groups);
    mesh.buildBih();
    return mesh;
}

// Faces reached from the root, each counted once per path that reaches it.
std::vector<int> reachCounts(const CollisionMesh& mesh) {
    std::vector<int> counts(mesh.faces.size(), 0);
    std::vector<uint32_t> work{mesh.root};
    while (!work.empty()) {
        const BihNode& node = mesh.nodes.at(work.back());
        work.pop_back();
        if (node.isLeaf()) {
            for (uint32_t pos = node.first; pos < node.first + node.count; ++pos) ++counts.at(mesh.faceOrder.at(pos));
        } else {
            work.push_back(node.first);
            work.push_back(node.first + 1);
        }
    }
    return counts;
}

TEST(Append, EmptyMeshAddsOnlyItsGroupData) {
    CollisionMesh merged = unitMesh(1, 50);
    const size_t nodes = merged.nodes.size();
    CollisionMesh empty;
    empty.groupTable = {-1, 4};
    empty.groupEnabled = {false, true};
    empty.buildBih();
    const size_t groups = merged.groupTable.size();
    merged.append(empty, {5, 5, 5});
    EXPECT_EQ(merged.nodes.size(), nodes);
    EXPECT_EQ(merged.faces.size(), 50u);
    EXPECT_TRUE(merged.roots.empty());
    ASSERT_EQ(merged.groupTable.size(), groups + 2);
    EXPECT_EQ(merged.groupTable.back(), 4);
    EXPECT_EQ(merged.groupEnabled[groups], false);
    EXPECT_EQ(merged.groupEnabled[groups + 1], true);
}

TEST(Append, OneUnitBecomesTheRootWithoutABoxTree) {
    const CollisionMesh unit = unitMesh(2, 300);
    CollisionMesh merged;
    merged.append(unit, {100, 0, 0});
    ASSERT_EQ(merged.roots, std::vector<uint32_t>{unit.root});
    finishMerge(merged);
    EXPECT_EQ(merged.root, unit.root);
    EXPECT_EQ(merged.nodes.size(), unit.nodes.size());

    CollisionMesh none;
    none.root = 7;
    finishMerge(none);
    EXPECT_EQ(none.root, 0u);
}

TEST(Append, TwoUnitsGetACopiedPairAndATopNode) {
    const CollisionMesh first = unitMesh(3, 200);
    const CollisionMesh second = unitMesh(4, 120);
    CollisionMesh merged;
    merged.append(first, {0, 0, 0});
    merged.append(second, {60, 0, 0});
    EXPECT_EQ(merged.roots, (std::vector<uint32_t>{0, uint32_t(first.nodes.size())}));
    finishMerge(merged);
    ASSERT_EQ(merged.nodes.size(), first.nodes.size() + second.nodes.size() + 3);
    EXPECT_EQ(merged.root, merged.nodes.size() - 1);
    const BihNode& top = merged.nodes[merged.root];
    EXPECT_EQ(top.count, 0u);
    EXPECT_EQ(top.first, merged.nodes.size() - 3);
    EXPECT_EQ(top.min, glm::min(first.nodes[first.root].min, second.nodes[second.root].min + glm::vec3(60, 0, 0)));
    EXPECT_EQ(top.max, glm::max(first.nodes[first.root].max, second.nodes[second.root].max + glm::vec3(60, 0, 0)));
}

struct Unit {
    CollisionMesh mesh;
    glm::vec3 offset;
};

std::vector<Unit> someUnits() {
    std::vector<Unit> units;
    for (uint32_t i = 0; i < 7; ++i)
        units.push_back({unitMesh(10 + i, 150 + 40 * i), glm::vec3(float(i % 3) * 45, float(i / 3) * 45, float(i % 2) * 7)});
    // One unit whose faces were edited after its hierarchy was built.
    Unit& stale = units[4];
    stale.mesh.faces.push_back(stale.mesh.faces[0]);
    std::swap(stale.mesh.faces.back().b, stale.mesh.faces.back().c);
    return units;
}

TEST(Append, MergedQueriesAnswerLikeEachUnit) {
    const std::vector<Unit> units = someUnits();
    CollisionMesh merged;
    std::vector<uint32_t> faceBase;
    for (const Unit& unit : units) {
        faceBase.push_back(uint32_t(merged.faces.size()));
        const CollisionMesh before = unit.mesh;
        merged.append(unit.mesh, unit.offset);
        EXPECT_EQ(unit.mesh.faceOrder, before.faceOrder); // never changed by being appended
    }
    EXPECT_EQ(units[4].mesh.faceOrder.size() + 1, units[4].mesh.faces.size());
    EXPECT_EQ(merged.roots.size(), units.size());
    finishMerge(merged);
    ASSERT_EQ(merged.faceOrder.size(), merged.faces.size());
    for (const int count : reachCounts(merged)) ASSERT_EQ(count, 1);

    // Groups keep their entries: a face's group indexes the same enable bit
    // and table value in the merged mesh as in its unit.
    for (size_t u = 0; u < units.size(); ++u) {
        const CollisionMesh& mesh = units[u].mesh;
        for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
            const CollisionFace& mine = mesh.faces[f];
            const CollisionFace& theirs = merged.faces[faceBase[u] + f];
            EXPECT_EQ(merged.isCandidate(theirs, 0xFF), mesh.isCandidate(mine, 0xFF));
            EXPECT_EQ(merged.groupTable.at(theirs.group), mesh.groupTable.at(mine.group));
            EXPECT_EQ(merged.vertices[theirs.a], mesh.vertices[mine.a] + units[u].offset);
        }
    }

    // Rays: the nearest of the units' answers (ray moved by minus each
    // offset), with face indices rebased; compared with brute force over the
    // merged mesh too.
    std::vector<CollisionMesh> rebuilt; // the stale unit as its copy in the merged mesh
    for (const Unit& unit : units) {
        rebuilt.push_back(unit.mesh);
        rebuilt.back().buildBih();
    }
    CollisionRandom random(31);
    int hits = 0;
    for (int i = 0; i < 1500; ++i) {
        const glm::vec3 origin = glm::vec3(45, 22, 3) + random.inBox(70.0f);
        const glm::vec3 direction = random.direction();
        const uint8_t mask = i % 2 ? 0xFF : kDefaultRayMask;
        const CollisionHit got = merged.raycastStatic(mask, origin, direction, 200.0f);
        CollisionHit nearest;
        for (size_t u = 0; u < units.size(); ++u) {
            CollisionHit h = rebuilt[u].raycastStatic(mask, origin - units[u].offset, direction, 200.0f);
            if (h.hit && (!nearest.hit || h.distance < nearest.distance)) {
                h.face += faceBase[u];
                nearest = h;
            }
        }
        ASSERT_EQ(got.hit, nearest.hit) << i;
        if (!got.hit) continue;
        ++hits;
        // The unit ray starts at a moved origin, so allow rounding.
        EXPECT_NEAR(got.distance, nearest.distance, 1e-4f * (1 + got.distance)) << i;
        const CollisionHit brute = testkit::bruteRaycast(merged, mask, origin, direction, 200.0f);
        EXPECT_NEAR(got.distance, brute.distance, 5e-7f * std::max(1.0f, brute.distance)) << i;
    }
    EXPECT_GT(hits, 100);

    // Closest points and sweeps over the merged tree against brute force.
    for (int i = 0; i < 500; ++i) {
        const glm::vec3 p = glm::vec3(45, 22, 3) + random.inBox(60.0f);
        const CollisionHit got = merged.closestPointStatic(0xFF, p, 15.0f);
        const CollisionHit want = testkit::bruteClosestPoint(merged, 0xFF, p, 15.0f);
        ASSERT_EQ(got.hit, want.hit) << i;
        if (got.hit) {
            EXPECT_EQ(got.distance, want.distance) << i;
        }
        const glm::vec3 motion = random.inBox(20.0f);
        const CollisionHit swept = merged.sweepCapsule(0x77, p, p + glm::vec3(0, 0, 3), 1.0f, motion);
        const CollisionHit sweptWant = testkit::bruteSweepCapsule(merged, 0x77, p, p + glm::vec3(0, 0, 3), 1.0f, motion);
        ASSERT_EQ(swept.hit, sweptWant.hit) << i;
        if (swept.hit) {
            EXPECT_EQ(swept.distance, sweptWant.distance) << i;
        }
    }
}

TEST(Append, AppendingAMeshToItself) {
    CollisionMesh mesh = unitMesh(40, 60);
    mesh.append(mesh, {100, 0, 0});
    ASSERT_EQ(mesh.faces.size(), 120u);
    EXPECT_EQ(mesh.faces[60].a, mesh.faces[0].a + 180);
    EXPECT_EQ(mesh.vertices[180], mesh.vertices[0] + glm::vec3(100, 0, 0));
    EXPECT_EQ(mesh.roots, std::vector<uint32_t>{uint32_t(mesh.nodes.size() / 2)});
}

TEST(BoxTree, RejectsItemsItCannotBuildOn) {
    CollisionMesh mesh = unitMesh(41, 30);
    std::vector<uint32_t> items{0, 1, 2};
    EXPECT_THROW(buildBoxTree(mesh, items, 0, 0), std::runtime_error);
    EXPECT_THROW(buildBoxTree(mesh, items, 2, 2), std::runtime_error);
    items[1] = uint32_t(mesh.nodes.size());
    EXPECT_THROW(buildBoxTree(mesh, items, 0, 3), std::runtime_error);
    const size_t nodes = mesh.nodes.size();
    const BihNode one = buildBoxTree(mesh, items, 0, 1);
    EXPECT_EQ(mesh.nodes.size(), nodes);
    EXPECT_EQ(one.first, mesh.nodes[0].first);
    EXPECT_EQ(one.count, mesh.nodes[0].count);
}

} // namespace
} // namespace qz::collision
