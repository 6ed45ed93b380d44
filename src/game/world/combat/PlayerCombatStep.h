#pragma once

// The player's combat operations on the World: the weapon step, health per
// tick and death, tailoring, weapons given, the saved combat state and the
// draw, holster and reload clips; the World's own combat members (World.h)
// are defined beside them.

#include "game/world/pose/HandlingClips.h"
#include "input/Actions.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qz::game {

class World;
struct PlayerHealth;

/// Fall damage from a landing's fall measure `fall`, regeneration, the
/// decay of health above the maximum and the reaction timer, over `dt`
/// seconds.
void tickHealth(PlayerHealth& h, float fall, float dt);

/// The health lost to a landing with fall measure `fall`; 0 below the start.
float fallDamage(const PlayerHealth& h, float fall);

/// Starts the time-scale ramp towards `to` over the tuning's ramp time.
void startTimeRamp(World& w, float to);
/// The weapon step's death start: the death clip, the dead state and the
/// rebuilt combat record.
void startDeath(World& w);
/// The death clip for the last damage kind and the player's state.
std::string deathClip(const World& w);

/// The adrenaline gauge's drain over `dt` seconds.
void tickAdrenalineDrain(World& w, float dt);
/// Ends adrenaline mode (when on) and starts the time scale back to 1.
void switchAdrenalineOff(World& w);
/// The adrenaline mode toggle on a manual press with a locked target; mode
/// ends without adrenaline, lock or with the hammer or a head shot.
void toggleAdrenaline(World& w, bool manualPressed);

/// Adds head-shot clip `name` ("object:clip") to the player's library from
/// the first enemy whose type is that object and has that clip; nothing
/// without a player library, a colon, or such an enemy.
void registerHeadShotClip(World& w, const std::string& name);

} // namespace qz::game
