#include "collision/Triangle.h"

#include <algorithm>
#include <array>
#include <limits>

namespace qz::collision {
namespace {

constexpr float kTinySquared = 1e-12f;

float clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}

struct Edge {
    glm::vec3 start;
    glm::vec3 end;
};

// Point of the edge nearest to p; an edge of squared length at most 1e-12
// gives its start.
glm::vec3 nearestOnEdge(glm::vec3 p, const Edge& edge) {
    const glm::vec3 e = edge.end - edge.start;
    const float ee = glm::dot(e, e);
    if (ee <= kTinySquared) return edge.start;
    return edge.start + e * clamp01(glm::dot(p - edge.start, e) / ee);
}

// Closest pair between the segment A + S s and the edge E0 + e w, s and w in
// [0, 1]. The caller guarantees |S|^2 > 1e-12.
void segmentEdgePair(glm::vec3 A, glm::vec3 S, const Edge& edge, glm::vec3& onSegment, glm::vec3& onEdge) {
    const glm::vec3 e = edge.end - edge.start;
    const glm::vec3 r = A - edge.start;
    const float aa = glm::dot(S, S);
    const float ee = glm::dot(e, e);
    const float f = glm::dot(e, r);
    const float c = glm::dot(S, r);
    float s = 0.0f;
    float w = 0.0f;
    if (ee <= kTinySquared) {
        s = clamp01(-c / aa);
    } else {
        const float bb = glm::dot(S, e);
        const float denom = aa * ee - bb * bb;
        s = denom > 0.0f ? clamp01((bb * f - c * ee) / denom) : 0.0f;
        w = (bb * s + f) / ee;
        if (w < 0.0f) {
            w = 0.0f;
            s = clamp01(-c / aa);
        } else if (w > 1.0f) {
            w = 1.0f;
            s = clamp01((bb - c) / aa);
        }
    }
    onSegment = A + S * s;
    onEdge = edge.start + e * w;
}

float finiteOrInfinity(float distance) {
    return std::isfinite(distance) ? distance : std::numeric_limits<float>::infinity();
}

void keepNearer(SegmentTriangleContact& best, glm::vec3 onSegment, glm::vec3 onTriangle) {
    const float distance = glm::length(onSegment - onTriangle);
    if (distance < best.distance) best = {distance, onSegment, onTriangle};
}

} // namespace

SegmentTriangleContact segmentTriangle(glm::vec3 start, glm::vec3 span, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const float l2 = glm::dot(span, span);
    if (l2 > 0.0f) {
        const std::optional<float> u = rayTriangle(start, span, a, b, c);
        if (u && *u >= 0.0f && *u <= 1.0f) {
            const glm::vec3 p = start + span * *u;
            return {0.0f, p, p};
        }
    }
    const glm::vec3 q = closestPointOnTriangle(start, a, b, c);
    SegmentTriangleContact best{finiteOrInfinity(glm::length(start - q)), start, q};
    if (!(l2 > 0.0f)) return best;

    const glm::vec3 end = start + span;
    keepNearer(best, end, closestPointOnTriangle(end, a, b, c));
    const std::array<Edge, 3> edges{{{a, b}, {b, c}, {c, a}}};
    for (const Edge& edge : edges) {
        if (l2 <= kTinySquared) {
            keepNearer(best, start, nearestOnEdge(start, edge));
        } else {
            glm::vec3 onSegment;
            glm::vec3 onEdge;
            segmentEdgePair(start, span, edge, onSegment, onEdge);
            keepNearer(best, onSegment, onEdge);
        }
    }
    return best;
}

} // namespace qz::collision
