#pragma once

// The helpers the weapon step's files share: health per tick and death, the
// time-scale ramp and the adrenaline gauge, the tailoring index, the head
// shot's clips and the draw, holster and reload clips.

#include "game/world/pose/HandlingClips.h"
#include "input/Actions.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qz::game {

namespace ai {
struct Enemies;
}
class Combat;
class Player;
struct AnimLibrary;
struct CombatView;
struct PlayerState;
struct PlayerHealth;
struct PlayerCombat;

/// Fall damage from a landing's fall measure `fall`, regeneration, the
/// decay of health above the maximum and the reaction timer, over `dt`
/// seconds.
void tickHealth(PlayerHealth& h, float fall, float dt);

/// The health lost to a landing with fall measure `fall`; 0 below the start.
float fallDamage(const PlayerHealth& h, float fall);

/// Starts the time-scale ramp towards `to` over the tuning's ramp time.
void startTimeRamp(PlayerCombat& c, const AnimLibrary* anims, float to);
/// The weapon step's death start: the death clip `player` plays, the dead
/// state and the rebuilt combat record.
void startDeath(Combat& combat, const CombatView& view, Player& player);
/// The death clip for the last damage kind and the player's state.
std::string deathClip(const Combat& combat, const CombatView& view);
/// A tailoring level as an index of the three-level tables: clamped to 0..2.
std::size_t tailoringIndex(int32_t level);

/// The adrenaline gauge's drain over `dt` seconds.
void tickAdrenalineDrain(PlayerCombat& c, const AnimLibrary* anims, float dt);
/// Ends adrenaline mode (when on) and starts the time scale back to 1.
void switchAdrenalineOff(PlayerCombat& c, const AnimLibrary* anims);
/// The adrenaline mode toggle on a manual press with a locked target; mode
/// ends without adrenaline, lock or with the hammer or a head shot.
void toggleAdrenaline(PlayerCombat& c, const AnimLibrary* anims, bool manualPressed);

/// Adds head-shot clip `name` ("object:clip") to the player's `library`
/// from the first enemy whose type is that object and has that clip;
/// nothing without a library, a colon, or such an enemy.
void registerHeadShotClip(AnimLibrary* library, const ai::Enemies& enemies, const std::string& name);

} // namespace qz::game
