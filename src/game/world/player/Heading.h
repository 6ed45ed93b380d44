#pragma once

// The heading helpers of the player's movement: angles in radians, z up,
// forward (cos yaw, sin yaw, 0); a clip's or model's local forward is -y.

#include <glm/vec3.hpp>

#include <string_view>

namespace qz::game {

/// `angle` wrapped into [-pi, pi): add pi, take the floating remainder by
/// 2 pi made non-negative, subtract pi.
float wrapAngle(float angle);

/// A local offset turned into the world by yaw + pi/2 about z: (c x - s y,
/// s x + c y, z) with c = cos(yaw + pi/2), s = sin(yaw + pi/2).
glm::vec3 rotateByYaw(float yaw, glm::vec3 local);

/// (cos angle, sin angle, 0).
glm::vec3 headingVector(float angle);

/// `current` turned towards `target` by at most `maxStep` along the shorter
/// arc, wrapped into [-pi, pi).
float turnToward(float current, float target, float maxStep);

/// "swim_surface_sprint_forward" or "swim_submerged_sprint".
bool isSprintClip(std::string_view clip);
/// "swim_surface_exhausted" or "swim_submerged_exhausted".
bool isExhaustedClip(std::string_view clip);
/// One of the clips that jump off a ledge, ladder or wall.
bool isDetachJumpClip(std::string_view clip);

} // namespace qz::game
