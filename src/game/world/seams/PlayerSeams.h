#pragma once

// The calls into the player movement code (the movement states, traversal,
// swimming, riding), which is not built yet: the player record's own
// operations (PlayerSeams, a base of Player) and what the World asks of the
// movement code (WorldPlayerSeams, a base of World). The movement code
// replaces each base with real members of the same names.

#include "game/world/records/PlayerState.h"
#include "game/world/seams/SeamCall.h"
#include "input/Actions.h"

#include <glm/vec2.hpp>

#include <optional>
#include <string_view>

namespace qz::game {

/// The movement code's operations on the player.
struct PlayerSeams {
    /// Drops the player onto the collision and plays the idle clip after resetAt.
    SeamCall<void()> settleAfterReset;
    /// One step of the movement machine; `moveDirection` world space, length <= 1.
    SeamCall<void(const Actions& actions, glm::vec2 moveDirection, float dt)> tick;
    SeamCall<void(std::string_view clip, bool loop, bool mirror, float speed)> playClip;
    SeamCall<bool()> clipDone;
    SeamCall<bool(glm::vec2 displacement, float dt)> moveGrounded;
    /// Enters the use state playing `clip` once at the spot; false when the
    /// state does not allow it or the clip is missing.
    SeamCall<bool(std::string_view clip, glm::vec2 xy, float z, float yaw)> startUseClip;
    SeamCall<int()> attachedMarkup;
    SeamCall<void(bool jumpOff)> releaseGrapple;
};

/// What the World asks of the movement code.
struct WorldPlayerSeams {
    /// The grapple target the movement code offers the grapple button; empty
    /// when none.
    SeamCall<std::optional<GrappleTarget>()> offeredGrappleTarget;
};

} // namespace qz::game
