#include "game/world/pose/LedgeHands.h"

#include "formats/anim/TwoBoneIk.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <limits>

namespace qz::game {

namespace {

constexpr int32_t kHandChain = 7;

bool hasChain(const IkSetup& setup, int32_t kind, uint16_t code) {
    return std::any_of(setup.chains.begin(), setup.chains.end(),
                       [&](const IkChain& c) { return c.kind == kind && c.code == code; });
}

/// The arc length along the polyline of the point nearest `p`.
float nearestArcLength(const glm::vec3* points, size_t count, glm::vec3 p) {
    float best = std::numeric_limits<float>::max(), bestArc = 0.0f, arc = 0.0f;
    for (size_t k = 0; k + 1 < count; ++k) {
        const glm::vec3 ab = points[k + 1] - points[k];
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0.0f ? std::clamp(glm::dot(p - points[k], ab) / len2, 0.0f, 1.0f) : 0.0f;
        const float d = glm::length(points[k] + ab * t - p);
        const float len = std::sqrt(len2);
        if (d < best) best = d, bestArc = arc + t * len;
        arc += len;
    }
    return bestArc;
}

glm::vec3 pointAtArc(const glm::vec3* points, size_t count, float s) {
    for (size_t k = 0; k + 1 < count; ++k) {
        const float len = glm::length(points[k + 1] - points[k]);
        if (s <= len) return len > 0.0f ? points[k] + (points[k + 1] - points[k]) * (s / len) : points[k];
        s -= len;
    }
    return points[count - 1];
}

} // namespace

std::array<float, 2> placeHandOnLedge(const scene::Skeleton& skeleton, anim::BonePose* pose, size_t poseCount,
                                      glm::mat4* matrices, size_t matrixCount, const glm::mat4& model, float weight,
                                      const glm::vec3* points, size_t pointCount, const IkSetup& setup) {
    std::array<float, 2> distances{};
    if (pointCount < 2) return distances;
    weight = std::clamp(weight, 0.0f, 1.0f);
    float length = 0.0f;
    for (size_t k = 0; k + 1 < pointCount; ++k) length += glm::length(points[k + 1] - points[k]);
    const glm::mat4 toModel = glm::inverse(model);
    for (size_t hand = 0; hand < 2; ++hand) {
        if (!hasChain(setup, kHandChain, uint16_t(0x40 + hand))) continue;
        const int32_t bone = setup.handBones[hand];
        if (bone < 0 || size_t(bone) >= std::min({poseCount, matrixCount, skeleton.bones.size()})) continue;
        const glm::vec3 p(model * matrices[size_t(bone)][3]);
        float s = nearestArcLength(points, pointCount, p);
        if (length > 2.0f * setup.ledgeEndMargin) s = std::clamp(s, setup.ledgeEndMargin, length - setup.ledgeEndMargin);
        const glm::vec3 ledge = pointAtArc(points, pointCount, s);
        distances[hand] = glm::length(ledge - p);
        if (weight > 0.0f && distances[hand] > 0.001f)
            anim::solveTwoBoneIk(skeleton, pose, poseCount, matrices, matrixCount, size_t(bone),
                                 glm::vec3(toModel * glm::vec4(ledge, 1.0f)), weight);
    }
    return distances;
}

} // namespace qz::game
