#pragma once

// The calls of the player's movement machine into the movement states and
// traversal that are not built yet (poles, ladders, pillars, perches,
// climbing, wall hug, the grapple), a base of Player; and what the World
// asks of the grapple code (WorldPlayerSeams, a base of World). Until its
// code lands each call answers "not taken" (false, nothing, no change);
// the owning code replaces the member with the real operation of the same
// name.

#include "game/world/seams/SeamCall.h"
#include "input/Actions.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace qz::formats {
struct MarkupItem;
}

namespace qz::game {

/// A grapple target the grapple code offers to the grapple button.
struct GrappleTarget {
    int uid = 0;
    glm::vec3 point{0.0f}; ///< world space
    int kind = 0;          ///< 3: the object is pulled towards the player
    int value = 0;         ///< the target's fourth value: the longest rope, units
};

/// The movement machine's calls into states and traversal not built yet.
/// Arguments: press flags of this tick, the world-space stick (length <= 1)
/// and the tick length in seconds.
struct PlayerSeams {
    // --- State handlers the dispatch runs ---
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> tickPoleHang;
    /// Free climbing; `stick` is the raw stick (right, forward).
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 stick, float dt)> climb;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> climbLadder;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> tickPolePerch;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> perch;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, glm::vec2 stick, float dt)>
        climbPillar;
    SeamCall<void(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)>
        tickGrapple;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> wallHug;
    SeamCall<void(bool jumpPressed, float dt)> wallJump;

    // --- Entries and tests of the states not built yet ---
    SeamCall<bool()> attachToLadderOrPillar;
    SeamCall<bool()> attachToHold;
    SeamCall<bool()> attachToPerch;
    SeamCall<void(bool jumpOff)> releaseGrapple;
    /// Clings to a wall met in an unaimed jump; true when it did.
    SeamCall<bool()> attachToWallJump;
};

/// What the World asks of the grapple code.
struct WorldPlayerSeams {
    /// The grapple target the grapple code offers the grapple button; empty
    /// when none.
    SeamCall<std::optional<GrappleTarget>()> offeredGrappleTarget;
};

} // namespace qz::game
