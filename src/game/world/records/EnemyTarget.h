#pragma once

#include <glm/vec3.hpp>

#include <functional>

namespace qz::game {

/// What the enemies see of the player for one step.
struct EnemyTarget {
    glm::vec3 position{0.0f};
    bool alive = false;
    float height = 0.0f; ///< world units
    float radius = 0.0f; ///< world units
    bool inWater = false;
};

/// The damage callback the enemy step receives: (amount, source, kind) ->
/// whether the damage was applied.
using PlayerDamage = std::function<bool(float amount, glm::vec3 source, int kind)>;

} // namespace qz::game
