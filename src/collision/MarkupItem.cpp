// The point-list operations of a markup item.
#include "collision/MarkupItem.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::formats {
namespace {

constexpr float kShortSegment = 1e-4f;

} // namespace

float MarkupItem::segmentLength(int i) const {
    const glm::vec3 d = points[size_t(i) + 1] - points[size_t(i)];
    return std::sqrt(d.x * d.x + d.y * d.y);
}

glm::vec2 MarkupItem::segmentDirection(int i) const {
    const float length = segmentLength(i);
    if (!(length > kShortSegment)) return {1.0f, 0.0f};
    const glm::vec3 d = points[size_t(i) + 1] - points[size_t(i)];
    return glm::vec2(d.x, d.y) / length;
}

glm::vec3 MarkupItem::pointAlong(int i, float distance) const {
    const float length = segmentLength(i);
    const glm::vec3& a = points[size_t(i)];
    if (!(length > kShortSegment)) return a;
    const float t = distance / length;
    return (1.0f - t) * a + t * points[size_t(i) + 1];
}

float MarkupItem::segmentLength3(int i) const { return glm::length(points[size_t(i) + 1] - points[size_t(i)]); }

glm::vec3 MarkupItem::segmentDirection3(int i) const {
    const float length = segmentLength3(i);
    if (!(length > kShortSegment)) return {1.0f, 0.0f, 0.0f};
    return (points[size_t(i) + 1] - points[size_t(i)]) / length;
}

glm::vec3 MarkupItem::pointAlong3(int i, float distance) const {
    const float length = segmentLength3(i);
    const glm::vec3& a = points[size_t(i)];
    if (!(length > kShortSegment)) return a;
    return a + (points[size_t(i) + 1] - a) * (distance / length);
}

MarkupNearest MarkupItem::nearestPoint(glm::vec2 xy) const {
    MarkupNearest best;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const int s = int(i);
        const float length = segmentLength(s);
        if (!(length >= 0.01f)) continue;
        const glm::vec2 u = glm::vec2(points[i + 1] - points[i]) / length;
        const float projection = glm::dot(xy - glm::vec2(points[i]), u);
        const float param = std::clamp(projection, 0.0f, length);
        const glm::vec3 point = pointAlong(s, param);
        const float distance = glm::length(glm::vec2(point) - xy);
        if (distance < best.distance) best = MarkupNearest{s, param, projection, point, distance};
    }
    return best;
}

bool MarkupItem::mayReach(glm::vec3 point, float horizontal, float vertical) const {
    if (points.size() < 2) return false;
    glm::vec3 lo(std::numeric_limits<float>::infinity());
    glm::vec3 hi(-std::numeric_limits<float>::infinity());
    for (const glm::vec3& p : points) {
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return true;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const glm::vec3 reach(horizontal + 1.0f, horizontal + 1.0f, vertical + 1.0f);
    // Comparisons with a coordinate that is not a number are false: no exclusion.
    for (int c = 0; c < 3; ++c)
        if (point[c] < lo[c] - reach[c] || point[c] > hi[c] + reach[c]) return false;
    return true;
}

bool MarkupItem::outsideHeights(float lo, float hi) const {
    bool below = true, above = true;
    for (const glm::vec3& p : points) {
        below = below && p.z < lo;
        above = above && p.z > hi;
    }
    return below || above;
}

bool MarkupItem::contains(glm::vec2 xy, float z, glm::vec2 margin, float marginZ) const {
    if (points.size() > 4) {
        const auto f = [this](size_t i) { return points[i / 3][int(i % 3)]; };
        const float c = f(12), s = f(13);
        const float dx = xy.x - f(6), dy = xy.y - f(7);
        const float lx = c * dx + s * dy, ly = c * dy - s * dx;
        return std::fabs(lx) <= margin.x + f(9) && std::fabs(ly) <= margin.y + f(10) &&
               std::fabs(z - f(8)) <= marginZ + f(11);
    }
    if (points.size() < 2) return false;
    const glm::vec3 low = points[0] - glm::vec3(margin, marginZ);
    const glm::vec3 high = points[1] + glm::vec3(margin, marginZ);
    return xy.x >= low.x && xy.x <= high.x && xy.y >= low.y && xy.y <= high.y && z >= low.z && z <= high.z;
}

} // namespace qz::formats
