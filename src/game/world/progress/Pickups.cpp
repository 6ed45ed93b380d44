// Pickups: on an interact press, the nearest reward or weapon in reach.

#include "game/combat/WeaponList.h"
#include "game/world/player/PlayerState.h"
#include "game/world/progress/Progress.h"

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kPickupReach = 200.0f;
constexpr float kPickupHeight = 250.0f;
constexpr int32_t kBornFlag = 0x20000000;
constexpr int kMaxShards = 100;
constexpr uint8_t kShard = 2;
constexpr uint8_t kTreasure = 1;
constexpr float kTreasureOverMax = 50.0f;
constexpr float kTreasureHeal = 300.0f;

float horizontalDistance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// The item the player would pick up: a reward of a unit, or a weapon.
struct Candidate {
    int uid = 0;
    glm::vec3 position{0.0f}; ///< world space
    const UnitData::Reward* reward = nullptr;
    int weapon = -1;
};

} // namespace

void Progress::tickPickups(bool interactPressed, const PickupView& view, PickupPlayer taker, const PickupHost& host) {
    pickups_.clear();
    if (!interactPressed) return;

    Player& player = taker.player;
    PlayerCombat& combat = taker.combat;
    PlayerHealth& health = taker.health;
    const glm::vec3 at = player.current.position;
    const size_t level = size_t(std::clamp(health.tailoring[1], 0, 2));
    const std::array<WeaponData, 7>& tuning = view.weaponTuning;
    const auto weaponRoom = [&](const std::string& object) -> int {
        const std::optional<int> w = weaponFromObjectName(object);
        return w && combat.reserve[size_t(*w)] < tuning[size_t(*w)].maxReserve[level] ? *w : -1;
    };
    const auto available = [&](int uid) {
        if (finds_.collected.contains(uid)) return false;
        return !(uid > 0 && (uid & kBornFlag)) || finds_.born.contains(uid);
    };
    std::optional<Candidate> best;
    float bestDistance = kPickupReach;
    const auto consider = [&](const Candidate& c) {
        const float d = horizontalDistance(at, c.position);
        if (d < bestDistance && std::fabs(c.position.z - at.z) < kPickupHeight && available(c.uid)) {
            bestDistance = d;
            best = c;
        }
    };

    for (const LoadedUnit& unit : view.units) {
        for (const UnitData::Reward& r : unit.rewards)
            if (r.kind != kShard || finds_.found[kShard] < kMaxShards)
                consider({r.uid, r.position + unit.offset, &r, -1});
        for (const UnitData::WeaponPickup& w : unit.weaponPickups)
            if (const int weapon = weaponRoom(w.object); weapon >= 0) consider({w.uid, w.position + unit.offset, nullptr, weapon});
    }
    for (const std::unique_ptr<ai::Enemy>& enemy : view.enemies)
        if (enemy->state.mode == ai::kDead)
            if (const int weapon = weaponRoom(enemy->type->weaponObjectName); weapon >= 0)
                consider({enemy->uid, enemy->state.pos, nullptr, weapon});
    if (!best) return;

    const char* clip = player.current.state == player_state::kCrouch ? "gear_weapon_pickup_crouch" : "gear_weapon_pickup";
    player.startUseClip(clip, glm::vec2(at), at.z, std::atan2(best->position.y - at.y, best->position.x - at.x));
    finds_.collected.insert(best->uid);
    if (best->weapon >= 0) {
        const size_t w = size_t(best->weapon);
        combat.reserve[w] = std::min(combat.reserve[w] + host.weaponPickupAmount(best->weapon), tuning[w].maxReserve[level]);
        return;
    }
    const UnitData::Reward reward = *best->reward;
    finds_.found[reward.kind] += 1;
    pickups_.push_back(reward);
    if (restart_ && reward.kind != kShard) snapshotWanted_ = true;
    if (reward.kind == kTreasure) {
        float m = host.maxHealth();
        if (m > 0.0f)
            health.maxHealth = m;
        else
            m = health.maxHealth;
        health.health += std::min(std::max(m + kTreasureOverMax - health.health, 0.0f), kTreasureHeal);
    }
}

} // namespace qz::game
