#pragma once

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

namespace qz::transform {

/// The rotation of a placed object from its three stored angles (radians):
/// Rx(xyAngles.x) * Ry(xyAngles.y) * Rz(zAngle), each a right-handed rotation
/// about its axis (Rz turns +X towards +Y), applied to column vectors. Used
/// for trigger shapes, tracked-object points, pose offsets and placement.
glm::mat3 eulerMatrix(glm::vec2 xyAngles, float zAngle);

} // namespace qz::transform
