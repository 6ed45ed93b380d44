#pragma once

#include "game/world/objects/hazards/HazardRecords.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace qz::game {

/// The distance from the player's segment p0..p1 (world space) to the
/// hazard primitive's surface placed by `world` (its columns' lengths scale
/// it): a sphere's and a capsule's minus their radius, a box's from its
/// faces (found by a 40-step ternary search along the segment). 1e9 for a
/// world matrix with a column shorter than 0.001 or an unknown shape.
float hazardDistance(const HazardPrimitive& hazard, const glm::mat4& world, glm::vec3 p0, glm::vec3 p1);

} // namespace qz::game
