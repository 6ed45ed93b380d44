#pragma once

// Combat state the world holds besides the player's health and combat
// records (game/combat): the shot probe and target tuning, melee, hostile
// projectiles, grenades and blasts.

#include "game/combat/Damageable.h"
#include "game/combat/PlayerCombat.h"
#include "game/combat/PlayerHealth.h"
#include "game/combat/WeaponData.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// The nearest hit along a shot's ray.
struct ShotProbe {
    float distance = 0.0f;        ///< along the ray, world units; the maximum when nothing was hit
    Damageable* target = nullptr; ///< the damageable hit, null otherwise
    int32_t uid = 0;              ///< the object hit (level piece or object collision entry), 0 otherwise
    bool hit = false;
};

/// How the player's weapons choose targets; built once, never changed.
/// Distances world units, angles degrees.
struct TargetTuning {
    float eyeHeight = 375.0f;        ///< the sight point above the player's position
    float nearRange = 1264.0f;       ///< lock list stage 1 (3D); also the head-shot range
    float farRange = 8000.0f;        ///< lock list stages 2 and 3 (3D); keep range of the targets
    float coneDegrees = 90.0f;       ///< camera and facing cone half-angle
    float softRange = 5000.0f;       ///< soft list range, horizontal
    float softConeDegrees = 27.5f;   ///< soft list facing cone half-angle
};

/// The melee moves: 0 none, then the kinds of move the melee step runs.
enum class MeleeMove : uint8_t {
    none = 0,
    kick = 1,
    fatality = 2,
    hostedStrike = 3,
    vault = 4,
    dodge = 5,
    pickUp = 6,
    putDown = 7,
    throwHeld = 8,
    knockDown = 9,
};

/// The melee state, one per World (saved with the objects under "melee").
struct MeleeState {
    MeleeMove move = MeleeMove::none; ///< the running move
    /// What the move acts on: an enemy uid, the complement of a practice
    /// target's index in the targetable list, an object uid, or for a
    /// knock-down 1 thrown backwards, 0 forwards.
    int32_t target = 0;
    int32_t object = 0;      ///< uid of the object a kick was aimed at, 0 none
    bool landed = false;     ///< the move's single effect has happened
    bool sprint = false;     ///< the kick started from a sprint
    int32_t phase = 0;       ///< knock-down: 0 thrown, 1 lying, 2 getting up; dodge: 0 roll, 1..3 jump
    glm::vec3 vel{0.0f};     ///< a dodge jump's launch velocity or a knock-down's push, units per second
    float timer = 0.0f;      ///< seconds lying after a knock-down landing
    bool swallow = false;    ///< the interact press that started the move is still held
    std::array<bool, 4> held{}; ///< last tick's drop, grenade, jump and (fire or aim)
    /// The interact button was down in the last tick as the controls gave
    /// it, before a state that ignores it (the use clip, riding) cleared it:
    /// only a press that starts now may start a move. Not saved: a load
    /// counts a held button as a new press.
    bool interactHeld = false;
    std::map<int, float> thrown;      ///< released objects that still hurt: seconds left
    std::map<int, glm::vec3> launch;  ///< launch velocities of released objects
    std::map<int, glm::vec3> lastPos; ///< tracked positions of released objects
};
/// A hostile projectile fired by a script.
struct HostileProjectile {
    std::string name;        ///< object name of the weapon that fired it (its ShooterWeapon)
    int32_t shooterUid = 0;  ///< the script object that fired it
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f; ///< seconds in flight
};
/// The area damage and push of an explosion (what applyBlast takes).
struct BlastDefinition {
    float maxDamage = 0.0f; ///< damage at the centre
    float minDamage = 0.0f; ///< damage at the edge
    float radius = 0.0f;    ///< world units
    float nearPush = 0.0f;  ///< push at the centre
    float farPush = 0.0f;   ///< push at the edge
    float liftAngle = 0.0f; ///< degrees the push is lifted above the horizontal
};

/// The weapon data of a scripted shooter object, read from its object and
/// its projectile's object.
struct ShooterWeapon {
    std::string objectName;     ///< the shooter's object name
    std::string projectileName; ///< its projectile's object name (object list)
    float speed = 0.0f;         ///< projectile speed, units per second
    float directDamage = 0.0f;  ///< damage to the player on a direct hit; 0 none
    BlastDefinition blast;      ///< area damage at the impact
    float lifetime = 0.0f;      ///< seconds a projectile flies before it vanishes
};
/// A blast waiting its countdown (queued by uber objects).
struct PendingBlast {
    BlastDefinition blast;
    int countdown = 0; ///< ticks
    int cause = 0;
    glm::vec3 at{0.0f}; ///< world position of the blast
};
/// A thrown grenade, flying or resting.
struct Grenade {
    glm::vec3 position{0.0f};       ///< world units
    glm::vec3 velocity{0.0f};       ///< units per second
    bool landed = false;            ///< hit something; no longer flies
    Damageable* attached = nullptr; ///< the target it sticks to, not owned; null none
    glm::vec3 offset{0.0f};         ///< position relative to `attached`'s position
    float fuse = 0.0f;              ///< seconds to the explosion; counts down once landed
    float age = 0.0f;               ///< seconds since the throw
};
/// A grenade that went off this tick.
struct GrenadeExplosion {
    glm::vec3 at{0.0f}; ///< world position, world units
};

} // namespace qz::game
