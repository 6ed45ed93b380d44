// The per-triangle primitives against independent double-precision
// references: a plane intersection with edge-side tests for rays, plane
// projection with edge fallbacks for closest points, and a ternary search
// of the (convex) point-to-triangle distance along the segment.
#include "collision/Triangle.h"

#include "support/collision/CollisionMeshes.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace qz::collision {
namespace {

using D3 = glm::dvec3;
using testkit::CollisionRandom;

D3 wide(glm::vec3 v) {
    return D3(v);
}

struct Tri {
    glm::vec3 a, b, c;
};

Tri randomTriangle(CollisionRandom& random, float size) {
    const glm::vec3 a = random.inBox(size);
    return {a, a + random.inBox(size), a + random.inBox(size)};
}

D3 closestOnSegmentRef(D3 p, D3 a, D3 b) {
    const D3 e = b - a;
    const double ee = glm::dot(e, e);
    if (ee == 0.0) return a;
    return a + e * std::clamp(glm::dot(p - a, e) / ee, 0.0, 1.0);
}

// Plane projection when it falls inside (by the signs of the edge cross
// products against the normal), else the nearest point of the three edges.
D3 closestOnTriangleRef(D3 p, D3 a, D3 b, D3 c) {
    const D3 n = glm::cross(b - a, c - a);
    const double nn = glm::dot(n, n);
    if (nn > 1e-18 * std::max(1.0, glm::dot(b - a, b - a) * glm::dot(c - a, c - a))) {
        const D3 q = p - n * (glm::dot(p - a, n) / nn);
        if (glm::dot(glm::cross(b - a, q - a), n) >= 0 && glm::dot(glm::cross(c - b, q - b), n) >= 0 &&
            glm::dot(glm::cross(a - c, q - c), n) >= 0)
            return q;
    }
    D3 best = closestOnSegmentRef(p, a, b);
    for (const D3 q : {closestOnSegmentRef(p, b, c), closestOnSegmentRef(p, c, a)})
        if (glm::length(q - p) < glm::length(best - p)) best = q;
    return best;
}

double pointTriangleRef(D3 p, const Tri& t) {
    return glm::length(p - closestOnTriangleRef(p, wide(t.a), wide(t.b), wide(t.c)));
}

// Minimum over s in [0, 1] of a convex function, by ternary search.
template <class F>
double convexMinimum(F f, double lo = 0.0, double hi = 1.0) {
    for (int i = 0; i < 60; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (f(m1) < f(m2)) hi = m2;
        else lo = m1;
    }
    return std::min({f(lo), f(0.0), f(1.0)});
}

double segmentTriangleRef(glm::vec3 start, glm::vec3 span, const Tri& t) {
    return convexMinimum([&](double s) { return pointTriangleRef(wide(start) + wide(span) * s, t); });
}

TEST(RayTriangle, AgreesWithPlaneIntersectionReference) {
    CollisionRandom random(21);
    int hits = 0, misses = 0;
    for (int i = 0; i < 20000; ++i) {
        const Tri t = randomTriangle(random, 5.0f);
        const glm::vec3 o = random.inBox(10.0f);
        // Aim at a point near the triangle so that about half the rays hit.
        const glm::vec3 target = t.a + (t.b - t.a) * random.range(-0.3f, 1.0f) + (t.c - t.a) * random.range(-0.3f, 1.0f);
        const glm::vec3 d = target - o;
        const D3 n = glm::cross(wide(t.b - t.a), wide(t.c - t.a));
        const double denom = glm::dot(n, wide(d));
        if (std::fabs(denom) < 1e-2 * glm::length(n) * glm::length(wide(d))) continue; // near parallel
        const double tRef = glm::dot(n, wide(t.a) - wide(o)) / denom;
        const D3 q = wide(o) + wide(d) * tRef;
        const D3 corners[] = {wide(t.a), wide(t.b), wide(t.c)};
        double margin = INFINITY; // signed distance of q inside the nearest edge line
        for (int e = 0; e < 3; ++e) {
            const D3 p0 = corners[e], p1 = corners[(e + 1) % 3];
            margin = std::min(margin, glm::dot(glm::cross(p1 - p0, q - p0), n) / glm::length(n) / glm::length(p1 - p0));
        }
        if (std::fabs(margin) < 1e-3) continue; // too near an edge to call
        const std::optional<float> got = rayTriangle(o, d, t.a, t.b, t.c);
        if (margin > 0) {
            ASSERT_TRUE(got) << i;
            EXPECT_NEAR(*got, tRef, 1e-4 * std::max(1.0, std::fabs(tRef))) << i;
            ++hits;
        } else {
            EXPECT_FALSE(got) << i;
            ++misses;
        }
    }
    EXPECT_GT(hits, 5000);
    EXPECT_GT(misses, 5000);
}

TEST(RayTriangle, ParallelThresholdIsRelative) {
    // A ray whose direction leaves the triangle's plane at a slope s: the
    // determinant relative to |d| |e1 x e2| is s / sqrt(1 + s^2), so 1e-6
    // falls below the 1e-5 threshold and 1e-3 does not, at any scale.
    for (const float scale : {1e-3f, 1.0f, 1e3f}) {
        const glm::vec3 a(0, 0, 0), b(scale, 0, 0), c(0, scale, 0);
        for (const auto& [slope, hits] : {std::pair{1e-6f, false}, std::pair{1e-3f, true}}) {
            const glm::vec3 o(0.1f * scale, 0.25f * scale, 0.5f * slope * scale);
            const std::optional<float> t = rayTriangle(o, {1, 0, -slope}, a, b, c);
            EXPECT_EQ(t.has_value(), hits) << "scale " << scale << " slope " << slope;
        }
    }
    EXPECT_FALSE(rayTriangle({0, 0, 1}, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0})); // degenerate
    EXPECT_FALSE(rayTriangle({0.2f, 0.2f, 1}, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {0, std::nanf(""), 0}));
    EXPECT_EQ(*rayTriangle({0.2f, 0.2f, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), -1.0f); // behind
}

TEST(ClosestPointOnTriangle, AgreesWithProjectionReference) {
    CollisionRandom random(22);
    for (int i = 0; i < 20000; ++i) {
        Tri t = randomTriangle(random, 4.0f);
        switch (i % 10) { // every kind of degenerate triangle now and then
        case 1: t.b = t.a; break;
        case 2: t.c = t.b; break;
        case 3: t.c = t.a; break;
        case 4: t.c = t.a + (t.b - t.a) * 0.25f; break;
        case 5: t.b = t.c = t.a; break;
        default: break;
        }
        const glm::vec3 p = t.a + random.inBox(8.0f);
        const glm::vec3 got = closestPointOnTriangle(p, t.a, t.b, t.c);
        ASSERT_TRUE(std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z)) << i;
        const D3 want = closestOnTriangleRef(wide(p), wide(t.a), wide(t.b), wide(t.c));
        // A corner rounded off the line of the other two makes a sliver whose
        // interior formula loses digits in single precision.
        const double tolerance = i % 10 == 4 ? 2e-2 : 2e-4;
        EXPECT_NEAR(glm::length(wide(p) - wide(got)), glm::length(wide(p) - want), tolerance) << i;
        EXPECT_LT(pointTriangleRef(wide(got), t), 2e-4) << i; // the point lies on the triangle
    }
}

TEST(SegmentTriangle, AgreesWithTernarySearchReference) {
    CollisionRandom random(23);
    int pierced = 0;
    for (int i = 0; i < 4000; ++i) {
        const Tri t = randomTriangle(random, 4.0f);
        glm::vec3 start = t.a + random.inBox(6.0f);
        glm::vec3 span = random.inBox(6.0f);
        if (i % 9 == 0) span = glm::vec3(0.0f);              // a point
        if (i % 9 == 1) span = random.inBox(1.0f) * 1e-7f;   // shorter than 1e-6
        if (i % 9 == 2) { // through a point inside the triangle
            const glm::vec3 inside = t.a + (t.b - t.a) * 0.3f + (t.c - t.a) * 0.3f;
            start = inside - span * random.range(0.1f, 0.9f);
        }
        const SegmentTriangleContact got = segmentTriangle(start, span, t.a, t.b, t.c);
        const double want = segmentTriangleRef(start, span, t);
        EXPECT_NEAR(got.distance, want, 2e-4) << i;
        EXPECT_NEAR(got.distance, glm::length(got.onSegment - got.onTriangle), 1e-5) << i;
        EXPECT_LT(pointTriangleRef(wide(got.onTriangle), t), 2e-4) << i;
        const D3 onAxis = closestOnSegmentRef(wide(got.onSegment), wide(start), wide(start + span));
        EXPECT_LT(glm::length(onAxis - wide(got.onSegment)), 2e-4) << i;
        if (got.distance == 0.0f) ++pierced;
    }
    EXPECT_GT(pierced, 100);
}

} // namespace
} // namespace qz::collision
