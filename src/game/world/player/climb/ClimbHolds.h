#pragma once

// Free climbing on climb holds: the hold geometry, the climb clip names
// (found through a lower-case index of the player's clip list), the jump
// target search and the short ray test the grapple rope shares.

#include "collision/CollisionHit.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::collision {
struct CollisionMesh;
}
namespace qz::formats {
struct MarkupItem;
}

namespace qz::game {

class Player;

/// The feet hang this far below a hold's grip point, units.
inline constexpr float kHoldFeetDrop = 158.025f;

/// Whether `item` is a climb hold: kind 16 to 20 with exactly three points.
bool isClimbHold(const formats::MarkupItem& item);
/// A hold's anchor: its grip point lowered by kHoldFeetDrop.
glm::vec3 holdAnchor(const formats::MarkupItem& item);

/// The climb clip index: the player clip list's "dice_" names by their
/// lower-case form; "" when `lowerName` is not in it. Built on first use.
std::string_view lookupDiceClipName(const std::string& lowerName);
/// "dice_" + pose name + "_" + action through the index; "air_attach"
/// becomes "air_attach_m" for pose 0 and "air_attach_mid" otherwise.
std::string_view climbClipName(uint8_t pose, std::string_view action);
/// The bad-grab clip of `phase` ("start", "loop", "end") for `pose`.
std::string_view badAttachClipName(uint8_t pose, std::string_view phase);

/// A climb jump's target: a hold or a ledge attachment (at most one set).
struct ClimbJumpTarget {
    int32_t hold = -1;    ///< markup index of the hold, -1 none
    int32_t ledge = -1;   ///< markup index of the ledge, -1 none
    int32_t segment = 0;
    float param = 0.0f;
    float side = 0.0f;
    float score = 1e9f;   ///< frames (hold: arc time + 1e-4 per unit of distance)
};

/// The target of a jump from the held hold: direction 0 up, 1 right, 2 down
/// (never a target), 3 left.
ClimbJumpTarget findClimbJumpTarget(const Player& player, glm::vec3 anchor, glm::vec3 attachNormal, glm::vec3 right,
                                    int direction);

/// A ray between two points inset at both ends (at most 9.4815, 0.45 of
/// the length); a hit on the piece whose id is `ignorePieceId` is no hit.
collision::CollisionHit castBetween(const collision::CollisionMesh& mesh, uint32_t ignorePieceId, glm::vec3 from,
                                    glm::vec3 to);

} // namespace qz::game
