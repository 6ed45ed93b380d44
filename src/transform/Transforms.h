#pragma once

#include "base/Angles.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace qz::transform {

// The transform conventions every part of the game shares: world space is
// right-handed with Z up, angles are radians, matrices are column-major and
// applied to column vectors (A * B * C applies C first). Rx, Ry and Rz are
// right-handed turns about the axes (Rz turns +X towards +Y).

/// The quarter turn a character's model matrix adds to its yaw, in single
/// precision: a model faces its local -Y axis.
inline constexpr float kQuarterTurn = kHalfPi;

/// The model matrix of a character, vehicle, grenade or ragdoll root at `p`
/// whose facing direction is (cos yaw, sin yaw, 0):
/// T(p) * Rz(yaw + kQuarterTurn) * Rx(-pitch) * Ry(roll). The Rx factor is
/// left out when pitch is exactly zero (either sign) and the Ry factor when
/// roll is; a NaN angle is applied.
glm::mat4 worldMatrix(glm::vec3 p, float yaw, float pitch, float roll);

/// A stored placement: T(p) * Rx(a.x) * Ry(a.y) * Rz(a.z), no quarter turn.
glm::mat4 placementMatrix(glm::vec3 p, glm::vec3 a);

} // namespace qz::transform
