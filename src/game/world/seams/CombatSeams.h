#pragma once

// The calls into the combat code (weapons, melee, grenades, carried
// objects, tailoring), which is not built yet: what the World asks of it
// (WorldCombatSeams, a base of World) and what the game program asks
// (ProgramCombatSeams, held in the program's GameSeams). The combat code
// replaces each with real members or functions of the same names.

#include "formats/anim/Pose.h"
#include "game/world/seams/SeamCall.h"
#include "input/Actions.h"

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <array>
#include <optional>
#include <cstdint>
#include <string>

namespace qz::anim {
struct Clip;
}

namespace qz::game {

class World;
struct AnimLibrary;
struct PlayerState;

/// The weapon step's calls into shot resolution, targets, the hammer,
/// projectiles and the head-shot sequence.
struct ShotSeams {
    /// Advances the player's projectiles, then the hostile ones.
    SeamCall<void(float dt)> tickProjectiles;
    /// The target keep test, then (unless a head shot runs) acquisition and
    /// cycling; `switchPressed` is the target-switch button's edge.
    SeamCall<void(const Actions& local, bool switchPressed)> updateTargetLock;
    /// The aim point, the turn towards it and the aim angles.
    SeamCall<void(float dt)> updateAim;
    /// The second target of a two-handed pair.
    SeamCall<void(float dt)> updateSecondTarget;
    /// Fires one trigger pull of the current weapon from `hand` (0 or 1).
    SeamCall<void(int hand)> fireWeapon;
    /// The hammer's step while weapon 4 is out.
    SeamCall<void(const Actions& local, bool interactPressed, float dt)> tickHammer;
    /// The head-shot sequence's step.
    SeamCall<void(const Actions& local, bool firePressed, int hand, float dt)> tickHeadShot;
    /// Starts the head shot asked for this tick, when one may start.
    SeamCall<void()> startHeadShot;
};

/// What the portables code reads of a hosted (carriable) object type.
struct HostedCarry {
    float radius = 0.0f;    ///< the carried object's reach, units
    uint8_t flags = 0;      ///< non-zero: the carried object pushes the player off walls
    bool stowEvent = false; ///< its "hosted_pickup" clip has an event 82 (stows the object)
};

/// What the World asks of the combat code.
struct WorldCombatSeams {
    ShotSeams shotSeams;
    /// Starts the "hosted_pickup" melee move on the object. Unfilled, the
    /// portables code makes the object held at once.
    SeamCall<void(int uid)> startHostedPickup;
    /// The hosted type of an object name; empty when it has none.
    SeamCall<std::optional<HostedCarry>(const std::string& name)> hostedType;
    /// Where the carried object's wall test starts, and where it is held
    /// (world space); unfilled, the portables code uses the player's position.
    SeamCall<glm::vec3()> hostedHoldPoint;
    SeamCall<glm::vec3()> hostedHoldPosition;
    /// The melee state as the "melee" member of the objects JSON, and back.
    SeamCall<nlohmann::json()> saveMelee;
    SeamCall<void(const nlohmann::json& melee)> loadMelee;
    /// Stores the five tailoring levels and applies them to health, enemies,
    /// ammunition, grenades and grip.
    SeamCall<void(const std::array<int32_t, 5>& levels)> applyTailoring;
    /// The maximum health for the tailoring and the upgrades found; 0 or
    /// less keeps the stored maximum.
    SeamCall<float()> maxHealth;
    /// Reserve ammunition a weapon pickup gives.
    SeamCall<int(int weapon)> weaponPickupAmount;
    /// Put-down, throw and vault of a carried object; consumes the buttons it uses.
    SeamCall<void(Actions& local)> handleCarried;
    /// Lets go of the carried object: thrown, or dropped with no throw, with
    /// these linear and angular velocities.
    SeamCall<void(bool thrown, glm::vec3 velocity, glm::vec3 spin)> releaseHeld;
    SeamCall<bool()> canHeadShot;
    SeamCall<void(const Actions& local, bool interactUnused, float dt)> tickMelee;
    SeamCall<void(const Actions& local, float dt)> tickCombat;
    SeamCall<void(const Actions& local, float dt)> tickGrenades;
    /// Knocks the player over with this horizontal push.
    SeamCall<void(float x, float y)> knockPlayer;
    /// The player's combat state as JSON ("guns" by weapon name with "clip"
    /// [two rounds] and "reserve", "adrenaline" 0..1, ...), and back.
    SeamCall<nlohmann::json()> combatToJson;
    SeamCall<void(const nlohmann::json& state)> combatFromJson;
};

/// What the game program asks of the combat code.
struct ProgramCombatSeams {
    /// "--weapon": gives the weapon with this reserve ammunition.
    SeamCall<void(World& world, int weapon, int ammo)> giveWeapon;
    /// Kills the player for "--die" (damage of kind 6 equal to the health).
    SeamCall<void(World& world)> killPlayer;
};

} // namespace qz::game
