#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::game::ai {

/// One point of a patrol route, world space.
struct RoutePoint {
    glm::vec3 pos{0.0f};
    glm::vec3 facing{0.0f}; ///< the way to face on arrival
    uint8_t turn = 0;       ///< 1: turn to `facing` on arrival
    int32_t action = 0;
};

/// Whether a territory holds a point, and how far it lies from the centre.
struct TerritoryTest {
    bool inside = false;
    float distance = 0.0f; ///< XY, world units; meaningless when the heights differ by 320 or more
};

/// An area an enemy keeps to.
struct Territory {
    glm::vec3 center{0.0f}; ///< world
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;

    /// (xy, z) lies less than 320 above or below the centre and nearer (XY)
    /// than the outer or the inner radius.
    TerritoryTest contains(bool outer, glm::vec2 xy, float z) const;
    TerritoryTest containsOuter(glm::vec2 xy, float z) const { return contains(true, xy, z); }
};

/// A guard spot a script assigned: a cover point of the enemy's unit and
/// the radii round it.
struct GuardSpot {
    uint32_t list = 0;   ///< cover list of the enemy's unit
    uint32_t index = 0;  ///< cover point in that list
    float inner = 0.0f;
    float outer = 0.0f;  ///< never below `inner`
    friend bool operator==(const GuardSpot&, const GuardSpot&) = default;
};

} // namespace qz::game::ai
