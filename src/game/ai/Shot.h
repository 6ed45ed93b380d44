#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace qz::game::ai {

/// A shot an enemy fired this tick.
struct Shot {
    int uid = 0;              ///< the shooting enemy
    glm::mat4 muzzle{1.0f};   ///< the muzzle's world transform
    glm::vec3 from{0.0f};     ///< muzzle point, world units
    glm::vec3 to{0.0f};       ///< where the shot ended, world units
    bool hitTarget = false;   ///< it hit the player
};

} // namespace qz::game::ai
