#pragma once

// Combat state the world holds: the player's health block, the combat
// state with the time-scale ramps, melee, projectiles, grenades and
// blasts. The steps (weapons, melee, grenades, damage) are the combat code's
// (seams/CombatSeams.h until it is built).

#include "game/combat/Damageable.h"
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

/// The player's health, in the World. Defaults are the constructor's.
struct PlayerHealth {
    float maxHealth = 1000.0f;
    float damageFactor = 1.0f;      ///< multiplier of scaled damage
    float fallDamageStart = 1280.03f; ///< fall measure of a landing from which it hurts
    float fallDamageHalf = 1817.32f;  ///< measure that costs half the maximum health
    float fallDamageFull = 2215.55f;  ///< measure that costs the full maximum health
    float reactionTime = 1.0f;  ///< seconds a hit reaction runs
    float regenFraction = 0.25f; ///< health regenerates up to this fraction of maxHealth
    float regenDuration = 13.333333f; ///< seconds of a full regeneration curve
    float regenDelay = 1.5f;    ///< seconds after a hit before regeneration starts
    float regenEase = 0.7f;     ///< shape of the regeneration curve, 0..1
    float overhealFactor = 1.4f;
    float overhealDecayTime = 30.0f; ///< seconds for (overhealFactor - 1) x maxHealth to decay
    float health = 1000.0f;     ///< dead at 0 or below
    // The health clocks ("healthClocks" of the combat JSON):
    double clock = 0.0;         ///< seconds of game time
    double regenStart = 0.0;    ///< clock time from which regeneration may run
    float regenFrom = 0.0f;     ///< health at the last hit
    float reactionTimer = 0.0f; ///< remaining seconds of the hit reaction
    int32_t lastKind = 0;       ///< damage kind of the last hit
    /// Enemies, ammunition, health, grip, and one passed to scripts; stored
    /// unclamped, clamped to 0..2 where used.
    std::array<int32_t, 5> tailoring{1, 1, 1, 1, 1};

    /// Damage of `kind` and `amount` health points; false, changing
    /// nothing, when the health or the amount is not above 0 or a running
    /// hit reaction keeps out a kind of no higher priority. Kind 8 (falls)
    /// is unscaled, every other kind is scaled by damageFactor.
    bool applyDamage(int kind, float amount);
};

/// The priority of a damage kind against a running hit reaction; 0 for any
/// kind outside 0..10.
int damagePriority(int kind);

/// A time factor moving from `from` to `to` over `duration` seconds.
struct TimeRamp {
    float to = 1.0f;
    float duration = -1.0f; ///< seconds; negative: inactive
    float from = 1.0f;
    float elapsed = 0.0f;   ///< seconds since the start
};

/// A projectile the player fired, in flight.
struct PlayerProjectile {
    glm::vec3 origin{0.0f};   ///< where it was fired, world units
    glm::vec3 position{0.0f}; ///< world units
    glm::vec3 velocity{0.0f}; ///< world units per second
    float gravity = 0.0f;     ///< downward acceleration, units per second squared
    float travelled = 0.0f;   ///< distance flown, world units
    int32_t weapon = 0;       ///< weapon index
    int32_t hand = 0;         ///< the hand that fired it, 0 or 1
    bool flag = false;        ///< fired with the player submerged
};

class Damageable;

/// One pellet of a trigger pull, or one projectile's hit, as the shot
/// resolution records it (the effects, the water and the game's event log
/// read them after the tick). Every field not written is zero.
struct ShotRecord {
    glm::vec3 from{0.0f};   ///< muzzle point, world units
    glm::vec3 to{0.0f};     ///< hit point or the ray's end at full range; `from` for a launched projectile
    int32_t hand = 0;       ///< firing hand, 0 or 1
    bool hit = false;       ///< the ray hit something
    Damageable* target = nullptr; ///< the damageable hit, not owned; valid during the tick
    float damage = 0.0f;    ///< health points dealt to `target`, 0 otherwise
    glm::mat4 muzzle{0.0f}; ///< muzzle frame of the firing hand
    bool fromProjectile = false; ///< a projectile's hit (identity `muzzle`, no muzzle effect)
};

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

/// The player's weapons and the time-scale factors.
struct PlayerCombat {
    /// Clips {current, second hand} and reserves from the weapon tuning: per
    /// weapon {clipSize, dual ? clipSize : 0}.
    explicit PlayerCombat(const std::array<WeaponData, 7>& weapons) {
        for (size_t i = 0; i < weapons.size(); ++i)
            clip[i] = {weapons[i].clipSize, weapons[i].dual ? weapons[i].clipSize : 0};
        spread = weapons[0].spreadMin;
    }

    int32_t weapon = 0;    ///< weapon in hand (or holstered)
    int32_t previous = 0;  ///< the weapon held before the last completed switch
    int32_t secondary = 0; ///< the one non-pistol weapon carried, 0 none
    int32_t want = 0;      ///< the weapon wanted; a difference to `weapon` starts a switch
    /// The running hammer clip.
    struct Hammer {
        std::string clip;      ///< clip name, empty: none
        float time = 0.0f;     ///< seconds into the clip
        float prevTime = 0.0f; ///< `time` of the previous tick
    } hammer;
    bool drawn = false;  ///< weapons are meant to be out
    bool redraw = false; ///< draw again as soon as a switch completes
    float drawT = 0.0f;  ///< draw progress, 0 holstered .. 1 drawn
    /// The current target, not owned; null: none.
    Damageable* target = nullptr;
    bool locked = false; ///< `target` is locked by holding aim
    /// Radians: aim yaw offset from the player's facing, aim pitch.
    std::array<float, 2> aim{};
    glm::vec3 aimPoint{0.0f}; ///< world point the weapons aim at
    std::array<std::pair<int32_t, int32_t>, 7> clip{}; ///< per weapon: the two hands' rounds
    std::array<int32_t, 7> reserve{};                  ///< per weapon reserve ammunition
    float reload = 0.0f;   ///< seconds of reload left; > 0 while reloading
    float cooldown = 0.0f; ///< seconds until the next shot may be fired
    int32_t hand = 0;      ///< hand that fires next, 0 or 1
    /// Seconds since the last shot of each hand (right, left).
    std::array<float, 2> sinceShot{1e9f, 1e9f};
    float spread = 1.0f; ///< current shot spread
    /// Shots fired this tick, in firing order; the weapon step empties it
    /// before it runs. Not saved.
    std::vector<ShotRecord> shots;
    uint64_t shotsFired = 0;   ///< shots fired since the start
    uint64_t rng = 625341585;  ///< the combat random generator's state
    float deathTime = -1.0f;   ///< seconds since the player died; -1 before any death
    /// The dead player's ragdoll: 0 none, 1 requested, 2 running, 3 over.
    int32_t ragdollPhase = 0;
    /// One matrix per ragdoll body, model space (relative to the player's
    /// world matrix).
    std::vector<glm::mat4> ragdoll;
    /// Last tick's buttons draw, switch, weapon, heal, interact, fire.
    std::array<bool, 6> held{};
    /// Last tick's buttons manual and aim.
    std::array<bool, 2> heldAim{};
    float healCooldown = 0.0f;   ///< seconds until the next health pack may be used
    int32_t healthPacksUsed = 0; ///< health packs used since the start (reset by a death)
    float adrenaline = 0.0f;     ///< the adrenaline gauge, 0..1
    bool adrenalineMode = false; ///< adrenaline slow motion is on
    /// The head-shot sequence; `time` >= 0 while it runs.
    struct HeadShot {
        float time = -1.0f;        ///< seconds into the sequence; negative: not running
        std::string clip;          ///< the head-shot clip name
        float length = 0.0f;       ///< seconds, the clip's length
        float windowStart = 0.0f;  ///< seconds, the shot window
        float windowEnd = 0.0f;
    } headShot;
    bool headShotReady = false;
    bool headShotRequest = false; ///< a head shot was asked for this tick; not saved
    float slowMo = 0.0f;          ///< seconds of head-shot slow motion; > 0 while it runs
    std::array<float, 2> pip{};   ///< aim offset of the head-shot sight
    float timeScale = 1.0f;  ///< player, combat and animation time
    float worldScale = 1.0f; ///< objects, physics, water and enemies, on top of timeScale
    std::array<TimeRamp, 2> ramps{}; ///< [0] timeScale, [1] worldScale
    bool manualAim = false;  ///< manual (free) aim; the orbit camera takes its aim profile
    /// The second target of a two-handed pair, not owned; null: none.
    Damageable* second = nullptr;
    float secondTime = 0.0f; ///< seconds since `second` was last chosen
    std::vector<PlayerProjectile> projectiles; ///< the player's projectiles in flight

    /// Weapons are out and aim was held last tick.
    bool aimHeld() const { return drawn && heldAim[1]; }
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
