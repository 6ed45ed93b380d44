#pragma once

#include "formats/level/Navigation.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qz::game::ai {

/// One point of a unit's cover lists: where an enemy stands to patrol, to
/// take cover or to flank. World space once the enemy set has placed it.
struct CoverPoint {
    glm::mat4 transform{1.0f};  ///< column 3 is the position; column 1 points away from the route's facing
    float arcHalfAngle = 0.0f;  ///< degrees either side of the facing that the point covers
    float depthOffset = 0.0f;
    float height = 0.0f;
    int8_t action = 0;
    uint32_t flags = 0;         ///< bit 1: turn on arrival

    glm::vec3 position() const { return glm::vec3(transform[3]); }
};

/// A planner point of the level data as a cover point (unit space).
CoverPoint coverPointOf(const formats::PlannerPoint& point);

/// The planner lists of a unit's level data as its cover lists.
std::vector<std::vector<CoverPoint>> coverListsOf(const std::vector<std::vector<formats::PlannerPoint>>& planners);

} // namespace qz::game::ai
