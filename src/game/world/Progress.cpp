// The player's progress: checkpoints, script requests to the player,
// pickups, and putting the player into a given state.

#include "game/combat/WeaponList.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qz::game {
namespace {

constexpr uint8_t kCheckpointEvent = 9;
constexpr uint8_t kAutosaveEvent = 12;
constexpr uint8_t kWetnessEvent = 13;
constexpr float kCheckpointReach = 250.0f;
constexpr float kCheckpointHeight = 400.0f;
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

void World::applyScriptPlayerEvents() {
    if (const std::optional<std::array<int32_t, 5>> levels = takeScriptTailoring(); levels && *levels != health.tailoring)
        applyTailoring(*levels);

    const auto checkpointAt = [this](const std::string& unit, int uid) {
        if (restart && restart->unit == unit && restart->intro == uid) return false;
        restart = Checkpoint{unit, uid};
        enemies.recordCheckpointDeaths();
        return true;
    };
    for (const ScriptPlayerEvent& event : scriptPlayerEvents()) {
        if (event.kind == kAutosaveEvent) {
            ++autosaveCount;
        } else if (event.kind == kWetnessEvent) {
            if (event.value != 0)
                water_.wetBody();
            else
                water_.dryBody();
        } else if (event.kind == kCheckpointEvent) {
            if (const script::Object* object = script.findObject(event.value)) {
                checkpointAt(object->unit, event.value);
                snapshotWanted = true;
            }
        }
    }

    const glm::vec3 at = player.current.position;
    for (const LoadedUnit& unit : units_.loaded())
        for (const UnitData::Marker& marker : unit.checkpoints) {
            const glm::vec3 p = marker.position + unit.offset;
            if (horizontalDistance(at, p) < kCheckpointReach && std::fabs(at.z - p.z) < kCheckpointHeight &&
                checkpointAt(unit.name, marker.uid))
                snapshotWanted = true;
        }
}

void World::tickPickups(bool interactPressed) {
    pickups.clear();
    if (!interactPressed) return;

    const glm::vec3 at = player.current.position;
    const size_t level = size_t(std::clamp(health.tailoring[1], 0, 2));
    const std::array<WeaponData, 7>& tuning = weaponTuning();
    const auto weaponRoom = [&](const std::string& object) -> int {
        const std::optional<int> w = weaponFromObjectName(object);
        return w && combat.reserve[size_t(*w)] < tuning[size_t(*w)].maxReserve[level] ? *w : -1;
    };
    const auto available = [&](int uid) {
        if (collected.contains(uid)) return false;
        return !(uid > 0 && (uid & kBornFlag)) || born.contains(uid);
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

    for (const LoadedUnit& unit : units_.loaded()) {
        for (const UnitData::Reward& r : unit.rewards)
            if (r.kind != kShard || found[kShard] < kMaxShards) consider({r.uid, r.position + unit.offset, &r, -1});
        for (const UnitData::WeaponPickup& w : unit.weaponPickups)
            if (const int weapon = weaponRoom(w.object); weapon >= 0) consider({w.uid, w.position + unit.offset, nullptr, weapon});
    }
    for (const std::unique_ptr<ai::Enemy>& enemy : enemies.enemies)
        if (enemy->state.mode == ai::kDead)
            if (const int weapon = weaponRoom(enemy->type->weaponObjectName); weapon >= 0)
                consider({enemy->uid, enemy->state.pos, nullptr, weapon});
    if (!best) return;

    const char* clip = player.current.state == player_state::kCrouch ? "gear_weapon_pickup_crouch" : "gear_weapon_pickup";
    player.startUseClip(clip, glm::vec2(at), at.z, std::atan2(best->position.y - at.y, best->position.x - at.x));
    collected.insert(best->uid);
    if (best->weapon >= 0) {
        const size_t w = size_t(best->weapon);
        combat.reserve[w] = std::min(combat.reserve[w] + weaponPickupAmount(best->weapon), tuning[w].maxReserve[level]);
        return;
    }
    const UnitData::Reward reward = *best->reward;
    found[reward.kind] += 1;
    pickups.push_back(reward);
    if (restart && reward.kind != kShard) snapshotWanted = true;
    if (reward.kind == kTreasure) {
        float m = maxHealth();
        if (m > 0.0f)
            health.maxHealth = m;
        else
            m = health.maxHealth;
        health.health += std::min(std::max(m + kTreasureOverMax - health.health, 0.0f), kTreasureHeal);
    }
}

std::optional<MarkupRef> World::toMarkupRef(int markupIndex) const {
    for (const LoadedUnit& unit : units_.loaded()) {
        const size_t count = unit.collision.markups.size();
        if (markupIndex >= 0 && size_t(markupIndex) >= unit.markupBase && size_t(markupIndex) < unit.markupBase + count)
            return MarkupRef{unit.name, int(size_t(markupIndex) - unit.markupBase)};
    }
    for (const auto& [key, index] : objectMarkup)
        if (index == markupIndex) return MarkupRef{"@" + std::to_string(key.first), key.second};
    return std::nullopt;
}

int World::findMarkup(const std::string& ref, int index) const {
    if (!ref.empty() && ref[0] == '@') {
        const int uid = int(std::strtol(ref.c_str() + 1, nullptr, 10));
        const auto it = objectMarkup.find({uid, index});
        return it == objectMarkup.end() ? -1 : it->second;
    }
    if (index < 0) return -1;
    for (const LoadedUnit& unit : units_.loaded())
        if (unit.name == ref && unit.collision.markups.size() > size_t(index)) return int(unit.markupBase) + index;
    return -1;
}

void World::setPlayerState(const PlayerState& state, float cameraYaw, float cameraPitch) {
    player.current = state;
    health.health = health.maxHealth;
    health.regenFrom = health.maxHealth;
    health.reactionTimer = 0.0f;
    health.lastKind = 0;
    health.regenStart = health.clock;
    previousPlayer = state;
    cameras_.placeCamera(cameraYaw, cameraPitch, cameraViews());
    pose_.posePlayer(true, 0.0f, poseView(), poseRagdoll());
}

} // namespace qz::game
