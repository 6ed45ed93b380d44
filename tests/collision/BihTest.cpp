#include "collision/CollisionMesh.h"

#include "support/collision/CollisionMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace qz::collision {
namespace {

using testkit::meshOf;

// A small triangle whose centroid is exactly `c` (corners c + (-1,-1,0),
// c + (2,-1,0), c + (-1,2,0)).
std::array<glm::vec3, 3> around(glm::vec3 c) {
    return {c + glm::vec3(-1, -1, 0), c + glm::vec3(2, -1, 0), c + glm::vec3(-1, 2, 0)};
}

CollisionMesh meshAround(std::initializer_list<glm::vec3> centroids) {
    CollisionMesh mesh;
    for (const glm::vec3 c : centroids) {
        const auto t = around(c);
        const uint32_t first = uint32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), t.begin(), t.end());
        mesh.faces.push_back({first, first + 1, first + 2, 0, 0xFF, 0, 0, 0});
    }
    mesh.buildBih();
    return mesh;
}

std::vector<uint32_t> leafFaces(const CollisionMesh& mesh, const BihNode& leaf) {
    std::vector<uint32_t> faces(mesh.faceOrder.begin() + leaf.first, mesh.faceOrder.begin() + leaf.first + leaf.count);
    std::sort(faces.begin(), faces.end());
    return faces;
}

TEST(BuildBih, MeshWithoutFacesHasNoHierarchyAndNoHits) {
    CollisionMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}};
    mesh.nodes.resize(3);
    mesh.faceOrder = {0, 1};
    mesh.root = 2;
    mesh.roots = {1};
    mesh.buildBih();
    EXPECT_TRUE(mesh.nodes.empty());
    EXPECT_TRUE(mesh.faceOrder.empty());
    EXPECT_TRUE(mesh.roots.empty());
    EXPECT_EQ(mesh.root, 0u);
    EXPECT_FALSE(mesh.raycast(0xFF, {0, 0, 1}, {0, 0, -1}, 100).hit);
    EXPECT_FALSE(mesh.closestPoint(0xFF, {0, 0, 0}, 100).hit);
    EXPECT_FALSE(mesh.sweepCapsule(0xFF, {0, 0, 0}, {0, 0, 1}, 1, {1, 0, 0}).hit);
}

TEST(BuildBih, UpToFourFacesMakeOneLeafRoot) {
    for (uint32_t count = 1; count <= 4; ++count) {
        CollisionMesh mesh;
        for (uint32_t i = 0; i < count; ++i) {
            const auto t = around({float(i) * 10, 0, 0});
            mesh.vertices.insert(mesh.vertices.end(), t.begin(), t.end());
            mesh.faces.push_back({3 * i, 3 * i + 1, 3 * i + 2, 0, 0xFF, 0, 0, 0});
        }
        mesh.buildBih();
        ASSERT_EQ(mesh.nodes.size(), 1u) << count;
        EXPECT_EQ(mesh.nodes[0].first, 0u);
        EXPECT_EQ(mesh.nodes[0].count, count);
        EXPECT_EQ(mesh.nodes[0].min, glm::vec3(-1, -1, 0));
        EXPECT_EQ(mesh.nodes[0].max, glm::vec3(float(count - 1) * 10 + 2, 2, 0));
    }
}

TEST(BuildBih, FiveFacesAlongXSplitTwoAndThree) {
    // Face indices deliberately out of x order.
    const CollisionMesh mesh = meshAround({{40, 0, 0}, {0, 0, 0}, {30, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    ASSERT_EQ(mesh.nodes.size(), 3u);
    EXPECT_EQ(mesh.nodes[0].count, 0u);
    EXPECT_EQ(mesh.nodes[0].first, 1u);
    const BihNode& left = mesh.nodes[1];
    const BihNode& right = mesh.nodes[2];
    EXPECT_EQ(left.first, 0u);
    EXPECT_EQ(left.count, 2u);
    EXPECT_EQ(right.first, 2u);
    EXPECT_EQ(right.count, 3u);
    EXPECT_EQ(leafFaces(mesh, left), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(leafFaces(mesh, right), (std::vector<uint32_t>{0, 2, 4}));
    EXPECT_EQ(left.min, glm::vec3(-1, -1, 0));
    EXPECT_EQ(left.max, glm::vec3(12, 2, 0));
    EXPECT_EQ(right.min, glm::vec3(19, -1, 0));
    EXPECT_EQ(mesh.nodes[0].max, glm::vec3(42, 2, 0));
}

TEST(BuildBih, CoincidingCentroidsStayInOneLeaf) {
    CollisionMesh mesh;
    mesh.vertices = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
    for (int i = 0; i < 9; ++i) mesh.faces.push_back({0, 1, 2, uint8_t(i == 4 ? 0x40 : 0), 0xFF, 0, 0, 0});
    mesh.buildBih();
    ASSERT_EQ(mesh.nodes.size(), 1u);
    EXPECT_EQ(mesh.nodes[0].count, 9u);
}

TEST(BuildBih, SplitAxisTiesPreferXThenY) {
    struct Case {
        const char* name;
        std::vector<glm::vec3> centroids;
        std::vector<uint32_t> left; // faces of the two-face left leaf
    };
    // Each set separates differently along x, y and z, so the left leaf
    // names the axis the root split on.
    const Case cases[] = {
        {"x and y extents equal, z smaller",
         {{0, 4, 0}, {1, 0, 1}, {2, 3, 0}, {3, 1, 1}, {4, 2, 0}},
         {0, 1}},
        {"y and z extents equal, x smaller",
         {{0, 0, 4}, {1, 4, 0}, {0, 3, 1}, {1, 1, 3}, {0, 2, 2}},
         {0, 3}},
        {"z largest",
         {{0, 0, 0}, {1, 1, 9}, {0, 2, 3}, {1, 3, 6}, {0, 0, 1}},
         {0, 4}},
    };
    for (const Case& c : cases) {
        CollisionMesh mesh;
        for (const glm::vec3 centroid : c.centroids) {
            const auto t = around(centroid);
            const uint32_t first = uint32_t(mesh.vertices.size());
            mesh.vertices.insert(mesh.vertices.end(), t.begin(), t.end());
            mesh.faces.push_back({first, first + 1, first + 2, 0, 0xFF, 0, 0, 0});
        }
        mesh.buildBih();
        ASSERT_EQ(mesh.nodes.size(), 3u) << c.name;
        EXPECT_EQ(leafFaces(mesh, mesh.nodes[1]), c.left) << c.name;
    }
}

// Structural checks on one hierarchy: children adjacent and after their
// parent, every face in exactly one leaf, leaves of at most four faces
// unless their centroids coincide, boxes exactly those of their faces, and
// the depth within log2(n / 4) + 2.
void expectWellFormed(const CollisionMesh& mesh) {
    const size_t n = mesh.faces.size();
    ASSERT_EQ(mesh.faceOrder.size(), n);
    std::vector<int> seen(n, 0);
    struct Item {
        uint32_t node;
        int depth;
    };
    std::vector<Item> work{{mesh.root, 1}};
    int maxDepth = 0;
    size_t visited = 0;
    while (!work.empty()) {
        const Item item = work.back();
        work.pop_back();
        ASSERT_LT(item.node, mesh.nodes.size());
        ++visited;
        maxDepth = std::max(maxDepth, item.depth);
        const BihNode& node = mesh.nodes[item.node];
        glm::vec3 lo(INFINITY), hi(-INFINITY);
        if (node.isLeaf()) {
            ASSERT_LE(size_t(node.first) + node.count, n);
            glm::vec3 clo(INFINITY), chi(-INFINITY);
            for (uint32_t pos = node.first; pos < node.first + node.count; ++pos) {
                const CollisionFace& f = mesh.faces[mesh.faceOrder[pos]];
                ++seen[mesh.faceOrder[pos]];
                const glm::vec3 centroid = (mesh.vertices[f.a] + mesh.vertices[f.b] + mesh.vertices[f.c]) / 3.0f;
                clo = glm::min(clo, centroid);
                chi = glm::max(chi, centroid);
                for (const uint32_t v : {f.a, f.b, f.c}) {
                    lo = glm::min(lo, mesh.vertices[v]);
                    hi = glm::max(hi, mesh.vertices[v]);
                }
            }
            if (node.count > 4) {
                EXPECT_EQ(clo, chi) << "leaf of " << node.count << " faces";
            }
        } else {
            ASSERT_GT(node.first, item.node);
            ASSERT_LT(node.first + 1, mesh.nodes.size());
            for (const uint32_t child : {node.first, node.first + 1}) {
                lo = glm::min(lo, mesh.nodes[child].min);
                hi = glm::max(hi, mesh.nodes[child].max);
                work.push_back({child, item.depth + 1});
            }
        }
        EXPECT_EQ(node.min, lo);
        EXPECT_EQ(node.max, hi);
    }
    EXPECT_EQ(visited, mesh.nodes.size());
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(seen[i], 1) << "face " << i;
    EXPECT_LE(maxDepth, int(std::ceil(std::log2(std::max<double>(1.0, double(n) / 4)))) + 2);
}

TEST(BuildBih, RandomMeshesGiveWellFormedRepeatableHierarchies) {
    testkit::SoupOptions mixed;
    mixed.mixedFaces = true; // flag 0x40 faces and degenerate faces are placed too
    const CollisionMesh meshes[] = {
        testkit::randomSoup(1, 1000, mixed),
        testkit::randomSoup(2, 777),
        testkit::randomTerrain(3, 40, 25, 4.0f, mixed),
        testkit::randomSoup(4, 5),
    };
    for (CollisionMesh mesh : meshes) {
        mesh.buildBih();
        expectWellFormed(mesh);
        const std::vector<BihNode> nodes = mesh.nodes;
        const std::vector<uint32_t> order = mesh.faceOrder;
        mesh.buildBih();
        ASSERT_EQ(mesh.nodes.size(), nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(mesh.nodes[i].min, nodes[i].min);
            EXPECT_EQ(mesh.nodes[i].max, nodes[i].max);
            EXPECT_EQ(mesh.nodes[i].first, nodes[i].first);
            EXPECT_EQ(mesh.nodes[i].count, nodes[i].count);
        }
        EXPECT_EQ(mesh.faceOrder, order);
    }
}

TEST(BuildBih, NonFiniteVerticesStillGiveAHierarchy) {
    CollisionMesh mesh = testkit::randomSoup(5, 200);
    for (size_t i = 0; i < mesh.vertices.size(); i += 7) mesh.vertices[i].x = std::nanf("");
    for (size_t i = 3; i < mesh.vertices.size(); i += 11) mesh.vertices[i].y = INFINITY;
    mesh.buildBih();
    std::vector<int> seen(mesh.faces.size(), 0);
    for (const BihNode& node : mesh.nodes)
        if (node.isLeaf())
            for (uint32_t pos = node.first; pos < node.first + node.count; ++pos) ++seen[mesh.faceOrder[pos]];
    for (const int s : seen) EXPECT_EQ(s, 1);
    (void)mesh.raycast(0xFF, {0, 0, 0}, {1, 0.2f, 0.1f}, 1000);
    (void)mesh.closestPoint(0xFF, {0, 0, 0}, 1000);
    (void)mesh.sweepCapsule(0xFF, {0, 0, 0}, {0, 0, 3}, 1, {20, 0, 0});
}

TEST(BuildBih, FaceNamingAMissingVertexThrowsAndLeavesTheMesh) {
    CollisionMesh mesh = meshOf({{glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)}});
    mesh.faces.push_back({0, 1, 3, 0, 0xFF, 0, 0, 0});
    try {
        mesh.buildBih();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "collision mesh: face 1 names vertex 3 of 3");
    }
    EXPECT_EQ(mesh.nodes.size(), 1u);
    EXPECT_EQ(mesh.faceOrder.size(), 1u);
}

} // namespace
} // namespace qz::collision
