#pragma once

// The player's combat operations on the World: the weapon step, health per
// tick and death, tailoring, weapons given, the saved combat state and the
// draw, holster and reload clips. The World's constructor binds its combat
// calls to these (bindCombat).

#include "game/combat/HandlingClips.h"
#include "game/world/seams/CombatSeams.h"
#include "input/Actions.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>

namespace qz::game {

class World;
struct AnimLibrary;
struct PlayerState;
struct PlayerHealth;

/// Installs the functions below into the World's combat calls.
void bindCombat(World& w);

/// One weapon step: projectiles, health, buttons, drawing, switching,
/// manual aim, reloading, aim and firing. `dt` in seconds (already scaled).
void tickCombat(World& w, const Actions& actions, float dt);

/// Fall damage from a landing's fall measure `fall`, regeneration, the
/// decay of health above the maximum and the reaction timer, over `dt`
/// seconds.
void tickHealth(PlayerHealth& h, float fall, float dt);

/// The health lost to a landing with fall measure `fall`; 0 below the start.
float fallDamage(const PlayerHealth& h, float fall);

/// The maximum health for the health tailoring level and the upgrades found.
float maxHealth(const World& w);
/// Stores the five tailoring levels and applies them to health,
/// ammunition and grenades.
void applyTailoring(World& w, const std::array<int32_t, 5>& levels);
/// Grants `weapon` with `ammo` reserve (capped by the ammunition level).
void giveWeapon(World& w, int weapon, int ammo);
/// Kills the player (damage of kind 6 equal to the health).
void killPlayer(World& w);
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

/// The combat state as JSON and back; reading never throws and notes each
/// fallback as a "combat state: ..." line of `World::messages`.
nlohmann::json combatToJson(const World& w);
void combatFromJson(World& w, const nlohmann::json& j);

/// The draw, holster and reload clips of `weapon` in `state`, with their
/// lengths in seconds.
HandlingClips weaponHandlingClips(const AnimLibrary* library, const PlayerState& state, int weapon);

} // namespace qz::game
