#pragma once

#include <glm/vec3.hpp>

namespace qz::game {

/// The cubic Hermite from p0 (tangent t0) to p1 (tangent t1) at u:
/// p0 (2u^3 - 3u^2 + 1) + t0 (u^3 - 2u^2 + u) + t1 (u^3 - u^2) + p1 (3u^2 - 2u^3).
/// u is not clamped.
inline glm::vec3 hermitePoint(glm::vec3 p0, glm::vec3 t0, glm::vec3 t1, glm::vec3 p1, float u) {
    const float u2 = u * u;
    const float u3 = u2 * u;
    return p0 * (2.0f * u3 - 3.0f * u2 + 1.0f) + t0 * (u3 - 2.0f * u2 + u) + t1 * (u3 - u2) +
           p1 * (3.0f * u2 - 2.0f * u3);
}

} // namespace qz::game
