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

/// What an aim cell's pose depends on besides its row and column.
struct AimPoseContext {
    bool firing = false;                 ///< a two-handed weapon shows its fire pose
    bool onBike = false;
    bool traversal = false;              ///< a one-handed traversal state
    const anim::Clip* neutral = nullptr; ///< the neutral aim clip, the fallback
    double aimTime = 0.0;                ///< seconds, the looping aim clips' clock
};

/// A weapon's draw, holster and reload clips in a movement state.
struct WeaponHandlingClips {
    std::string draw, holster, reload;
    float drawDuration = 0.0f;    ///< seconds
    float holsterDuration = 0.0f;
    float reloadDuration = 0.0f;
};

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

/// What the World asks of the combat code.
struct WorldCombatSeams {
    ShotSeams shotSeams;
    /// Stores the five tailoring levels and applies them to health, enemies,
    /// ammunition, grenades and grip.
    SeamCall<void(const std::array<int32_t, 5>& levels)> applyTailoring;
    /// The maximum health for the tailoring and the upgrades found; 0 or
    /// less keeps the stored maximum.
    SeamCall<float()> maxHealth;
    /// Reserve ammunition a weapon pickup gives.
    SeamCall<int(int weapon)> weaponPickupAmount;
    SeamCall<bool()> canHeadShot;
    SeamCall<void(const Actions& local, float dt)> tickCombat;
    SeamCall<void(const Actions& local, float dt)> tickGrenades;
    /// Knocks the player over with this horizontal push.
    SeamCall<void(float x, float y)> knockPlayer;
    /// The player's combat state as JSON ("guns" by weapon name with "clip"
    /// [two rounds] and "reserve", "adrenaline" 0..1, ...), and back.
    SeamCall<nlohmann::json()> combatToJson;
    SeamCall<void(const nlohmann::json& state)> combatFromJson;
    /// The aim pose of one aim cell (row 0 up, 1 level, 2 down; column by
    /// horizontal sector) into `out`.
    SeamCall<void(anim::Pose& out, const AimPoseContext& context, int row, int column)> samplePistolAimPose;
    /// The draw, holster and reload clips of `weapon` in `state`.
    SeamCall<WeaponHandlingClips(const AnimLibrary& library, const PlayerState& state, int weapon)>
        weaponHandlingClips;
};

/// What the game program asks of the combat code.
struct ProgramCombatSeams {
    /// "--weapon": gives the weapon with this reserve ammunition.
    SeamCall<void(World& world, int weapon, int ammo)> giveWeapon;
    /// Kills the player for "--die" (damage of kind 6 equal to the health).
    SeamCall<void(World& world)> killPlayer;
};

} // namespace qz::game
