// The player's health: damage with its priority rule, fall damage,
// regeneration, the maximum health, tailoring, weapons given and death.

#include "game/anim/AnimLibrary.h"
#include "game/combat/WeaponList.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/player/Player.h"
#include "game/world/combat/PlayerCombatStep.h"
#include "game/world/progress/LevelRewards.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qz::game {
namespace {

constexpr int kFallKind = 8;
constexpr int kDrownKind = 3;
constexpr int kKillKind = 6;

} // namespace

std::size_t tailoringIndex(int32_t level) { return std::size_t(std::clamp(level, 0, 2)); }

float fallDamage(const PlayerHealth& h, float v) {
    const float m = h.maxHealth;
    if (v > h.fallDamageFull) return m;
    if (v > h.fallDamageHalf)
        return 0.5f * m + (v - h.fallDamageHalf) * 0.5f * m / (h.fallDamageFull - h.fallDamageHalf);
    if (v > h.fallDamageStart) return 0.5f * m * (v - h.fallDamageStart) / (h.fallDamageHalf - h.fallDamageStart);
    return 0.0f;
}

void tickHealth(PlayerHealth& h, float fall, float dt) {
    const float d = fallDamage(h, fall);
    if (d > 0.0f && h.health > 0.0f) {
        h.health -= d;
        h.lastKind = kFallKind;
        h.regenStart = h.clock + double(h.regenDelay);
        h.regenFrom = h.health;
        h.reactionTimer = h.reactionTime;
    }
    h.clock += double(dt);
    if (h.health > 0.0f) {
        const float cap = h.regenFraction * h.maxHealth;
        float r = 0.0f;
        if (h.health < cap && h.clock > h.regenStart) {
            const float u = float((h.clock - h.regenStart) / double(h.regenDuration));
            const float e = std::clamp(h.regenEase, 0.0f, 1.0f);
            const float g = u <= 0.0f ? 0.0f : u >= 1.0f ? cap : (e * u * u * u + (1.0f - e) * u) * cap;
            const float target = std::min(g + h.regenFrom, cap);
            if (target < h.health) {
                h.regenStart = h.clock;
                h.regenFrom = h.health;
            } else {
                r = target - h.health;
            }
        }
        if (h.health > h.maxHealth)
            r = std::max(h.maxHealth - h.health,
                         -(h.overhealFactor * h.maxHealth - h.maxHealth) / h.overhealDecayTime * dt);
        h.health += r;
    }
    h.reactionTimer = std::max(0.0f, h.reactionTimer - dt);
}

float Combat::maxHealth(const CombatView& view) const {
    // The rewards of levels 1 to 7 (asked every drawn frame by the status
    // text, so read out of the table once).
    static const std::array<int, 7> kRewards = [] {
        std::array<int, 7> ids{};
        for (int slot = 1; slot <= 7; ++slot) ids[size_t(slot - 1)] = levelRewards(slot).rewardId;
        return ids;
    }();
    int n = 0;
    for (const int id : kRewards)
        if (id != 0 && view.collected.contains(id)) ++n;
    const float factor = view.anims ? view.anims->generalBank.healthFactors[tailoringIndex(health_.tailoring[2])]
                                    : GeneralBankTuning{}.healthFactors[tailoringIndex(health_.tailoring[2])];
    return (1000.0f * factor) * (float(n) / 6.0f + 1.0f);
}

void Combat::applyTailoring(const std::array<int32_t, 5>& levels, const CombatView& view) {
    PlayerHealth& h = health_;
    h.tailoring = levels;
    const float m = maxHealth(view);
    if (m != h.maxHealth && m > 0.0f) {
        const float ratio = m / h.maxHealth;
        h.maxHealth = m;
        h.health *= ratio;
        h.regenFrom *= ratio;
    }
    const std::size_t ammo = tailoringIndex(levels[1]);
    const auto& weapons = view.weapons;
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        const int32_t cap = weapons[i].maxReserve[ammo];
        if (cap > 0) combat_.reserve[i] = std::min(combat_.reserve[i], cap);
    }
    // The cap comes from game data: a negative one must not make the count
    // negative.
    const int32_t grenadeCap = view.anims ? view.anims->grenade.maxCarried[ammo] : GrenadeTuning{}.maxCarried[ammo];
    grenades_ = std::max(0, std::min(grenades_, grenadeCap));
}

// The weapon table has no pickup amount of its own: a pickup gives the
// weapon's chapter-start reserve at the ammunition level.
int Combat::weaponPickupAmount(int weapon, const std::array<WeaponData, 7>& weapons) const {
    if (weapon < 0 || weapon >= int(weapons.size())) return 0;
    return int(weapons[std::size_t(weapon)].startReserve[tailoringIndex(health_.tailoring[1])]);
}

void Combat::giveWeapon(int weapon, int ammo, const CombatView& view, CombatHost& host) {
    if (weapon < 0 || weapon >= kWeaponCount) return;
    PlayerCombat& c = combat_;
    if (weapon == 4) {
        host.ownItem("wp_vuzovozivu");
        return;
    }
    if (c.secondary != 0) {
        if (c.weapon == c.secondary) c.weapon = weapon;
        if (c.want == c.secondary) c.want = weapon;
    }
    c.secondary = weapon;
    if (weapon == 0) return;
    const WeaponData& data = view.weapons[std::size_t(weapon)];
    c.clip[std::size_t(weapon)] = {data.clipSize, data.dual ? data.clipSize : 0};
    const int32_t cap = data.maxReserve[tailoringIndex(health_.tailoring[1])];
    c.reserve[std::size_t(weapon)] = cap <= 0 ? ammo : std::clamp(ammo, 0, cap);
}

void Combat::chooseSecondary(int weapon) {
    PlayerCombat& c = combat_;
    if (weapon == kWeaponHammer || weapon == c.secondary) return;
    if (c.want == c.secondary && c.want != 0) {
        c.want = weapon;
        if (c.drawn) c.redraw = true;
    }
    c.secondary = weapon;
}

void Combat::killPlayer() { health_.applyDamage(kKillKind, health_.health); }

void startTimeRamp(PlayerCombat& c, const AnimLibrary* anims, float to) {
    const float time = anims ? anims->playerObject.combatValues[2] : PlayerObjectTuning{}.combatValues[2];
    c.ramps[0] = TimeRamp{to, time, c.timeScale, 0.0f};
}

std::string deathClip(const Combat& combat, const CombatView& view) {
    const PlayerState& p = view.player;
    const int kind = combat.health().lastKind;
    if (kind == kDrownKind && p.waterIndex >= 0) return "death_drown";
    if (kind == kFallKind) {
        if (p.clip == "ng_swan_land" && view.anims && view.anims->findClip("death_fall_swan")) return "death_fall_swan";
        return "death_fall_normal";
    }
    return "death_toknee";
}

void startDeath(Combat& combat, const CombatView& view, Player& player) {
    PlayerState& p = player.current;
    const std::string clip = deathClip(combat, view);
    p.state = player_state::kDead;
    p.velocity = glm::vec3(0.0f);
    player.playClip(clip, false, false, 1.0f);
    PlayerCombat& old = combat.state();
    if (old.adrenalineMode) {
        old.adrenalineMode = false;
        startTimeRamp(old, view.anims, 1.0f);
    }
    if (old.headShot.time >= 0.0f) {
        if (old.slowMo > 0.0f) {
            old.slowMo = 0.0f;
            startTimeRamp(old, view.anims, 1.0f);
        }
        old.headShot.clip.clear();
        old.headShot.time = -1.0f;
    }
    PlayerCombat fresh(view.weapons);
    fresh.weapon = old.weapon;
    fresh.previous = old.previous;
    fresh.secondary = old.secondary;
    fresh.clip = old.clip;
    fresh.reserve = old.reserve;
    fresh.rng = old.rng;
    fresh.heldAim = old.heldAim;
    fresh.timeScale = old.timeScale;
    fresh.worldScale = old.worldScale;
    fresh.ramps = old.ramps;
    fresh.want = old.weapon;
    fresh.spread = view.weapons[std::size_t(old.weapon)].spreadMin;
    fresh.deathTime = 0.0f;
    fresh.ragdollPhase = 0;
    combat.state() = std::move(fresh);
}

} // namespace qz::game
