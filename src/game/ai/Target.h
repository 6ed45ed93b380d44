#pragma once

#include <glm/vec3.hpp>

#include <functional>

namespace qz::game::ai {

/// What the enemies know of the player for one tick; the World builds it.
struct Target {
    glm::vec3 position{0.0f}; ///< the feet, world units
    bool alive = false;       ///< health above 0
    float height = 0.0f;      ///< the body capsule's height, world units
    float radius = 0.0f;      ///< the body capsule's radius, world units
    bool inWater = false;     ///< stands in a water volume
};

/// The World's damage callback: (amount, source point, kind 1 or 2) ->
/// whether the damage was applied (the enemies ignore it).
using DamageCallback = std::function<bool(float amount, glm::vec3 from, int kind)>;

/// A water volume as the enemies use it: the box between two corners.
struct WaterBox {
    glm::vec3 min{0.0f}; ///< per-axis minimum, world units
    glm::vec3 max{0.0f}; ///< per-axis maximum, world units
};

} // namespace qz::game::ai
