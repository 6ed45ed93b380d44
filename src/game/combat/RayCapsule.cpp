#include "game/combat/RayCapsule.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace {

/// The entry of the ray into the sphere of radius r about `centre`.
std::optional<float> sphereEntry(glm::vec3 o, glm::vec3 d, float m, glm::vec3 centre, float r) {
    const glm::vec3 v = o - centre;
    const float b = glm::dot(v, d);
    const float q = b * b - (glm::dot(v, v) - r * r);
    if (q < 0.0f) return std::nullopt;
    const float t = -b - std::sqrt(q);
    if (t < 0.0f || t > m) return std::nullopt;
    return t;
}

} // namespace

std::optional<float> rayCapsuleHit(glm::vec3 o, glm::vec3 d, float m, glm::vec3 p, float r, float h) {
    const glm::vec3 lower = p + glm::vec3(0.0f, 0.0f, r);
    const glm::vec3 upper = p + glm::vec3(0.0f, 0.0f, std::fmax(h - r, r));
    const glm::vec3 a = upper - lower, v = o - lower;
    const float C = glm::dot(a, a), D = glm::dot(a, d), E = C - D * D;
    std::optional<float> best;
    const auto take = [&best](std::optional<float> t) {
        if (t && (!best || *t < *best)) best = t;
    };
    if (E > 0.000001f) {
        const float w = glm::dot(a, v);
        const float I = glm::dot(v, d) * C - w * D;
        const float H = I * I - (glm::dot(v, v) * C - w * w - r * r * C) * E;
        if (H >= 0.0f) {
            const float t = (-I - std::sqrt(H)) / E;
            if (D * t + w > 0.0f && C > D * t + w && t >= 0.0f && t <= m) take(t);
        }
    }
    take(sphereEntry(o, d, m, lower, r));
    take(sphereEntry(o, d, m, upper, r));
    return best;
}

} // namespace qz::game
