#pragma once

// The ladder's room tests and the search for a ladder jump's target.

#include "game/world/player/LedgeGrab.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace qz::collision {
struct CollisionMesh;
}
namespace qz::formats {
struct MarkupItem;
}

namespace qz::game {

class Player;

/// Whether there is room to climb out over the top of `ladder` from the
/// feet at (xy, z), `n` the ladder normal.
bool ladderTopClear(const collision::CollisionMesh& mesh, const formats::MarkupItem& ladder, glm::vec2 xy, float z,
                    glm::vec3 n);

/// The earliest target of a ladder jump launched at (launchXY, launchZ)
/// with (velocityXY, velocityZ) per frame of 1/30 s along `facing`: a
/// ledge, another ladder's rung (segment the rung) or a balance beam;
/// markupIndex -1 when none.
LedgeGrabResult findLadderJumpTarget(const Player& player, glm::vec2 launchXY, float launchZ, glm::vec2 velocityXY,
                                     float velocityZ, glm::vec2 facing);

} // namespace qz::game
