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

FaceValue pointValue(const CollisionMesh& mesh, uint8_t mask, glm::vec3 point, float maxDistance) {
    return [&mesh, mask, point, maxDistance](uint32_t face) -> std::optional<float> {
        const CollisionFace& f = mesh.faces[face];
        if (!mesh.isCandidate(f, mask)) return std::nullopt;
        const glm::vec3 d = point - closestPointOnTriangle(point, mesh.vertices[f.a], mesh.vertices[f.b], mesh.vertices[f.c]);
        if (glm::dot(d, d) > maxDistance * maxDistance) return std::nullopt;
        return std::sqrt(glm::dot(d, d));
    };
}

TEST(ClosestPoint, MatchesBruteForceOnRandomMeshes) {
    testkit::SoupOptions mixed;
    mixed.mixedFaces = true;
    struct Fixture {
        CollisionMesh mesh;
        glm::vec3 centre;
        float half;
    };
    Fixture fixtures[] = {
        {testkit::randomSoup(301, 2000, mixed), glm::vec3(0.0f), 60.0f},
        {testkit::randomSoup(302, 1000), glm::vec3(0.0f), 60.0f},
        {testkit::randomTerrain(303, 40, 40, 4.0f, mixed), glm::vec3(80, 80, 0), 90.0f},
    };
    const uint8_t masks[] = {0xFF, 0x77, 0x4C, 0xA2, 0x07, 0x10};
    const float reaches[] = {0.5f, 3.0f, 10.0f, 1000.0f};
    for (Fixture& fixture : fixtures) {
        fixture.mesh.buildBih();
        CollisionRandom random(304);
        int hits = 0;
        for (int i = 0; i < 1200; ++i) {
            const glm::vec3 p = fixture.centre + random.inBox(fixture.half);
            const uint8_t mask = masks[i % std::size(masks)];
            const float reach = reaches[random.below(4)];
            const CollisionHit got = fixture.mesh.closestPointStatic(mask, p, reach);
            const CollisionHit want = testkit::bruteClosestPoint(fixture.mesh, mask, p, reach);
            EXPECT_TRUE(sameAnswer(got, want, pointValue(fixture.mesh, mask, p, reach))) << i;
            if (got.hit && got.distance > 0.0f) {
                EXPECT_LT(glm::length(got.point + got.normal * got.distance - p), 1e-4f * (1 + got.distance));
            }
            hits += got.hit;
        }
        EXPECT_GT(hits, 300);
    }
}

TEST(ClosestPoint, PointOnAFaceGivesDistanceZeroAndTheFaceNormal) {
    for (const bool flipped : {false, true}) {
        const glm::vec3 b(4, 0, 0), c(0, 4, 0);
        const CollisionMesh mesh = meshOf({{glm::vec3(0, 0, 0), flipped ? c : b, flipped ? b : c}});
        const CollisionHit hit = mesh.closestPoint(0xFF, {1, 1, 0}, 5);
        ASSERT_TRUE(hit.hit);
        EXPECT_EQ(hit.distance, 0.0f);
        EXPECT_EQ(hit.point, glm::vec3(1, 1, 0));
        EXPECT_EQ(hit.normal, glm::vec3(0, 0, flipped ? -1 : 1)); // as wound, not turned to the point
    }
}

TEST(ClosestPoint, ReachIsInclusiveAndNormalsPointAtTheQuery) {
    const CollisionMesh mesh = meshOf({{glm::vec3(0, 0, 0), glm::vec3(4, 0, 0), glm::vec3(0, 4, 0)}});
    const CollisionHit below = mesh.closestPointStatic(0xFF, {1, 1, -2}, 2.0f);
    ASSERT_TRUE(below.hit);
    EXPECT_EQ(below.distance, 2.0f);
    EXPECT_EQ(below.normal, glm::vec3(0, 0, -1));
    EXPECT_FALSE(mesh.closestPointStatic(0xFF, {1, 1, -2}, std::nextafter(2.0f, 0.0f)).hit);
    const CollisionHit corner = mesh.closestPointStatic(0xFF, {-3, -4, 0}, 10);
    EXPECT_EQ(corner.point, glm::vec3(0, 0, 0));
    EXPECT_EQ(corner.distance, 5.0f);
    EXPECT_EQ(corner.normal, glm::vec3(-0.6f, -0.8f, 0));
}

TEST(ClosestPoint, DegenerateFacesGiveFiniteAnswers) {
    CollisionMesh mesh;
    mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
    mesh.faces = {{0, 0, 2, 0, 0xFF, 0, 0, 0},  // zero-length edge: the segment 0..4
                  {0, 1, 2, 0, 0xFF, 0, 0, 0}}; // collinear corners
    mesh.buildBih();
    for (const uint32_t face : {0u, 1u}) {
        CollisionMesh one = mesh;
        one.faces = {mesh.faces[face]};
        one.buildBih();
        const CollisionHit hit = one.closestPointStatic(0xFF, {1, 3, 0}, 10);
        ASSERT_TRUE(hit.hit) << face;
        EXPECT_EQ(hit.distance, 3.0f) << face;
        EXPECT_EQ(hit.point, glm::vec3(1, 0, 0)) << face;
    }
}

TEST(ClosestPointPieces, PiecesAreSearchedInTheirOwnSpaceAndTiesKeepTheMesh) {
    const auto floor = std::make_shared<CollisionMesh>(
        meshOf({{glm::vec3(0, 0, 0), glm::vec3(4, 0, 0), glm::vec3(0, 4, 0)}}));
    CollisionMesh mesh; // no triangles of its own: the piece limit is the reach
    const glm::mat4 turned = glm::rotate(glm::translate(glm::mat4(1.0f), {10, 0, 0}), glm::radians(90.0f), {1, 0, 0});
    mesh.pieces = {{1, nullptr, glm::mat4(1.0f)}, {2, floor, turned}};
    // The piece's floor now stands in the plane y = 0 at x 10..14, z 0..4.
    const CollisionHit hit = mesh.closestPoint(0xFF, {11, -3, 1}, 5);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.piece, 1);
    EXPECT_NEAR(hit.distance, 3.0f, 1e-5f);
    EXPECT_LT(glm::length(hit.point - glm::vec3(11, 0, 1)), 1e-5f);
    EXPECT_LT(glm::length(hit.normal - glm::vec3(0, -1, 0)), 1e-5f);
    EXPECT_FALSE(mesh.closestPoint(0xFF, {11, -3, 1}, 2.5f).hit);

    CollisionMesh same = *floor;
    same.pieces = {{3, floor, glm::mat4(1.0f)}};
    EXPECT_EQ(same.closestPoint(0xFF, {1, 1, 2}, 5).piece, -1);
    same.pieces[0].transform = glm::translate(glm::mat4(1.0f), {0, 0, 1});
    const CollisionHit nearer = same.closestPoint(0xFF, {1, 1, 2}, 5);
    EXPECT_EQ(nearer.piece, 0);
    EXPECT_EQ(nearer.distance, 1.0f);
    EXPECT_EQ(nearer.point, glm::vec3(1, 1, 1));
}

} // namespace
} // namespace qz::collision
