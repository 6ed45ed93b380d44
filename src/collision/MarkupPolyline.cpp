// Walking along a markup item's polyline, and the plane of a flat item.
#include "collision/MarkupItem.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::formats {

bool MarkupItem::moveAlong(int32_t& segment, float& distance, float delta) const {
    if (points.size() < 2) return true;
    const int32_t last = int32_t(points.size()) - 2;
    segment = std::clamp(segment, 0, last);
    distance += delta;
    while (distance > segmentLength(segment)) {
        if (segment >= last) break;
        distance -= segmentLength(segment);
        ++segment;
    }
    while (distance < 0.0f) {
        if (segment == 0) {
            distance = 0.0f;
            return true;
        }
        --segment;
        distance += segmentLength(segment);
    }
    const float length = segmentLength(segment);
    if (distance > length) {
        distance = length;
        return true;
    }
    return false;
}

glm::vec3 MarkupItem::planeNormalToward(glm::vec2 toward, float towardZ) const {
    const glm::vec3 fallback(toward, towardZ);
    if (points.size() < 3) return fallback;
    glm::vec3 n = glm::cross(points[1] - points[0], points[2] - points[0]);
    n.z = 0.0f;
    const float l2 = glm::dot(n, n);
    if (!(l2 >= 1e-6f) || !std::isfinite(l2)) return fallback;
    n /= std::sqrt(l2);
    if (glm::dot(glm::vec2(n), toward) < 0.0f) n = -n;
    return n;
}

float MarkupItem::arcReachTime(glm::vec3 launch, glm::vec3 direction, glm::vec2 speeds, float gravity,
                               float minTime, float maxTime, float margin) const {
    if (points.empty()) return -1.0f;
    const glm::vec3 normal = planeNormalToward(glm::vec2(direction.y, -direction.x), 0.0f);
    const glm::vec2 tangent(-normal.y, normal.x);
    float zLo = points[0].z, zHi = points[0].z;
    float tLo = glm::dot(glm::vec2(points[0]), tangent), tHi = tLo;
    for (const glm::vec3& p : points) {
        zLo = std::min(zLo, p.z);
        zHi = std::max(zHi, p.z);
        const float t = glm::dot(glm::vec2(p), tangent);
        tLo = std::min(tLo, t);
        tHi = std::max(tHi, t);
    }
    const glm::vec3& first = points[0];
    const float b = (first.z - 158.025f) - launch.z;
    const float a = (first.x - launch.x) * direction.x + (first.y - launch.y) * direction.y + b * direction.z;
    const float halfWidth = 0.5f * (tHi - tLo);
    const float halfHeight = 0.5f * (zHi - zLo);
    // Quarter frames up to maxTime, at most 100,000 samples.
    const int steps = int(std::clamp(maxTime, -1.0f, 25000.0f) * 4.0f);
    for (int i = 0; i <= steps; ++i) {
        const float t = 0.25f * float(i);
        if (std::fabs(speeds.x * t - a) <= margin + halfWidth &&
            std::fabs(speeds.y * t - gravity / 2.0f * t * t - b) <= halfHeight + margin)
            return t >= minTime ? t : -1.0f;
    }
    return -1.0f;
}

} // namespace qz::formats
