#pragma once

// An independent reference for the camera probes: whether a sphere moved
// along a segment stays clear of every triangle, by dense sampling of the
// path and the exact point-triangle distance in double precision.

#include "collision/CollisionMesh.h"
#include "support/collision/CollisionMeshes.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace qz::game::testref {

using Triangle = std::array<glm::vec3, 3>;

/// Distance from p to the triangle (a, b, c) (the closest-point regions of
/// the triangle, computed in double).
inline double pointTriangleDistance(glm::dvec3 p, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c) {
    const glm::dvec3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return glm::length(p - a);
    const glm::dvec3 bp = p - b;
    const double d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return glm::length(p - b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return glm::length(p - (a + ab * (d1 / (d1 - d3))));
    const glm::dvec3 cp = p - c;
    const double d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return glm::length(p - c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return glm::length(p - (a + ac * (d2 / (d2 - d6))));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return glm::length(p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))));
    const double denom = 1.0 / (va + vb + vc);
    return glm::length(p - (a + ab * (vb * denom) + ac * (vc * denom)));
}

/// The smallest distance from the path from -> to (sampled every unit or
/// finer) to any triangle.
inline double clearance(const std::vector<Triangle>& triangles, glm::vec3 from, glm::vec3 to) {
    const int steps = std::max(2, int(glm::length(to - from)) + 1);
    double best = 1e30;
    for (int i = 0; i <= steps; ++i) {
        const glm::dvec3 p = glm::mix(glm::dvec3(from), glm::dvec3(to), double(i) / steps);
        for (const Triangle& t : triangles)
            best = std::min(best, pointTriangleDistance(p, t[0], t[1], t[2]));
    }
    return best;
}

/// Two triangles of the rectangle corner, corner + u, corner + u + v, corner + v.
inline void addQuad(std::vector<Triangle>& out, glm::vec3 corner, glm::vec3 u, glm::vec3 v) {
    out.push_back({corner, corner + u, corner + u + v});
    out.push_back({corner, corner + u + v, corner + v});
}

/// A collision mesh of the triangles (categories 0xFF, group 0), hierarchy built.
inline collision::CollisionMesh meshFrom(const std::vector<Triangle>& triangles) { return testkit::meshOf(triangles); }

} // namespace qz::game::testref
