#pragma once

// The player drawn between two ticks: what the drawn state takes from the
// previous and the current tick's states.

#include "game/world/player/PlayerState.h"

#include <glm/vec3.hpp>

namespace qz::game {

/// The fields of the drawn player state that lie between the two ticks'
/// states; every other field is the current tick's.
struct PlayerBetweenTicks {
    glm::vec3 position{0.0f}; ///< feet position
    float yaw = 0.0f;         ///< radians, turned the short way round
    float bodyPitch = 0.0f;   ///< radians
    float bodyRoll = 0.0f;    ///< radians
    double clipTime = 0.0;    ///< seconds; the current tick's unless both play the same clip
};

/// Those fields at `alpha` (0: `before`, 1: `now`) of the tick from
/// `before` to `now`.
PlayerBetweenTicks playerBetweenTicks(const PlayerState& before, const PlayerState& now, double alpha);

/// The player's state drawn at `alpha` (0..1) of the tick from `before` to
/// `now`: position, yaw (the short way), body pitch and roll and, for an
/// unchanged clip, its time blended; the rest `now`'s.
PlayerState interpolatedPlayerState(const PlayerState& before, const PlayerState& now, double alpha);

} // namespace qz::game
