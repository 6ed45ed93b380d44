#pragma once

#include <glm/vec3.hpp>

namespace qz::game {

/// A placement of the player: where the factory, a unit's start, a
/// checkpoint or the command line put it.
struct Spawn {
    glm::vec3 position{0.0f}; ///< world units
    float yaw = 0.0f;         ///< radians, from +x towards +y
    /// Asked for explicitly: by the command line's spawn option or by a
    /// unit's "player" intro.
    bool given = false;

    friend bool operator==(const Spawn&, const Spawn&) = default;
};

} // namespace qz::game
