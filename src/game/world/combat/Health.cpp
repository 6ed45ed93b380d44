// The player's health: damage with its priority rule, fall damage,
// regeneration, the maximum health, tailoring, weapons given and death.

#include "game/anim/AnimLibrary.h"
#include "game/combat/WeaponList.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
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

std::size_t level(int32_t value) { return std::size_t(std::clamp(value, 0, 2)); }

} // namespace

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

float World::maxHealth() const {
    const World& w = *this;
    // The rewards of levels 1 to 7 (asked every drawn frame by the status
    // text, so read out of the table once).
    static const std::array<int, 7> kRewards = [] {
        std::array<int, 7> ids{};
        for (int slot = 1; slot <= 7; ++slot) ids[size_t(slot - 1)] = levelRewards(slot).rewardId;
        return ids;
    }();
    int n = 0;
    for (const int id : kRewards)
        if (id != 0 && w.progress().collected().contains(id)) ++n;
    const float factor = w.anims ? w.anims->generalBank.healthFactors[level(w.combat().health().tailoring[2])]
                                 : GeneralBankTuning{}.healthFactors[level(w.combat().health().tailoring[2])];
    return (1000.0f * factor) * (float(n) / 6.0f + 1.0f);
}

void World::applyTailoring(const std::array<int32_t, 5>& levels) {
    World& w = *this;
    PlayerHealth& h = w.combat().health();
    h.tailoring = levels;
    const float m = w.maxHealth();
    if (m != h.maxHealth && m > 0.0f) {
        const float ratio = m / h.maxHealth;
        h.maxHealth = m;
        h.health *= ratio;
        h.regenFrom *= ratio;
    }
    w.enemies.difficulty = int(level(levels[0]));
    const GeneralBankTuning& bank = w.anims ? w.anims->generalBank : GeneralBankTuning{};
    w.player.tuning.badAttachTime = bank.badAttachTimes[level(levels[3])];
    const std::size_t ammo = level(levels[1]);
    const auto& weapons = w.weaponTuning();
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        const int32_t cap = weapons[i].maxReserve[ammo];
        if (cap > 0) w.combat().state().reserve[i] = std::min(w.combat().state().reserve[i], cap);
    }
    // The cap comes from game data: a negative one must not make the count
    // negative.
    const int32_t grenadeCap = w.anims ? w.anims->grenade.maxCarried[ammo] : GrenadeTuning{}.maxCarried[ammo];
    w.combat().grenades() = std::max(0, std::min(w.combat().grenades(), grenadeCap));
    // The scripts see the five levels, and one overall level when they agree.
    script::Experience& experience = w.script.gameState().experience;
    experience.levels = levels;
    if (levels[0] >= 0 && std::all_of(levels.begin(), levels.end(), [&](int32_t l) { return l == levels[0]; }))
        experience.value = levels[0];
}

// The weapon table has no pickup amount of its own: a pickup gives the
// weapon's chapter-start reserve at the ammunition level.
int World::weaponPickupAmount(int weapon) const {
    if (weapon < 0 || weapon >= int(weaponTuning().size())) return 0;
    return int(weaponTuning()[std::size_t(weapon)].startReserve[level(combat_.health().tailoring[1])]);
}

void World::giveWeapon(int weapon, int ammo) {
    World& w = *this;
    if (weapon < 0 || weapon >= kWeaponCount) return;
    PlayerCombat& c = w.combat().state();
    if (weapon == 4) {
        w.script.gameState().playerFlags.insert("wp_vuzovozivu");
        return;
    }
    if (c.secondary != 0) {
        if (c.weapon == c.secondary) c.weapon = weapon;
        if (c.want == c.secondary) c.want = weapon;
    }
    c.secondary = weapon;
    if (weapon == 0) return;
    const WeaponData& data = w.weaponTuning()[std::size_t(weapon)];
    c.clip[std::size_t(weapon)] = {data.clipSize, data.dual ? data.clipSize : 0};
    const int32_t cap = data.maxReserve[level(w.combat().health().tailoring[1])];
    c.reserve[std::size_t(weapon)] = cap <= 0 ? ammo : std::clamp(ammo, 0, cap);
}

void World::killPlayer() { combat_.health().applyDamage(kKillKind, combat_.health().health); }

void startTimeRamp(PlayerCombat& c, const AnimLibrary* anims, float to) {
    const float time = anims ? anims->playerObject.combatValues[2] : PlayerObjectTuning{}.combatValues[2];
    c.ramps[0] = TimeRamp{to, time, c.timeScale, 0.0f};
}

std::string deathClip(const World& w) {
    const PlayerState& p = w.player.current;
    const int kind = w.combat().health().lastKind;
    if (kind == kDrownKind && p.waterIndex >= 0) return "death_drown";
    if (kind == kFallKind) {
        if (p.clip == "ng_swan_land" && w.anims && w.anims->findClip("death_fall_swan")) return "death_fall_swan";
        return "death_fall_normal";
    }
    return "death_toknee";
}

void startDeath(World& w) {
    PlayerState& p = w.player.current;
    const std::string clip = deathClip(w);
    p.state = player_state::kDead;
    p.velocity = glm::vec3(0.0f);
    w.player.playClip(clip, false, false, 1.0f);
    PlayerCombat& old = w.combat().state();
    if (old.adrenalineMode) {
        old.adrenalineMode = false;
        startTimeRamp(old, w.anims, 1.0f);
    }
    if (old.headShot.time >= 0.0f) {
        if (old.slowMo > 0.0f) {
            old.slowMo = 0.0f;
            startTimeRamp(old, w.anims, 1.0f);
        }
        old.headShot.clip.clear();
        old.headShot.time = -1.0f;
    }
    PlayerCombat fresh(w.weaponTuning());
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
    fresh.spread = w.weaponTuning()[std::size_t(old.weapon)].spreadMin;
    fresh.deathTime = 0.0f;
    fresh.ragdollPhase = 0;
    w.combat().state() = std::move(fresh);
}

} // namespace qz::game
