#pragma once

// Combat state the world holds: the player's health block, the combat
// state with the time-scale ramps, melee, projectiles, grenades and
// blasts. The steps (weapons, melee, grenades, damage) are the combat code's
// (seams/CombatSeams.h until it is built).

#include "game/combat/WeaponData.h"
#include "game/world/seams/CombatSeams.h"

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
struct PlayerHealth : PlayerHealthSeams {
    float maxHealth = 1000.0f;
    float damageFactor = 1.0f;
    float fallDamageStart = 1280.03f;
    float fallDamageHalf = 1817.32f;
    float fallDamageFull = 2215.55f;
    float reactionTime = 1.0f;  ///< seconds a hit reaction runs
    float regenFraction = 0.25f;
    float regenDuration = 13.333333f;
    float regenDelay = 1.5f;
    float regenEase = 0.7f;
    float overhealFactor = 1.4f;
    float overhealDecayTime = 30.0f;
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
};

/// A time factor moving from `from` to `target` over `duration` seconds.
struct TimeRamp {
    float target = 1.0f;
    float duration = -1.0f; ///< negative: inactive
    float from = 1.0f;
    float elapsed = 0.0f;
};

/// One shot the player fired this tick, as the combat code records it
/// (the game's event log writes one line per shot).
struct Shot {
    /// What the shot's ray ended on.
    enum class Hit : uint8_t {
        None,   ///< nothing within the weapon's range
        Wall,   ///< the level's collision
        Target, ///< a damageable target
    };
    bool leftHand = false;  ///< fired by the left-hand gun (else the right)
    glm::vec3 from{0.0f};   ///< muzzle, world units
    glm::vec3 to{0.0f};     ///< where the ray ended, world units
    Hit hit = Hit::None;
    float damage = 0.0f;    ///< health points dealt (0 when nothing was hit)
};

/// The player's weapons and the time-scale factors.
class Damageable;

struct PlayerCombat {
    /// Clips {current, second hand} and reserves from the weapon tuning: per
    /// weapon {clipSize, dual ? clipSize : 0}.
    explicit PlayerCombat(const std::array<WeaponData, 7>& weapons) {
        for (size_t i = 0; i < weapons.size(); ++i)
            clip[i] = {weapons[i].clipSize, weapons[i].dual ? weapons[i].clipSize : 0};
        spread = weapons[0].spreadMin;
    }

    int weapon = 0;    ///< weapon in hand
    int previous = 0;
    int secondary = 0; ///< the weapon beside the pistols
    int want = 0;
    /// The running hammer clip.
    struct Hammer {
        std::string clip;      ///< clip name, empty: none
        float time = 0.0f;     ///< seconds into the clip
        float prevTime = 0.0f; ///< `time` of the previous tick
    } hammer;
    bool drawn = false;
    bool redraw = false;
    float drawT = 0.0f;
    std::array<std::pair<int32_t, int32_t>, 7> clip{}; ///< per weapon: the two hands' rounds
    std::array<int32_t, 7> reserve{};                  ///< per weapon reserve ammunition
    float reload = 0.0f;
    float spread = 1.0f;
    float headShotTimer = -1.0f; ///< >= 0 while a head shot runs, -1 after a cancel
    bool headShotSlowMotion = false;
    float headShotRecovery = 0.0f;
    std::string headShotTarget;
    bool aimHeld = false;
    /// The current target, not owned; null: none.
    Damageable* target = nullptr;
    /// The second target of a two-handed pair, not owned; null: none.
    Damageable* second = nullptr;
    /// Radians: aim yaw offset from the player's facing, aim pitch.
    std::array<float, 2> aim{};
    glm::vec3 aimPoint{0.0f}; ///< world point the weapons aim at
    /// Seconds since the last shot of each hand (right, left).
    std::array<float, 2> sinceShot{1e9f, 1e9f};
    bool manualAim = false;  ///< manual (free) aim; the orbit camera takes its aim profile
    /// Shots fired this tick, in firing order; the combat step empties it
    /// before it runs.
    std::vector<Shot> shots;

    float timeScale = 1.0f;  ///< player, combat and animation time
    float worldScale = 1.0f; ///< objects, physics, water and enemies, on top of timeScale
    std::array<TimeRamp, 2> ramps{}; ///< [0] timeScale, [1] worldScale
    /// The dead player's ragdoll: 0 none, 1 requested, 2 running, 3 over.
    int32_t ragdollPhase = 0;
    /// One matrix per ragdoll body, model space (relative to the player's
    /// world matrix).
    std::vector<glm::mat4> ragdoll;
};

/// The melee state (the melee JSON: landed, timer, swallow, launch, lastPos
/// and three uid-keyed maps).
struct MeleeState {};
/// A hosted (carriable) object type.
struct HostedType {};
/// A hostile projectile fired by a script.
struct HostileProjectile {
    std::string projectile;
    int shooter = 0;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
};
/// A blast: six floats (position, radius and two damages or impulses).
struct BlastParams {
    std::array<float, 6> values{};
};
/// A blast waiting its countdown (queued by uber objects).
/// The six floats in order: maximum damage (at the centre), minimum damage
/// (at the radius), radius (world units), near impulse, far impulse, lift
/// angle (degrees).
struct PendingBlast {
    BlastParams blast;
    int countdown = 0; ///< ticks
    int cause = 0;
    glm::vec3 at{0.0f}; ///< world position of the blast
};
struct Grenade {};
/// A grenade that went off this tick.
struct GrenadeExplosion {
    glm::vec3 at{0.0f}; ///< world position, world units
};
/// A blast applied; read by the effects.
struct RecentBlast {
    glm::vec3 at{0.0f};
};

/// What a damage-taker receives.
struct DamageEvent {
    float amount = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 direction{0.0f};
    int severity = 0;
    std::array<bool, 4> flags{};
    glm::vec3 impulse{0.0f};
    int damageType = 0; ///< 4 blast
    int source = 0;
};

/// Everything that takes damage (enemies, practice targets).
class Damageable {
public:
    virtual ~Damageable() = default;
    virtual glm::vec3 position() const = 0;
    virtual float radius() const = 0;
    virtual float height() const = 0;
    virtual float health() const = 0;
    /// 1: hostile to the player (target searches take only those).
    virtual int faction() const { return 1; }
    virtual void applyDamage(const DamageEvent& event) = 0;
    /// The position raised by 0.7 of the height.
    virtual glm::vec3 aimPoint() const { return position() + glm::vec3(0.0f, 0.0f, 0.7f * height()); }
};

} // namespace qz::game
