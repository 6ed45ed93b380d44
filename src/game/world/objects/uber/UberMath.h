#pragma once

#include "game/world/objects/uber/Uber.h"

#include <glm/mat4x4.hpp>

#include <utility>

namespace qz::game {

/// The drive a pull of `strength` gives a body of `mass` (kg) against a
/// `resistance`: {speed (game units per 1/30 s), force}; {0, 0} when the
/// mass is not above 0 or the resistance is at least the pull's most force.
/// Single precision throughout.
std::pair<float, float> grapplePullRate(float mass, float strength, float resistance);

/// Where an engaged joint puts what it moves, relative to its rest: a
/// slider the translation by axis * amount, a hinge the rotation by
/// `amount` radians about `axis` through `pivot` (the axis used as stored).
glm::mat4 uberJointMatrix(const UberJointState& joint);

} // namespace qz::game
