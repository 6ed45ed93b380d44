#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace qz::anim {

/// The rotation matrix (column-major) of rotation vector `v` (axis times
/// angle, radians), by Rodrigues' formula. An angle below 1e-6 gives the
/// identity.
glm::mat3 rotationMatrix(glm::vec3 v);

/// The unit quaternion of rotation vector `v`; an angle below 1e-8 gives the
/// identity (0, 0, 0, 1).
glm::quat quatFromRotationVector(glm::vec3 v);

/// The rotation vector of `q`, taken as a unit quaternion (only w decides the
/// angle). The result's angle lies in [0, π]: q and −q give the same vector.
/// Near the identity (sin of the half angle below 1e-7) the result is
/// 2 · (x, y, z).
glm::vec3 rotationVectorFromQuat(glm::quat q);

} // namespace qz::anim
