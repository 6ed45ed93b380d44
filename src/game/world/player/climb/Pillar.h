#pragma once

// The perch standing on top of a pillar, and the pillar climb's speed.

#include <glm/vec3.hpp>

#include <span>

namespace qz::formats {
struct MarkupItem;
}

namespace qz::game {

struct AnimLibrary;

/// A perch segment found on top of a pillar.
struct PillarPerch {
    int markup = -1;          ///< markup index of the perch, -1 none
    glm::vec3 point{0.0f};    ///< the segment's point nearest the pillar's axis
    int segment = 0;
    float distance = 0.0f;    ///< horizontal distance along the segment
};

/// The first perch segment (kind 13) less than 150 from the pillar's top
/// point horizontally and 60 in height.
PillarPerch findPerchOnPillar(std::span<const formats::MarkupItem> markups, const formats::MarkupItem& pillar);

/// The playing speed of "pillar_climb_up" that makes it rise 312 units a
/// second; 1 without the clip or when the clip does not rise.
float pillarClimbSpeed(const AnimLibrary* library);

} // namespace qz::game
