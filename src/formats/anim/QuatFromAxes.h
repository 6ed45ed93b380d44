#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

namespace qz::anim {

/// The rotation of a bone's model-space matrix `m`. Only the first three
/// columns are read; each is normalised first (so they may carry scale), then
/// the rotation matrix is converted with the usual case split on the trace or
/// the largest diagonal entry. A degenerate matrix (a zero column, or values
/// that are not finite) gives the identity.
glm::quat quatFromAxes(const glm::mat4& m);

} // namespace qz::anim
