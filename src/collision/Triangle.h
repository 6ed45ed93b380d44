#pragma once

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <cmath>
#include <optional>

namespace qz::collision {

/// Ray o + d t against the triangle with corner a and edges e1 = b - a,
/// e2 = c - a (either winding): the parameter t in units of d (negative when
/// behind the origin; callers reject that), or nothing. A ray parallel to
/// the plane within the relative threshold |det| <= 1e-5 |d| |cross(e1, e2)|,
/// or a degenerate triangle, misses. Non-finite input misses.
/// `dLength` is glm::length(d) and `crossLength` glm::length(cross(e1, e2)),
/// computed once by callers that test one ray against many triangles or
/// one triangle against many rays.
inline std::optional<float> rayTriangleEdges(glm::vec3 o, glm::vec3 d, float dLength, glm::vec3 a, glm::vec3 e1,
                                             glm::vec3 e2, float crossLength) {
    const glm::vec3 p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    if (!(std::fabs(det) > 1e-5f * dLength * crossLength)) return std::nullopt;
    const glm::vec3 s = o - a;
    const float u = glm::dot(s, p) / det;
    if (!(u >= 0.0f && u <= 1.0f)) return std::nullopt;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(d, q) / det;
    if (!(v >= 0.0f && u + v <= 1.0f)) return std::nullopt;
    return glm::dot(e2, q) / det;
}

/// Ray o + d t against the triangle a, b, c: rayTriangleEdges with the
/// triangle's edges.
inline std::optional<float> rayTriangle(glm::vec3 o, glm::vec3 d, float dLength, glm::vec3 a, glm::vec3 b,
                                        glm::vec3 c) {
    const glm::vec3 e1 = b - a;
    const glm::vec3 e2 = c - a;
    return rayTriangleEdges(o, d, dLength, a, e1, e2, glm::length(glm::cross(e1, e2)));
}

inline std::optional<float> rayTriangle(glm::vec3 o, glm::vec3 d, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    return rayTriangle(o, d, glm::length(d), a, b, c);
}

/// Unit normal of the triangle with edges e1 = b - a and e2 = c - a from
/// cross(e1, e2); (0, 0, 1) for a triangle of zero area.
inline glm::vec3 triangleNormal(glm::vec3 e1, glm::vec3 e2) {
    const glm::vec3 n = glm::cross(e1, e2);
    const float length = glm::length(n);
    return length > 0.0f ? n / length : glm::vec3(0.0f, 0.0f, 1.0f);
}

/// Nearest point of the segment a..b to p (a when the segment has length 0).
inline glm::vec3 closestPointOnSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 e = b - a;
    const float ee = glm::dot(e, e);
    if (!(ee > 0.0f)) return a;
    const float w = glm::dot(p - a, e) / ee;
    return a + e * (w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w));
}

/// Nearest point to p of the three edges of the triangle a, b, c.
inline glm::vec3 closestPointOnEdges(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    glm::vec3 best = closestPointOnSegment(p, a, b);
    for (const glm::vec3 q : {closestPointOnSegment(p, b, c), closestPointOnSegment(p, c, a)}) {
        const glm::vec3 dq = q - p;
        const glm::vec3 db = best - p;
        if (glm::dot(dq, dq) < glm::dot(db, db)) best = q;
    }
    return best;
}

/// Nearest point of the triangle a, b, c to p, by Voronoi regions (vertex a,
/// b, edge ab, vertex c, edge ac, edge bc, interior, in that order). Where a
/// region's formula would divide by zero (an edge of length 0, or a triangle
/// of zero area reaching the interior case) the region tests mean nothing,
/// and the nearest point of the three edges is the answer instead, so a
/// degenerate triangle never yields a non-finite point from finite input.
inline glm::vec3 closestPointOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 ab = b - a;
    const glm::vec3 ac = c - a;
    const glm::vec3 ap = p - a;
    const float d1 = glm::dot(ab, ap);
    const float d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp);
    const float d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        const float denom = d1 - d3; // |b - a|^2
        return denom > 0.0f ? a + ab * (d1 / denom) : closestPointOnEdges(p, a, b, c);
    }
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp);
    const float d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float denom = d2 - d6; // |c - a|^2
        return denom > 0.0f ? a + ac * (d2 / denom) : closestPointOnEdges(p, a, b, c);
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        const float denom = (d4 - d3) + (d5 - d6); // |c - b|^2
        return denom > 0.0f ? b + (c - b) * ((d4 - d3) / denom) : closestPointOnEdges(p, a, b, c);
    }
    const float sum = va + vb + vc; // |cross(ab, ac)|^2
    if (!(sum > 0.0f)) return closestPointOnEdges(p, a, b, c);
    return a + ab * (vb / sum) + ac * (vc / sum);
}

/// Closest pair between a segment and a triangle.
struct SegmentTriangleContact {
    float distance = 0.0f;      ///< |onSegment - onTriangle|; +infinity when not finite
    glm::vec3 onSegment{0.0f};  ///< point of the segment
    glm::vec3 onTriangle{0.0f}; ///< point of the triangle
};

/// Distance between the segment start .. start + span and the triangle
/// a, b, c: 0 when the segment pierces the triangle, else the nearest of the
/// end points' closest points and (for a segment longer than 1e-6) the
/// closest pairs between the segment and the three edges. Pairs replace one
/// another only when strictly nearer.
SegmentTriangleContact segmentTriangle(glm::vec3 start, glm::vec3 span, glm::vec3 a, glm::vec3 b, glm::vec3 c);

} // namespace qz::collision
