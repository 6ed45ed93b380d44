// The ray casts' walk against a copy of the binary hierarchy walk it
// replaced: the same hit, distance, face, point and normal for every ray,
// on meshes full of faces hit at one distance.
#include "collision/BoxTree.h"
#include "collision/CollisionMesh.h"
#include "collision/Triangle.h"

#include "support/collision/CollisionMeshes.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qz::collision {
namespace {

using testkit::CollisionRandom;

constexpr float kInf = std::numeric_limits<float>::infinity();

// --- the reference: the binary walk over `nodes` ---------------------------

struct RefSpan {
    float near;
    float far;
};

struct RefRay {
    glm::vec3 origin;
    glm::vec3 direction;
    float length;
    glm::vec3 reciprocal;
    bool flat[3] = {false, false, false};

    RefRay(glm::vec3 o, glm::vec3 d) : origin(o), direction(d), length(glm::length(d)) {
        for (int i = 0; i < 3; ++i) {
            float c = d[i];
            if (std::fabs(c) <= 1e-20f) {
                c = std::copysign(1e-20f, c);
                flat[i] = true;
            }
            reciprocal[i] = 1.0f / c;
        }
    }
};

RefSpan refSlab(const RefRay& ray, const BihNode& node) {
    const glm::vec3 t1 = (node.min - ray.origin) * ray.reciprocal;
    const glm::vec3 t2 = (node.max - ray.origin) * ray.reciprocal;
    float tNear = -kInf;
    float tFar = kInf;
    for (int i = 0; i < 3; ++i) {
        if (ray.flat[i]) {
            if (ray.origin[i] >= node.min[i] && ray.origin[i] <= node.max[i]) continue;
            return {kInf, -kInf};
        }
        const float lo = t1[i] < t2[i] ? t1[i] : t2[i];
        const float hi = t1[i] < t2[i] ? t2[i] : t1[i];
        if (lo > tNear) tNear = lo;
        if (hi < tFar) tFar = hi;
    }
    if (tNear < 0.0f) tNear = 0.0f;
    return {tNear, tFar};
}

float refEntry(const RefSpan& s, float best) {
    return s.near > std::min(s.far, best) ? kInf : s.near;
}

// Depth first from the root, the nearer child first (on equal entries the
// right child), every face at a distance up to the best so far replacing it.
CollisionHit referenceRaycast(const CollisionMesh& mesh, uint8_t mask, glm::vec3 origin, glm::vec3 direction,
                              float maxDistance) {
    CollisionHit result;
    const float length = glm::length(direction);
    if (!(length > 0.0f) || mesh.nodes.empty() || mesh.root >= mesh.nodes.size()) return result;
    const RefRay ray(origin, direction / length);
    struct Pending {
        uint32_t node;
        RefSpan span;
    };
    std::vector<Pending> stack{{mesh.root, refSlab(ray, mesh.nodes[mesh.root])}};
    float best = maxDistance;
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        if (!(p.span.near <= p.span.far && p.span.near <= best && std::isfinite(p.span.near))) continue;
        const BihNode& node = mesh.nodes[p.node];
        if (!node.isLeaf()) {
            const Pending left{node.first, refSlab(ray, mesh.nodes[node.first])};
            const Pending right{node.first + 1, refSlab(ray, mesh.nodes[node.first + 1])};
            const bool leftFirst = refEntry(right.span, best) > refEntry(left.span, best);
            stack.push_back(leftFirst ? right : left);
            stack.push_back(leftFirst ? left : right);
            continue;
        }
        for (uint32_t pos = node.first; pos < node.first + node.count; ++pos) {
            const uint32_t index = mesh.faceOrder[pos];
            const CollisionFace& face = mesh.faces[index];
            if (!mesh.isCandidate(face, mask)) continue;
            const std::optional<float> t = rayTriangle(ray.origin, ray.direction, ray.length, mesh.vertices[face.a],
                                                       mesh.vertices[face.b], mesh.vertices[face.c]);
            if (!t || !(*t >= 0.0f && *t <= best)) continue;
            glm::vec3 normal = mesh.faceNormal(index);
            if (glm::dot(normal, ray.direction) > 0.0f) normal = -normal;
            result = {*t, ray.origin + ray.direction * *t, normal, index, -1, true};
            best = *t;
        }
    }
    return result;
}

// --- fixtures ---------------------------------------------------------------

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult sameHit(const CollisionHit& got, const CollisionHit& want) {
    if (got.hit != want.hit) return ::testing::AssertionFailure() << "hit " << got.hit << " want " << want.hit;
    if (!got.hit) return ::testing::AssertionSuccess();
    if (!sameBits(got.distance, want.distance) || got.face != want.face || got.point != want.point ||
        got.normal != want.normal || got.piece != want.piece)
        return ::testing::AssertionFailure() << "face " << got.face << " at " << got.distance << ", want face "
                                             << want.face << " at " << want.distance;
    return ::testing::AssertionSuccess();
}

void addTriangle(CollisionMesh& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, uint8_t categories = 0xFF) {
    const uint32_t first = uint32_t(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), {a, b, c});
    mesh.faces.push_back({first, first + 1, first + 2, 0, categories, 0, 0, 0});
}

// Floors of unit grid cells at z = 0, 1 and 2, two triangles a cell, every
// third cell's triangles repeated (up to three copies of one triangle) and
// random larger triangles with integer corners lying in the same floors:
// rays through grid points meet many faces at exactly one distance.
CollisionMesh stackedFloors(uint32_t seed, int cells) {
    CollisionRandom random(seed);
    CollisionMesh mesh;
    for (int z = 0; z < 3; ++z) {
        for (int y = 0; y < cells; ++y) {
            for (int x = 0; x < cells; ++x) {
                const glm::vec3 p{float(x), float(y), float(z)};
                const int copies = random.below(3) == 0 ? 1 + int(random.below(3)) : 1;
                for (int k = 0; k < copies; ++k) {
                    const uint8_t categories = random.below(4) == 0 ? 0x08 : 0xFF;
                    addTriangle(mesh, p, p + glm::vec3(1, 0, 0), p + glm::vec3(1, 1, 0), categories);
                    addTriangle(mesh, p, p + glm::vec3(1, 1, 0), p + glm::vec3(0, 1, 0));
                }
            }
        }
        for (int i = 0; i < cells * 2; ++i) {
            auto corner = [&] {
                return glm::vec3(float(random.below(uint32_t(cells) + 1)), float(random.below(uint32_t(cells) + 1)),
                                 float(z));
            };
            addTriangle(mesh, corner(), corner(), corner());
        }
    }
    return mesh;
}

// Rays through grid points and cell centres: straight down and up, along
// the axes in the floors' planes, and slanted so that they pass through
// grid points of several floors.
std::vector<std::array<glm::vec3, 2>> gridRays(uint32_t seed, int cells, int count) {
    CollisionRandom random(seed);
    const glm::vec3 directions[] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {1, 1, -1}, {-1, 0, -1},
                                    {2, 1, -1}, {1, -1, 1}, {0.3f, 0.1f, -1}};
    std::vector<std::array<glm::vec3, 2>> rays;
    for (int i = 0; i < count; ++i) {
        const float half = random.below(2) ? 0.5f : 0.0f;
        const glm::vec3 origin(float(random.below(uint32_t(cells))) + half, float(random.below(uint32_t(cells))) + half,
                               float(random.below(7)) * 0.5f - 0.5f);
        rays.push_back({origin, directions[random.below(std::size(directions))]});
    }
    return rays;
}

// Checks every ray against the reference and counts the rays whose nearest
// distance is shared by two or more candidate faces.
int checkRays(const CollisionMesh& mesh, const std::vector<std::array<glm::vec3, 2>>& rays, const std::string& name) {
    int ties = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
        const auto& [origin, direction] = rays[i];
        for (const uint8_t mask : {uint8_t(0xFF), kDefaultRayMask}) {
            const CollisionHit want = referenceRaycast(mesh, mask, origin, direction, 1000.0f);
            EXPECT_TRUE(sameHit(mesh.raycastStatic(mask, origin, direction, 1000.0f), want)) << name << " ray " << i;
            if (!want.hit) continue;
            int atNearest = 0;
            const glm::vec3 d = glm::normalize(direction);
            for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
                const CollisionFace& face = mesh.faces[f];
                if (!mesh.isCandidate(face, mask)) continue;
                const auto t = rayTriangle(origin, d, mesh.vertices[face.a], mesh.vertices[face.b], mesh.vertices[face.c]);
                atNearest += t && *t == want.distance;
            }
            ties += atNearest > 1;
        }
    }
    return ties;
}

// --- tests ------------------------------------------------------------------

TEST(RayWalk, AnswersLikeTheBinaryWalkWhereManyFacesMeetAtOneDistance) {
    testkit::SoupOptions mixed;
    mixed.mixedFaces = true;
    struct Case {
        std::string name;
        CollisionMesh mesh;
        std::vector<std::array<glm::vec3, 2>> rays;
        int minTies;
    };
    std::vector<Case> cases;
    cases.push_back({"floors", stackedFloors(1, 12), gridRays(2, 12, 600), 300});
    cases.push_back({"small floors", stackedFloors(3, 3), gridRays(4, 3, 200), 100});
    {
        CollisionMesh terrain = testkit::randomTerrain(5, 16, 16, 2.0f, mixed);
        std::vector<std::array<glm::vec3, 2>> rays;
        for (const auto& [o, d] : gridRays(6, 16, 600)) rays.push_back({o * 2.0f + glm::vec3(0, 0, 5), d});
        cases.push_back({"terrain", std::move(terrain), std::move(rays), 50});
    }
    {
        // Every face of a soup three times over, the copies spread through
        // the face list.
        CollisionMesh soup = testkit::randomSoup(7, 300, mixed);
        const size_t n = soup.faces.size();
        for (int copy = 0; copy < 2; ++copy)
            for (size_t f = 0; f < n; ++f) soup.faces.push_back(soup.faces[(f * 7 + size_t(copy)) % n]);
        CollisionRandom random(8);
        std::vector<std::array<glm::vec3, 2>> rays;
        for (int i = 0; i < 600; ++i) rays.push_back({random.inBox(50.0f), random.direction()});
        cases.push_back({"repeated soup", std::move(soup), std::move(rays), 20});
    }
    for (Case& c : cases) {
        c.mesh.buildBih();
        ASSERT_NE(c.mesh.rayIndex, nullptr) << c.name;
        EXPECT_GE(checkRays(c.mesh, c.rays, c.name), c.minTies) << c.name;
    }
}

TEST(RayWalk, MergedMeshesAnswerLikeTheBinaryWalkOverTheirBoxTree) {
    CollisionMesh merged;
    const glm::vec3 offsets[] = {{0, 0, 0}, {6, 0, 0}, {0, 6, 0}, {3, 3, 0}};
    for (size_t u = 0; u < std::size(offsets); ++u) {
        CollisionMesh unit = stackedFloors(uint32_t(20 + u), 6);
        unit.buildBih();
        merged.append(unit, offsets[u]);
    }
    finishMerge(merged);
    ASSERT_NE(merged.rayIndex, nullptr);
    EXPECT_GE(checkRays(merged, gridRays(30, 12, 600), "merged"), 300);
}

TEST(RayWalk, MeshesTheLayoutDoesNotDescribeWalkTheirNodes) {
    CollisionMesh base = stackedFloors(40, 6);
    base.buildBih();
    const auto rays = gridRays(41, 6, 400);

    // Faces added after the build, not yet in the hierarchy.
    CollisionMesh grown = base;
    addTriangle(grown, {0, 0, 1.5f}, {6, 0, 1.5f}, {0, 6, 1.5f});
    checkRays(grown, rays, "grown");

    // A copy shares the layout and answers the same.
    const CollisionMesh copy = base;
    EXPECT_EQ(copy.rayIndex, base.rayIndex);
    checkRays(copy, rays, "copy");

    // A hand-made hierarchy whose two inner nodes share their children: the
    // layout is not made, and the walk reaches the shared faces twice.
    CollisionMesh shared = testkit::meshOf({{glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)},
                                            {glm::vec3(0, 0, 1), glm::vec3(1, 0, 1), glm::vec3(0, 1, 1)}});
    shared.nodes = {{{0, 0, 0}, {1, 1, 1}, 1, 0}, {{0, 0, 0}, {1, 1, 1}, 3, 0}, {{0, 0, 0}, {1, 1, 1}, 3, 0},
                    {{0, 0, 0}, {1, 1, 0}, 0, 1}, {{0, 0, 1}, {1, 1, 1}, 1, 1}};
    finishMerge(shared);
    EXPECT_EQ(shared.rayIndex, nullptr);
    EXPECT_TRUE(sameHit(shared.raycastStatic(0xFF, {0.2f, 0.2f, 5}, {0, 0, -1}, 10),
                        referenceRaycast(shared, 0xFF, {0.2f, 0.2f, 5}, {0, 0, -1}, 10)));
}

} // namespace
} // namespace qz::collision
