#pragma once

// The draw, holster and reload clips of a weapon in the player's state, which
// the weapon step plays and the combat overlay of the pose blends.

#include "game/combat/HandlingClips.h"

namespace qz::game {

struct AnimLibrary;
struct PlayerState;

/// The draw, holster and reload clips of `weapon` in `state`, with their
/// lengths in seconds.
HandlingClips weaponHandlingClips(const AnimLibrary* library, const PlayerState& state, int weapon);

} // namespace qz::game
