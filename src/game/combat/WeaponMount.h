#pragma once

#include <glm/mat4x4.hpp>

#include <cstdint>

namespace qz::game {

/// Where a weapon sits on the player: a bone of the player's skeleton and
/// the weapon's frame relative to that bone (column-major).
struct WeaponMount {
    int32_t bone = 0;
    glm::mat4 transform{1.0f};
};

} // namespace qz::game
