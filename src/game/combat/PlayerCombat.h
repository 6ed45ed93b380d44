#pragma once

#include "game/combat/Damageable.h"
#include "game/combat/WeaponData.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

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
    /// The switch-weapon button was down in the last weapon step.
    bool weaponSwitchHeld() const { return held[2]; }
};

} // namespace qz::game
