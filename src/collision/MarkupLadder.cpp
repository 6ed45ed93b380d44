// The rung geometry of a ladder item.
#include "collision/MarkupItem.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::formats {
namespace {

constexpr float kRungSpacing = 110.619f;
constexpr float kFeetBelowTopRung = 575.221f;
/// Rung numbers are kept within this, so that no height turns into an
/// integer out of range.
constexpr double kMostRungs = 1e6;

int32_t rungOf(double r) { return int32_t(std::clamp(r, 0.0, kMostRungs)); }

} // namespace

glm::vec3 MarkupItem::ladderNormal() const {
    if (points.size() < 3) return glm::vec3(0.0f);
    const glm::vec2 edge = glm::vec2(points[2] - points[1]);
    const float length = glm::length(edge);
    if (!(length > 1e-4f)) return glm::vec3(0.0f);
    return glm::vec3(edge.y / length, -edge.x / length, 0.0f);
}

int32_t MarkupItem::ladderLowestRung() const {
    if (points.size() < 2) return 0;
    const float length = std::trunc(glm::length(points[1] - points[0]));
    if (!std::isfinite(length)) return 0;
    return rungOf(double(std::trunc(length / kRungSpacing)) - 5.0);
}

LadderRung MarkupItem::ladderRungAt(float z) const {
    if (points.size() < 2) return {};
    const double r = std::floor((double(points[0].z) - z - kFeetBelowTopRung) / kRungSpacing + 0.5);
    if (std::isnan(r)) return {};
    const int32_t unclamped = rungOf(r);
    return {std::min(unclamped, ladderLowestRung()), unclamped};
}

glm::vec3 MarkupItem::ladderRungPosition(int32_t rung, glm::vec3 normal) const {
    if (points.empty()) return glm::vec3(0.0f);
    const glm::vec3& top = points[0];
    const glm::vec2 half = points.size() >= 3 ? 0.5f * glm::vec2(points[2] - points[1]) : glm::vec2(0.0f);
    return {top.x + half.x + kRungSpacing * normal.x, top.y + half.y + kRungSpacing * normal.y,
            top.z - (kRungSpacing * float(rung) + kFeetBelowTopRung) + kRungSpacing * normal.z};
}

} // namespace qz::formats
