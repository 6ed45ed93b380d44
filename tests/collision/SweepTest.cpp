#include "collision/CollisionMesh.h"
#include "collision/Triangle.h"

#include "HitExpect.h"
#include "support/collision/CollisionMeshes.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qz::collision {
namespace {

using testkit::CollisionRandom;
using testkit::meshOf;

struct Capsule {
    glm::vec3 a, b;
    float radius;
    glm::vec3 motion;
};

FaceValue sweepValue(const CollisionMesh& mesh, uint8_t mask, const Capsule& c) {
    return [&mesh, mask, c](uint32_t face) -> std::optional<float> {
        if (!mesh.isCandidate(mesh.faces[face], mask)) return std::nullopt;
        SweepQuery query{mask, c.a, c.b, c.motion, c.radius, {}};
        sweepCapsuleFace(mesh, query, face);
        if (!query.result.hit) return std::nullopt;
        return query.result.distance;
    };
}

Capsule randomCapsule(CollisionRandom& random, glm::vec3 centre, glm::vec3 half) {
    Capsule c;
    c.a = centre + random.inBox(1.0f) * half;
    c.b = random.below(4) == 0 ? c.a : c.a + random.inBox(4.0f); // a sphere now and then
    c.radius = random.range(0.0f, 2.0f);
    c.motion = random.inBox(random.below(3) == 0 ? 2.0f : 25.0f);
    return c;
}

TEST(SweepCapsule, MatchesBruteForceOnRandomMeshes) {
    testkit::SoupOptions mixed;
    mixed.mixedFaces = true;
    struct Fixture {
        CollisionMesh mesh;
        glm::vec3 centre;
        glm::vec3 half;
    };
    Fixture fixtures[] = {
        {testkit::randomSoup(401, 1500, mixed), glm::vec3(0.0f), glm::vec3(55.0f)},
        {testkit::randomSoup(402, 600), glm::vec3(0.0f), glm::vec3(55.0f)},
        {testkit::randomTerrain(403, 30, 30, 4.0f, mixed), glm::vec3(60, 60, 3), glm::vec3(60, 60, 8)},
    };
    const uint8_t masks[] = {0xFF, 0x77, 0x4C, 0xA2, 0x07, 0x10};
    for (Fixture& fixture : fixtures) {
        fixture.mesh.buildBih();
        CollisionRandom random(404);
        int hits = 0;
        int started = 0;
        for (int i = 0; i < 800; ++i) {
            const Capsule c = randomCapsule(random, fixture.centre, fixture.half);
            const uint8_t mask = masks[i % std::size(masks)];
            const CollisionHit got = fixture.mesh.sweepCapsule(mask, c.a, c.b, c.radius, c.motion);
            const CollisionHit want = testkit::bruteSweepCapsule(fixture.mesh, mask, c.a, c.b, c.radius, c.motion);
            EXPECT_TRUE(sameAnswer(got, want, sweepValue(fixture.mesh, mask, c))) << i;
            if (!got.hit) continue;
            ++hits;
            started += got.distance == 0.0f;
            EXPECT_GE(got.distance, 0.0f);
            EXPECT_LE(got.distance, 1.0f);
        }
        EXPECT_GT(hits, 150);
        EXPECT_GT(hits - started, 50); // contacts during the motion, not only at its start
    }
}

// Independent reference for one triangle: the segment-triangle distance in
// double precision by a ternary search of the point distance along the axis
// (convex), so d(t) of the moving capsule is convex in t as well.
glm::dvec3 nearestOnTriangle(glm::dvec3 p, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c) {
    const auto onSegment = [](glm::dvec3 q, glm::dvec3 s0, glm::dvec3 s1) {
        const glm::dvec3 e = s1 - s0;
        const double ee = glm::dot(e, e);
        return ee == 0.0 ? s0 : s0 + e * std::clamp(glm::dot(q - s0, e) / ee, 0.0, 1.0);
    };
    const glm::dvec3 n = glm::cross(b - a, c - a);
    const double nn = glm::dot(n, n);
    if (nn > 0) {
        const glm::dvec3 q = p - n * (glm::dot(p - a, n) / nn);
        if (glm::dot(glm::cross(b - a, q - a), n) >= 0 && glm::dot(glm::cross(c - b, q - b), n) >= 0 &&
            glm::dot(glm::cross(a - c, q - c), n) >= 0)
            return q;
    }
    glm::dvec3 best = onSegment(p, a, b);
    for (const glm::dvec3 q : {onSegment(p, b, c), onSegment(p, c, a)})
        if (glm::length(q - p) < glm::length(best - p)) best = q;
    return best;
}

// Minimum of a convex function over [from, to], by ternary search.
template <class F>
double convexMinimum(F f, double from, double to) {
    double lo = from, hi = to;
    for (int i = 0; i < 40; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (f(m1) < f(m2)) hi = m2;
        else lo = m1;
    }
    return std::min({f(lo), f(from), f(to)});
}

double capsuleDistance(const Capsule& c, const std::array<glm::vec3, 3>& t, double time) {
    const glm::dvec3 a = glm::dvec3(c.a) + glm::dvec3(c.motion) * time;
    const glm::dvec3 span = glm::dvec3(c.b) - glm::dvec3(c.a);
    return convexMinimum(
        [&](double s) {
            const glm::dvec3 p = a + span * s;
            return glm::length(p - nearestOnTriangle(p, t[0], t[1], t[2]));
        },
        0.0, 1.0);
}

TEST(SweepCapsule, SingleTrianglesAgreeWithConvexDistanceReference) {
    // Conservative advancement from the left never passes the first time
    // d(t) = radius, and stops once d(t) <= radius + 0.001. So a contact
    // has d within [radius, radius + 0.001] (or d(0) <= radius + 0.001 at
    // time 0) and no earlier time below radius; without a contact d stays
    // above radius throughout. Tolerance 2e-4 units for single precision;
    // cases whose minimum lies within the touch band may go either way.
    constexpr double kEps = 2e-4;
    CollisionRandom random(405);
    int contacts = 0, misses = 0;
    for (int i = 0; i < 500; ++i) {
        const glm::vec3 corner = random.inBox(3.0f);
        const std::array<glm::vec3, 3> tri{corner, corner + random.inBox(5.0f), corner + random.inBox(5.0f)};
        const CollisionMesh mesh = meshOf({tri});
        Capsule c = randomCapsule(random, glm::vec3(0.0f), glm::vec3(10.0f));
        c.motion = (corner + random.inBox(4.0f) - c.a) * random.range(0.3f, 1.5f); // towards the triangle
        const CollisionHit hit = mesh.sweepCapsule(0xFF, c.a, c.b, c.radius, c.motion);
        const double r = c.radius;
        const double lowest = convexMinimum([&](double t) { return capsuleDistance(c, tri, t); }, 0.0, 1.0);
        if (!hit.hit) {
            if (lowest > r - kEps) ++misses;
            EXPECT_GT(lowest, r - kEps) << i; // within the band both outcomes are right
            continue;
        }
        ++contacts;
        const double at = capsuleDistance(c, tri, hit.distance);
        EXPECT_LE(at, r + kSweepTouchGap + kEps) << i;
        if (hit.distance > 0.0f) {
            EXPECT_GE(at, r - kEps) << i;
            const double before = convexMinimum([&](double t) { return capsuleDistance(c, tri, t); }, 0.0, hit.distance);
            EXPECT_GE(before, r - kEps) << i;
        }
        // The contact point lies on the triangle, the normal is a unit vector.
        EXPECT_LT(glm::length(glm::dvec3(hit.point) - nearestOnTriangle(hit.point, tri[0], tri[1], tri[2])), kEps) << i;
        EXPECT_NEAR(glm::length(hit.normal), 1.0f, 1e-4f) << i;
    }
    EXPECT_GT(contacts, 100);
    EXPECT_GT(misses, 60);
}

// A wall in the plane x = 0 facing +x (y, z in -10..10) and a floor far away
// so that the hierarchy has more than one node.
CollisionMesh wall() {
    return meshOf({{glm::vec3(0, -10, -10), glm::vec3(0, 10, -10), glm::vec3(0, -10, 10)},
                   {glm::vec3(0, 10, -10), glm::vec3(0, 10, 10), glm::vec3(0, -10, 10)}});
}

TEST(SweepCapsule, EdgeCases) {
    const CollisionMesh mesh = wall();
    struct Case {
        const char* name;
        glm::vec3 a, b;
        float radius;
        glm::vec3 motion;
        bool hit;
        float time; // expected time of a hit, within 0.001 / |motion|
    };
    const Case cases[] = {
        {"within radius + 0.001 at the start", {1.0005f, 0, -1}, {1.0005f, 0, 1}, 1.0f, {5, 0, 0}, true, 0.0f},
        {"parallel at a constant distance", {2, -5, -1}, {2, -5, 1}, 1.0f, {0, 10, 3}, false, 0},
        {"moving away", {2, 0, -1}, {2, 0, 1}, 1.0f, {5, 0, 0}, false, 0},
        {"reaching it only after the motion", {9, 0, -1}, {9, 0, 1}, 1.0f, {-7.5f, 0, 0}, false, 0},
        {"head-on", {9, 0, -1}, {9, 0, 1}, 1.0f, {-16, 0, 0}, true, 0.5f},
        {"tilted capsule, one end first", {5, 0, 0}, {9, 0, 3}, 1.0f, {-8, 0, 0}, true, 0.5f},
        {"sphere", {6, 3, 2}, {6, 3, 2}, 2.0f, {-8, 0, 0}, true, 0.5f},
    };
    for (const Case& c : cases) {
        const CollisionHit hit = mesh.sweepCapsule(0xFF, c.a, c.b, c.radius, c.motion);
        ASSERT_EQ(hit.hit, c.hit) << c.name;
        if (!c.hit) continue;
        EXPECT_NEAR(hit.distance, c.time, kSweepTouchGap / glm::length(c.motion) + 1e-6f) << c.name;
        EXPECT_LE(hit.distance, c.time + 1e-6f) << c.name; // never past the true contact
        EXPECT_NEAR(hit.point.x, 0.0f, 1e-6f) << c.name;
        EXPECT_LT(glm::length(hit.normal - glm::vec3(1, 0, 0)), 1e-5f) << c.name;
        EXPECT_EQ(hit.piece, -1);
    }
}

TEST(SweepCapsule, SphereTouchesAtItsCentresNearestPoint) {
    // A sphere passing a triangle's corner: until it touches, the nearest
    // point of its centre is the corner. It reaches the touch band (gap at
    // most 0.001) about 0.045 units before the corner, hence the time range.
    const CollisionMesh mesh = meshOf({{glm::vec3(0, 0, 0), glm::vec3(-4, 0, 0), glm::vec3(0, -4, 0)}});
    const CollisionHit hit = mesh.sweepCapsule(0xFF, {3, 1, 0}, {3, 1, 0}, 1.0f, {-6, 0, 0});
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.point, glm::vec3(0, 0, 0));
    EXPECT_GE(hit.distance, (3.0f - 0.0448f) / 6);
    EXPECT_LE(hit.distance, 0.5f);
    EXPECT_GT(hit.normal.y, 0.998f);
}

TEST(SweepCapsule, PiercingSegmentGetsTheNormalTurnedToItsCentre) {
    for (const bool flipped : {false, true}) {
        for (const float side : {1.0f, -1.0f}) {
            const glm::vec3 b(4, 0, 0), c(0, 4, 0);
            const CollisionMesh mesh = meshOf({{glm::vec3(0, 0, 0), flipped ? c : b, flipped ? b : c}});
            // The axis crosses the floor at (1, 1, 0); its centre lies on `side`.
            const CollisionHit hit = mesh.sweepCapsule(0xFF, {1, 1, -1 * side}, {1, 1, 3 * side}, 0.5f, {1, 0, 0});
            ASSERT_TRUE(hit.hit);
            EXPECT_EQ(hit.distance, 0.0f);
            EXPECT_EQ(hit.point, glm::vec3(1, 1, 0));
            EXPECT_EQ(hit.normal, glm::vec3(0, 0, side)) << flipped << " " << side;
        }
    }
}

TEST(SweepCapsule, FirstExaminedFaceKeepsATie) {
    // Two copies of the wall's first triangle in one leaf: the first in
    // faceOrder is examined first and keeps the contact.
    CollisionMesh mesh = wall();
    mesh.faces = {mesh.faces[0], mesh.faces[0]};
    mesh.buildBih();
    ASSERT_EQ(mesh.nodes.size(), 1u);
    const CollisionHit hit = mesh.sweepCapsule(0xFF, {5, -5, -5}, {5, -5, -4}, 1.0f, {-8, 0, 0});
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.face, mesh.faceOrder[0]);
}

TEST(SweepCapsule, EmptyMeshHitsNothingButItsPiecesCount) {
    CollisionMesh empty;
    empty.buildBih();
    EXPECT_FALSE(empty.sweepCapsule(0xFF, {5, 0, 0}, {5, 0, 1}, 1.0f, {-10, 0, 0}).hit);
    empty.pieces = {{1, nullptr, glm::mat4(1.0f)},
                    {2, std::make_shared<CollisionMesh>(wall()), glm::translate(glm::mat4(1.0f), {-2, 0, 0})}};
    const CollisionHit hit = empty.sweepCapsulePieces(0xFF, {5, 0, 0}, {5, 0, 1}, 1.0f, {-10, 0, 0}, {});
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.piece, 1);
    EXPECT_NEAR(hit.distance, 0.6f, 0.0001f);
    EXPECT_NEAR(hit.point.x, -2.0f, 1e-5f);
}

TEST(SweepCapsulePieces, TiesKeepTheStaticContactAndEarlierPiecesWin) {
    const auto shared = std::make_shared<CollisionMesh>(wall());
    CollisionMesh mesh = wall();
    const glm::mat4 nearer = glm::translate(glm::mat4(1.0f), {2, 0, 0});
    mesh.pieces = {{1, shared, glm::mat4(1.0f)}, {2, shared, nearer}, {3, shared, nearer}};
    const glm::vec3 a(9, 0, -1), b(9, 0, 1), motion(-16, 0, 0);
    const CollisionHit own = mesh.sweepCapsule(0xFF, a, b, 1.0f, motion);
    const CollisionHit hit = mesh.sweepCapsulePieces(0xFF, a, b, 1.0f, motion, own);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.piece, 1); // piece 0 ties the static contact, piece 2 ties piece 1
    EXPECT_LT(hit.distance, own.distance);

    mesh.pieces.resize(1);
    EXPECT_EQ(mesh.sweepCapsulePieces(0xFF, a, b, 1.0f, motion, own).piece, -1);
}

TEST(SweepCapsulePieces, MatchBruteForceInThePieceSpaceBroughtBack) {
    CollisionRandom random(406);
    int hits = 0;
    for (int round = 0; round < 6; ++round) {
        auto pieceMesh = std::make_shared<CollisionMesh>(testkit::randomSoup(420 + round, 200, {15.0f, 5.0f}));
        pieceMesh->buildBih();
        const glm::mat4 placement =
            glm::rotate(glm::translate(glm::mat4(1.0f), random.inBox(20.0f)), random.range(-3.0f, 3.0f), random.direction());
        const glm::mat4 inverse = glm::inverse(placement);
        CollisionMesh mesh;
        mesh.pieces = {{5, nullptr, glm::mat4(1.0f)}, {6, pieceMesh, placement}};
        for (int i = 0; i < 150; ++i) {
            const Capsule c = randomCapsule(random, glm::vec3(placement[3]), glm::vec3(25.0f));
            const CollisionHit got = mesh.sweepCapsulePieces(0xFF, c.a, c.b, c.radius, c.motion, {});
            const Capsule local{glm::vec3(inverse * glm::vec4(c.a, 1)), glm::vec3(inverse * glm::vec4(c.b, 1)), c.radius,
                                glm::mat3(inverse) * c.motion};
            CollisionHit want = testkit::bruteSweepCapsule(*pieceMesh, 0xFF, local.a, local.b, local.radius, local.motion);
            const CollisionHit wantLocal = want;
            if (want.hit) {
                want.piece = 1;
                want.point = glm::vec3(placement * glm::vec4(want.point, 1));
                want.normal = glm::mat3(placement) * want.normal;
            }
            EXPECT_TRUE(sameAnswer(got, want, [&](uint32_t face) { return sweepValue(*pieceMesh, 0xFF, local)(face); }))
                << round << " " << i;
            if (!got.hit) continue;
            ++hits;
            // The contact lies on the placed face, its normal is still a unit vector.
            const CollisionFace& f = pieceMesh->faces[got.face];
            const auto placed = [&](uint32_t v) { return glm::vec3(placement * glm::vec4(pieceMesh->vertices[v], 1)); };
            EXPECT_LT(glm::length(got.point - closestPointOnTriangle(got.point, placed(f.a), placed(f.b), placed(f.c))), 1e-4f);
            EXPECT_NEAR(glm::length(got.normal), glm::length(wantLocal.normal), 1e-5f);
        }
    }
    EXPECT_GT(hits, 150);
}

} // namespace
} // namespace qz::collision
