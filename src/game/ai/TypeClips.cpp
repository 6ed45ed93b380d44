// The loader's clip steps: the role clips, the clips loaded by fixed names,
// the melee record, swimming, sleep, falls, the lunge and the clips whose
// last pose lies on the ground.
#include "game/ai/RoleClips.h"
#include "game/ai/TypeBuild.h"

#include "formats/anim/BoneMatrices.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace qz::game::ai {
namespace {

constexpr float kSwimCooldown = 1.5f;
constexpr float kSwimMeleeReach = 150.0f;
constexpr float kSwimMeleeHitReach = 250.0f;
constexpr uint32_t kFreeLocomotion = 2;
constexpr int kRootTranslation = 6;
constexpr size_t kMinThrownName = 15;

double clipSeconds(const anim::Clip& clip) { return double(clip.frameCount) * double(clip.frameTicks) / 3000.0; }

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

/// The element at index n / 2 of the values sorted ascending; 0 for none.
float median(std::vector<float> values) {
    if (values.empty()) return 0.0f;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void pickKnockPairs(TypeBuild& b) {
    const auto pick = [&](const auto& rows) {
        for (const KnockPairNames& row : rows) {
            const std::string knock(row.knock), getUp(row.getUp);
            if (b.clips.ensureClip(knock) && b.clips.ensureClip(getUp)) return ClipPair{knock, getUp};
        }
        return ClipPair{};
    };
    b.type.knockClips = pick(kKnockPairs);
    b.type.knockRearClips = pick(kKnockRearPairs);
}

void pickMeleeRecord(EnemyType& t) {
    for (const FireRecord& r : t.fireRecords) {
        if (!r.fireClip.empty() || r.attackClip.empty() || r.attackClip != t.attackClip) continue;
        t.meleeDamage = r.damage;
        t.meleeDamageKind = r.damageKind == 2 ? 2 : 1;
        return;
    }
}

void applySwimming(TypeBuild& b) {
    EnemyType& t = b.type;
    if (t.locomotion != kFreeLocomotion) return;
    t.attackCooldown = kSwimCooldown;
    t.meleeRange = t.radius + kSwimMeleeReach;
    t.meleeHitRange = t.radius + kSwimMeleeHitReach;
    if (!t.runClip.starts_with("swim_")) return;
    if (const auto run = t.clips.find(t.runClip); run != t.clips.end()) {
        const double d = clipSeconds(run->second);
        if (d > 0.0) {
            const float s = glm::distance(run->second.sampleTrack(true, kRootTranslation, 0.0),
                                          run->second.sampleTrack(true, kRootTranslation, d));
            if (s > 0.001f) t.swimSpeed = float(double(s) / d);
        }
    }
    b.clips.ensureClip("death_float_loop");
}

void pickSleep(TypeBuild& b) {
    const char* sets[2][3] = {{"sleep_start", "sleep_loop", "sleep_end"},
                              {"tranq_sleep_start", "tranq_sleep_loop", "rest_to_idle"}};
    for (const auto& set : sets) {
        if (!b.clips.ensureClip(set[0]) || !b.clips.ensureClip(set[1]) || !b.clips.ensureClip(set[2])) continue;
        b.type.canSleep = true;
        b.type.sleepStartClip = set[0];
        b.type.sleepLoopClip = set[1];
        b.type.sleepEndClip = set[2];
        return;
    }
}

void pickLunge(EnemyType& t) {
    for (size_t i = 0; i < t.fireRecords.size(); ++i)
        if (contains(t.fireRecords[i].attackClip, "spit") && t.hasClip(t.fireRecords[i].attackClip))
            t.lungeRecord = int32_t(i);
}

} // namespace

void pickRoleClips(TypeBuild& b) {
    std::string* fields[kEnemyClipRoles] = {&b.type.idleClip, &b.type.alertIdleClip, &b.type.walkClip,
                                            &b.type.runClip,  &b.type.attackClip,    &b.type.hitClip,
                                            &b.type.deathClip, &b.type.spawnClip};
    for (int role = 0; role < kEnemyClipRoles; ++role) {
        const std::optional<std::string_view> clip = pickEnemyClip(
            EnemyClipRole(role), [&](std::string_view name) { return b.clips.ensureClip(std::string(name)); });
        if (clip) *fields[role] = std::string(*clip);
    }
}

void loadLateClips(TypeBuild& b) {
    EnemyType& t = b.type;
    ClipLoader& c = b.clips;
    for (const FireRecord& r : t.fireRecords) {
        c.ensureClip(r.attackClip);
        c.ensureClip(r.fireClip);
        c.ensureClip(r.reloadClip);
    }
    for (const DeathReaction& r : t.deathReactions) c.ensureClip(r.clip);
    pickKnockPairs(b);
    t.vaultHitClip = c.firstLoaded({"hitreact_vault", "hit_react_vault", "damage_vault"});
    t.permanentDeathClip = c.loaded("death_permanent");
    if (const vrx::Drm::Section* vault = c.animationSection("hosted_enemy_vault"))
        t.hostedVaultClip = anim::decodeClip(vault->data.data, vault->data.size);
    pickMeleeRecord(t);
    applySwimming(b);
    pickSleep(b);
    t.fallClip = c.firstLoaded({"fall_loop", "falling_loop", "jump_loop"});
    t.landClip = c.firstLoaded({"jump_end", "fall_land_front", "fall_land"});
    for (const char* name : {"combat_bark_01", "combat_bark_02", "combat_stand_to_crouch", "combat_idle_crouch",
                             "combat_crouch_to_stand"})
        c.ensureClip(name);
    pickLunge(t);
    c.ensureClip(t.downClip);
    c.ensureClip(t.riseClip);
}

void findSettledDeathClips(TypeBuild& b) {
    EnemyType& t = b.type;
    std::vector<float> rest;
    for (const glm::vec3& p : t.restPositions) rest.push_back(p.z);
    const float threshold = median(rest) / 3.0f;
    for (const auto& [name, clip] : t.clips) {
        const bool dying = contains(name, "death") || (name.size() >= kMinThrownName && contains(name, "hitreact_thrown"));
        if (!dying) continue;
        const anim::Pose pose = clip.sample(t.skeleton, false, clipSeconds(clip));
        std::vector<float> heights;
        for (const glm::mat4& m : anim::boneMatrices(t.skeleton, pose.data(), pose.size())) heights.push_back(m[3][2]);
        if (threshold > median(heights)) t.settledDeathClips.insert(name);
    }
}

} // namespace qz::game::ai
