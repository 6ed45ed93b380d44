#include "game/ai/NavMesh.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game::ai {
namespace {

constexpr float kVerticalNormal = 0.001f;
constexpr float kZeroLengthSquared = 0.000001f;

bool inBounds(const NavPolygon& p, glm::vec2 xy, float grow) {
    return xy.x >= p.boundsMin.x - grow && xy.x <= p.boundsMax.x + grow && xy.y >= p.boundsMin.y - grow &&
           xy.y <= p.boundsMax.y + grow;
}

/// The point of segment (a, b) nearest to xy in the plane, with its height.
glm::vec3 closestOnEdge(glm::vec3 a, glm::vec3 b, glm::vec2 xy) {
    const glm::vec2 d(b.x - a.x, b.y - a.y);
    const float lengthSquared = glm::dot(d, d);
    if (lengthSquared < kZeroLengthSquared) return a;
    const float t = glm::dot(xy - glm::vec2(a), d) / lengthSquared;
    if (t < 0.0f) return a;
    if (t > 1.0f) return b;
    return a + (b - a) * t;
}

} // namespace

float planeHeight(const NavPolygon& p, glm::vec2 xy) {
    const glm::vec3 n = p.planeNormal;
    if (std::fabs(n.z) < kVerticalNormal) return p.planePoint.z;
    return p.planePoint.z - ((xy.x - p.planePoint.x) * n.x + (xy.y - p.planePoint.y) * n.y) / n.z;
}

bool containsPoint(const NavPolygon& p, glm::vec2 xy) {
    const size_t n = p.vertices.size();
    for (size_t j = 0; j < n; ++j) {
        const glm::vec3 a = p.vertices[j];
        const glm::vec3 b = p.vertices[(j + 1) % n];
        const float c = (b.x - a.x) * (xy.y - a.y) - (b.y - a.y) * (xy.x - a.x);
        if (p.ccw ? !(c >= 0.0f) : !(c <= 0.0f)) return false;
    }
    return true;
}

int NavMesh::polygonAt(glm::vec2 xy, float z) const {
    float best = kVerticalTolerance;
    int result = -1;
    for (size_t i = 0; i < polygons.size(); ++i) {
        const NavPolygon& p = polygons[i];
        if (!inBounds(p, xy, 0.0f)) continue;
        const float d = std::fabs(planeHeight(p, xy) - z);
        if (d < best && containsPoint(p, xy)) {
            best = d;
            result = int(i);
        }
    }
    return result;
}

int NavMesh::nearestPolygon(glm::vec2 xy, float z, float maxDistance) const {
    if (const int r = polygonAt(xy, z); r >= 0) return r;
    float best = maxDistance;
    int result = -1;
    for (size_t i = 0; i < polygons.size(); ++i) {
        const NavPolygon& p = polygons[i];
        if (!inBounds(p, xy, best)) continue;
        const size_t n = p.vertices.size();
        for (size_t j = 0; j < n; ++j) {
            const glm::vec3 c = closestOnEdge(p.vertices[j], p.vertices[(j + 1) % n], xy);
            const float d = glm::distance(glm::vec2(c), xy);
            if (d < best && std::fabs(planeHeight(p, glm::vec2(c)) - z) < kVerticalTolerance) {
                best = d;
                result = int(i);
            }
        }
    }
    return result;
}

} // namespace qz::game::ai
