#include "collision/CollisionMesh.h"
#include "collision/Triangle.h"

#include "HitExpect.h"
#include "support/collision/CollisionMeshes.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qz::collision {
namespace {

using testkit::CollisionRandom;
using testkit::meshOf;

constexpr uint8_t kMasks[] = {0xFF, 0x77, 0x4C, 0xA2, 0x07, 0x10};

// Four units in the last place of a float (see sameAnswer).
constexpr float kRayTolerance = 4.0f / (1 << 23);

FaceValue rayValue(const CollisionMesh& mesh, uint8_t mask, glm::vec3 origin, glm::vec3 direction, float maxDistance) {
    return [&mesh, mask, origin, direction, maxDistance](uint32_t face) -> std::optional<float> {
        const CollisionFace& f = mesh.faces[face];
        if (!mesh.isCandidate(f, mask)) return std::nullopt;
        const std::optional<float> t = rayTriangle(origin, direction / glm::length(direction), mesh.vertices[f.a],
                                                   mesh.vertices[f.b], mesh.vertices[f.c]);
        if (!t || *t < 0.0f || *t > maxDistance) return std::nullopt;
        return t;
    };
}

// Casts `count` random rays at `mesh` with every mask and checks each
// against the brute-force loop; returns the number of hits.
int checkRandomRays(const CollisionMesh& mesh, uint32_t seed, int count, glm::vec3 half, glm::vec3 centre) {
    CollisionRandom random(seed);
    const float reaches[] = {1.0f, 10.0f, 60.0f, 1000.0f, INFINITY};
    int hits = 0;
    for (int i = 0; i < count; ++i) {
        const glm::vec3 origin = centre + random.inBox(1.0f) * half;
        const glm::vec3 direction = random.direction() * random.range(0.5f, 3.0f);
        const float reach = reaches[random.below(5)];
        const uint8_t mask = kMasks[i % std::size(kMasks)];
        const CollisionHit got = mesh.raycastStatic(mask, origin, direction, reach);
        const CollisionHit want = testkit::bruteRaycast(mesh, mask, origin, direction, reach);
        EXPECT_TRUE(sameAnswer(got, want, rayValue(mesh, mask, origin, direction, reach), kRayTolerance)) << "ray " << i;
        if (got.hit) {
            ++hits;
            EXPECT_LE(glm::dot(got.normal, direction), 0.0f);
            EXPECT_EQ(got.piece, -1);
        }
    }
    return hits;
}

TEST(Raycast, MatchesBruteForceOnRandomSoups) {
    testkit::SoupOptions mixed;
    mixed.mixedFaces = true;
    for (const uint32_t seed : {101u, 102u}) {
        CollisionMesh mesh = testkit::randomSoup(seed, 2000, mixed);
        mesh.buildBih();
        EXPECT_GT(checkRandomRays(mesh, seed, 2000, glm::vec3(60.0f), glm::vec3(0.0f)), 150);
    }
}

TEST(Raycast, MatchesBruteForceOnTerrainWithSharedEdges) {
    testkit::SoupOptions mixed;
    mixed.mixedFaces = true;
    CollisionMesh mesh = testkit::randomTerrain(104, 50, 40, 4.0f, mixed);
    mesh.buildBih();
    EXPECT_GT(checkRandomRays(mesh, 104, 2000, {110, 90, 30}, {100, 80, 0}), 150);

    // Straight down through grid corners and cell diagonals: up to six faces
    // meet the ray at one distance, which exercises the tie rule.
    int ties = 0;
    for (uint32_t y = 1; y < 40; y += 3) {
        for (uint32_t x = 1; x < 50; x += 3) {
            for (const glm::vec3 at : {glm::vec3(float(x) * 4, float(y) * 4, 30), glm::vec3(float(x) * 4 + 2, float(y) * 4 + 2, 30)}) {
                const CollisionHit got = mesh.raycastStatic(0xFF, at, {0, 0, -1}, 100);
                const CollisionHit want = testkit::bruteRaycast(mesh, 0xFF, at, {0, 0, -1}, 100);
                EXPECT_TRUE(sameAnswer(got, want, rayValue(mesh, 0xFF, at, {0, 0, -1}, 100), kRayTolerance));
                ties += got.hit && got.face != want.face;
            }
        }
    }
    EXPECT_GT(ties, 0);
}

// Two unit triangles over (0..1, 0..1): one at z = 0 wound up, one at z = 10
// wound down, and a few far away so that the root splits.
CollisionMesh twoFloors() {
    return meshOf({{glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)},
                   {glm::vec3(0, 0, 10), glm::vec3(0, 1, 10), glm::vec3(1, 0, 10)},
                   {glm::vec3(50, 0, 0), glm::vec3(51, 0, 0), glm::vec3(50, 1, 0)},
                   {glm::vec3(60, 0, 0), glm::vec3(61, 0, 0), glm::vec3(60, 1, 0)},
                   {glm::vec3(70, 0, 0), glm::vec3(71, 0, 0), glm::vec3(70, 1, 0)}});
}

TEST(Raycast, ZeroDirectionNeverHits) {
    const CollisionMesh mesh = twoFloors();
    for (const glm::vec3 d : {glm::vec3(0.0f), glm::vec3(-0.0f, 0.0f, -0.0f)}) {
        EXPECT_FALSE(mesh.raycastStatic(0xFF, {0.2f, 0.2f, 0}, d, 100).hit);
        EXPECT_FALSE(mesh.raycastDefault({0.2f, 0.2f, 5}, d, 100).hit);
    }
}

TEST(Raycast, ReportsOnlyFacesAheadWithOutwardNormals) {
    const CollisionMesh mesh = twoFloors();
    const glm::vec3 inside(0.2f, 0.2f, 5); // within the root box
    const CollisionHit up = mesh.raycastStatic(0xFF, inside, {0, 0, 1}, 100);
    ASSERT_TRUE(up.hit);
    EXPECT_EQ(up.face, 1u);
    EXPECT_EQ(up.distance, 5.0f);
    EXPECT_EQ(up.point, glm::vec3(0.2f, 0.2f, 10));
    EXPECT_EQ(up.normal, glm::vec3(0, 0, -1)); // the face is wound downwards: no flip needed
    const CollisionHit down = mesh.raycastStatic(0xFF, inside, {0, 0, -2}, 100);
    ASSERT_TRUE(down.hit);
    EXPECT_EQ(down.face, 0u);
    EXPECT_EQ(down.normal, glm::vec3(0, 0, 1));
    // From below both floors point their normals back at the origin.
    const CollisionHit fromBelow = mesh.raycastStatic(0xFF, {0.2f, 0.2f, -3}, {0, 0, 1}, 100);
    EXPECT_EQ(fromBelow.normal, glm::vec3(0, 0, -1));
    const CollisionHit fromAbove = mesh.raycastStatic(0xFF, {0.2f, 0.2f, 13}, {0, 0, -1}, 100);
    EXPECT_EQ(fromAbove.normal, glm::vec3(0, 0, 1));
    // Above both floors, looking up: both lie behind.
    EXPECT_FALSE(mesh.raycastStatic(0xFF, {0.2f, 0.2f, 11}, {0, 0, 1}, 100).hit);
}

TEST(Raycast, AxisRaysCrossBoxesWithZeroAndNegativeZeroComponents) {
    CollisionMesh mesh = testkit::randomSoup(105, 2000);
    mesh.buildBih();
    CollisionRandom random(105);
    int hits = 0;
    for (int i = 0; i < 600; ++i) {
        glm::vec3 d(0.0f);
        const int axis = i % 3;
        d[axis] = (i / 3) % 2 ? 1.0f : -1.0f;
        d[(axis + 1) % 3] = (i / 6) % 2 ? -0.0f : 0.0f;
        const glm::vec3 origin = random.inBox(60.0f);
        const CollisionHit got = mesh.raycastStatic(0xFF, origin, d, 1000);
        const CollisionHit want = testkit::bruteRaycast(mesh, 0xFF, origin, d, 1000);
        EXPECT_TRUE(sameAnswer(got, want, rayValue(mesh, 0xFF, origin, d, 1000), kRayTolerance)) << i;
        hits += got.hit;
    }
    EXPECT_GT(hits, 100);
}

TEST(Raycast, AxisRayInTheFacePlaneOfABoxStillMeetsItsTriangles) {
    // Two leaves along x: faces about x = 0 and 10 (box x -1 .. 12), and
    // faces about x = 20, 30, 40. A ray straight down through the corner
    // (12, -1, 0) runs in the plane of the left leaf's max x face, one
    // through (-1, -1, 0) in the plane of its min x face. Whatever the sign
    // of the zero components, the leaf must be entered.
    CollisionMesh mesh;
    for (const float x : {0.0f, 10.0f, 20.0f, 30.0f, 40.0f}) {
        const uint32_t first = uint32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {{x - 1, -1, 0}, {x + 2, -1, 0}, {x - 1, 2, 0}});
        mesh.faces.push_back({first, first + 1, first + 2, 0, 0xFF, 0, 0, 0});
    }
    mesh.buildBih();
    ASSERT_EQ(mesh.nodes[1].max.x, 12.0f);
    for (const glm::vec3 origin : {glm::vec3(12, -1, 5), glm::vec3(-1, -1, 5)}) {
        for (const float zero : {0.0f, -0.0f}) {
            const CollisionHit hit = mesh.raycastStatic(0xFF, origin, {zero, zero, -1}, 10);
            ASSERT_TRUE(hit.hit) << origin.x << " " << std::signbit(zero);
            EXPECT_EQ(hit.distance, 5.0f);
            EXPECT_EQ(hit.face, origin.x > 0 ? 1u : 0u);
        }
    }
}

TEST(Raycast, HitAtExactlyTheReachCounts) {
    const CollisionMesh mesh = twoFloors();
    EXPECT_TRUE(mesh.raycastStatic(0xFF, {0.2f, 0.2f, 2}, {0, 0, -1}, 2.0f).hit);
    EXPECT_FALSE(mesh.raycastStatic(0xFF, {0.2f, 0.2f, 2}, {0, 0, -1}, std::nextafter(2.0f, 0.0f)).hit);
}

TEST(Raycast, FaceFilterHidesFaces) {
    struct Case {
        const char* name;
        uint8_t flags;
        uint8_t categories;
        uint16_t group;
        uint8_t mask;
        bool visible;
    };
    // groupEnabled below is {true, false}: group 1 is disabled, group 2 lies
    // beyond the bits and counts as enabled.
    const Case cases[] = {
        {"plain", 0x00, 0x01, 0, 0x01, true},
        {"ignored flag", 0x40, 0x01, 0, 0x01, false},
        {"other flag bits pass", 0xBF, 0x01, 0, 0x01, true},
        {"no shared category", 0x00, 0x02, 0, 0x05, false},
        {"one shared category", 0x00, 0x06, 0, 0x05, true},
        {"disabled group", 0x00, 0x01, 1, 0x01, false},
        {"group beyond the bits", 0x00, 0x01, 2, 0x01, true},
        {"default mask, category 0x08", 0x00, 0x08, 0, kDefaultRayMask, false},
        {"default mask, category 0x80", 0x00, 0x80, 0, kDefaultRayMask, false},
        {"default mask, category 0x88", 0x00, 0x88, 0, kDefaultRayMask, false},
        {"default mask, category 0x10", 0x00, 0x10, 0, kDefaultRayMask, true},
    };
    for (const Case& c : cases) {
        // The face under test at z = 1, an always-visible floor at z = 0.
        CollisionMesh mesh;
        mesh.vertices = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.faces = {{0, 1, 2, c.flags, c.categories, 0, 0, c.group}, {3, 4, 5, 0, 0xFF, 0, 0, 0}};
        mesh.groupEnabled = {true, false};
        mesh.buildBih();
        const CollisionHit hit = c.mask == kDefaultRayMask ? mesh.raycastDefault({0.2f, 0.2f, 3}, {0, 0, -1}, 10)
                                                           : mesh.raycast(c.mask, {0.2f, 0.2f, 3}, {0, 0, -1}, 10);
        ASSERT_TRUE(hit.hit) << c.name; // the floor is seen by every mask
        EXPECT_EQ(hit.face, c.visible ? 0u : 1u) << c.name;
        EXPECT_EQ(hit.distance, c.visible ? 2.0f : 3.0f) << c.name;
    }
}

glm::mat4 randomRigid(CollisionRandom& random) {
    const glm::vec3 axis = random.direction();
    return glm::rotate(glm::translate(glm::mat4(1.0f), random.inBox(30.0f)), random.range(-3.0f, 3.0f), axis);
}

CollisionMesh transformed(const CollisionMesh& mesh, const glm::mat4& m) {
    CollisionMesh copy = mesh;
    for (glm::vec3& v : copy.vertices) v = glm::vec3(m * glm::vec4(v, 1.0f));
    copy.buildBih();
    return copy;
}

TEST(RaycastPieces, RigidPiecesAnswerLikeTheirPlacedTriangles) {
    CollisionRandom random(106);
    int pieceHits = 0;
    for (int round = 0; round < 8; ++round) {
        auto pieceMesh = std::make_shared<CollisionMesh>(testkit::randomSoup(200 + round, 300, {20.0f, 5.0f}));
        pieceMesh->buildBih();
        const glm::mat4 placement = randomRigid(random);
        const CollisionMesh placed = transformed(*pieceMesh, placement);
        CollisionMesh mesh; // no triangles of its own
        mesh.pieces = {{7, nullptr, glm::mat4(1.0f)}, {9, pieceMesh, placement}};
        for (int i = 0; i < 200; ++i) {
            const glm::vec3 origin = glm::vec3(placement[3]) + random.inBox(30.0f);
            const glm::vec3 direction = random.direction();
            const CollisionHit got = mesh.raycast(0xFF, origin, direction, 80.0f);
            const CollisionHit want = testkit::bruteRaycast(placed, 0xFF, origin, direction, 80.0f);
            ASSERT_EQ(got.hit, want.hit) << round << " " << i;
            if (!got.hit) continue;
            ++pieceHits;
            EXPECT_EQ(got.piece, 1);
            EXPECT_NEAR(got.distance, want.distance, 1e-3f);
            EXPECT_LT(glm::length(got.point - want.point), 2e-3f);
            EXPECT_LT(glm::length(got.normal - want.normal), 1e-3f);
            if (got.face != want.face) {
                EXPECT_NEAR(rayValue(placed, 0xFF, origin, direction, 80)(got.face).value_or(-1.0f), want.distance, 1e-3f);
            }
        }
    }
    EXPECT_GT(pieceHits, 200);
}

// Every piece asked in its own space, the plain loop with no piece left out.
CollisionHit everyPiece(const CollisionMesh& mesh, glm::vec3 origin, glm::vec3 direction, float maxDistance) {
    CollisionHit best;
    for (size_t i = 0; i < mesh.pieces.size(); ++i) {
        const glm::mat4 inverse = glm::inverse(mesh.pieces[i].transform);
        CollisionHit found = mesh.pieces[i].mesh->raycastStatic(0xFF, glm::vec3(inverse * glm::vec4(origin, 1.0f)),
                                                                glm::mat3(inverse) * direction, maxDistance);
        if (found.hit && (!best.hit || found.distance < best.distance)) {
            found.piece = int32_t(i);
            best = found;
        }
    }
    return best;
}

TEST(RaycastPieces, PiecesFarFromTheRayAreSkippedWithoutChangingTheAnswer) {
    // Small stretched, sheared and turned boxes scattered over a wide field,
    // rays of every length between and along them, some grazing their edges.
    CollisionRandom random(311);
    auto box = std::make_shared<CollisionMesh>(testkit::randomSoup(77, 40, {4.0f, 4.0f}));
    box->buildBih();
    CollisionMesh mesh;
    for (uint32_t k = 0; k < 60; ++k) {
        glm::mat4 m = randomRigid(random);
        m = glm::scale(m, {random.range(0.2f, 3.0f), random.range(0.2f, 3.0f), random.range(0.2f, 3.0f)});
        m[1] += m[0] * random.range(-0.5f, 0.5f);
        m[3] = glm::vec4(random.inBox(400.0f), 1.0f);
        mesh.pieces.push_back({k, box, m});
    }
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const CollisionPiece& aimed = mesh.pieces[size_t(i) % mesh.pieces.size()];
        const glm::vec3 origin = random.inBox(450.0f);
        const glm::vec3 toward = glm::vec3(aimed.transform[3]) + random.inBox(12.0f) - origin;
        const glm::vec3 direction = i % 5 == 0 ? random.direction() : toward * random.range(0.01f, 4.0f);
        const float reach = i % 7 == 0 ? INFINITY : glm::length(toward) * random.range(0.3f, 1.5f);
        const CollisionHit got = mesh.raycast(0xFF, origin, direction, reach);
        const CollisionHit want = everyPiece(mesh, origin, direction, reach);
        ASSERT_EQ(got.hit, want.hit) << i;
        if (!got.hit) continue;
        ++hits;
        EXPECT_EQ(got.piece, want.piece) << i;
        EXPECT_EQ(got.distance, want.distance) << i;
        EXPECT_EQ(got.face, want.face) << i;
    }
    EXPECT_GT(hits, 300);
}

TEST(RaycastPieces, TiesKeepTheEarlierResultAndNearerPiecesWin) {
    const auto floor = std::make_shared<CollisionMesh>(
        meshOf({{glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)}}));
    CollisionMesh mesh = *floor;
    const glm::mat4 raised = glm::translate(glm::mat4(1.0f), {0, 0, 1});
    mesh.pieces = {{1, floor, glm::mat4(1.0f)}, {2, floor, raised}, {3, floor, raised}};
    const CollisionHit hit = mesh.raycast(0xFF, {0.2f, 0.2f, 5}, {0, 0, -1}, 10);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.piece, 1); // piece 0 ties the mesh's own face, piece 2 ties piece 1
    EXPECT_EQ(hit.distance, 4.0f);
    EXPECT_EQ(hit.point, glm::vec3(0.2f, 0.2f, 1));

    mesh.pieces.resize(1);
    const CollisionHit own = mesh.raycast(0xFF, {0.2f, 0.2f, 5}, {0, 0, -1}, 10);
    EXPECT_EQ(own.piece, -1);
    EXPECT_EQ(own.face, 0u);
}

TEST(RaycastPieces, DistancesStayInPieceSpaceAndNormalsAreNotRenormalised) {
    const auto floor = std::make_shared<CollisionMesh>(
        meshOf({{glm::vec3(-1, -1, 1), glm::vec3(1, -1, 1), glm::vec3(-1, 1, 1)}}));
    CollisionMesh mesh;
    mesh.pieces = {{4, floor, glm::scale(glm::mat4(1.0f), {2, 2, 2})}};
    const CollisionHit hit = mesh.raycastDefault({0, 0, 0}, {0, 0, 1}, 1.5f);
    ASSERT_TRUE(hit.hit); // 2 units away, but 1 in the piece's space
    EXPECT_EQ(hit.distance, 1.0f);
    EXPECT_EQ(hit.point, glm::vec3(0, 0, 2));
    EXPECT_EQ(hit.normal, glm::vec3(0, 0, -2));

    mesh.pieces[0].transform = glm::scale(glm::mat4(1.0f), {0, 1, 1}); // singular
    EXPECT_FALSE(mesh.raycastDefault({0, 0, 0}, {0, 0, 1}, 100).hit);
    mesh.pieces[0].mesh = nullptr;
    EXPECT_FALSE(mesh.raycastDefault({0, 0, 0}, {0, 0, 1}, 100).hit);
}

} // namespace
} // namespace qz::collision
