#pragma once

#include <glm/vec3.hpp>

#include <string>

namespace qz::game::ai {

/// A voice cue of an enemy this tick, which game sound turns into a bark.
struct VoiceEvent {
    int uid = 0;              ///< the enemy
    std::string code;         ///< "EAR", "CBR", "SWP" or "FDY"
    glm::vec3 position{0.0f}; ///< the enemy's position when the cue was made
};

} // namespace qz::game::ai
