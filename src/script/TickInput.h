#pragma once

#include <glm/vec3.hpp>

namespace qz::script {

/// What the World hands the runtime for one tick.
struct TickInput {
    glm::vec3 playerPosition{0.0f}; ///< the player's position this tick, game units
    bool interact = false;          ///< the use action is held this tick
    /// Uid of the object the World wants used this tick; 0 or negative: none.
    int interactTarget = 0;
};

} // namespace qz::script
