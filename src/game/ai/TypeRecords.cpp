// The loader's steps over the enemy's records: health, vision, weapon,
// attack records, body record, skeleton and ragdoll.
#include "game/ai/EnemyRecords.h"
#include "game/ai/TypeBuild.h"

#include "formats/ObjectList.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/Chain.h"
#include "game/anim/WeaponObject.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/model/Ragdoll.h"
#include "vrx/FormatError.h"

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <algorithm>

namespace qz::game::ai {
namespace {

constexpr uint32_t kWeaponSlot = 32;
constexpr uint32_t kCalmVisionSlot = 48;
constexpr uint32_t kAlertVisionSlot = 56;
constexpr uint32_t kHealthSlot = 60;
constexpr uint32_t kBodySlot = 100;
constexpr uint32_t kFirstAttackSlot = 104;
constexpr uint32_t kLastAttackSlot = 156;
constexpr uint32_t kAttackRecordBytes = 497;
constexpr uint32_t kMaxDeathReactions = 32;
constexpr uint32_t kMaxDownRules = 16;

FireRecord readFireRecord(TypeBuild& b, vrx::Pointer at, uint32_t slot) {
    const vrx::Drm::Section& s = b.section(at);
    requireEnemyBytes(s, at.offset, kAttackRecordBytes);
    FireRecord r;
    r.slot = int32_t(slot);
    r.attackClip = b.clipRef(at, 120);
    r.fireClip = b.clipRef(at, 124);
    r.reloadClip = b.clipRef(at, 132);
    r.damage = readEnemyFloat(s, fieldOf(at, 340));
    r.damageKind = readEnemyU32(s, fieldOf(at, 344));
    r.burst = readEnemyI16(s, fieldOf(at, 318));
    r.interval = readEnemyI16(s, fieldOf(at, 324));
    r.firstDelay = readEnemyI16(s, fieldOf(at, 314));
    r.cooldown = float(readEnemyU32(s, fieldOf(at, 52))) / 1000.0f;
    r.maxAngle = enemyDegrees(float(readEnemyU8(s, fieldOf(at, 496))));
    return r;
}

void readDeathReactions(TypeBuild& b, vrx::Pointer body) {
    const vrx::Drm::Section& s = b.section(body);
    const uint32_t count = std::min(readEnemyU32(s, fieldOf(body, 200)), kMaxDeathReactions);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t e = 204 + 20 * k;
        DeathReaction r;
        r.clip = b.clipRef(body, e);
        r.hasClip = readEnemyU16(s, fieldOf(body, e + 2)) != 0xFFFF;
        r.minFrames = readEnemyI32(s, fieldOf(body, e + 4));
        r.maxFrames = readEnemyI32(s, fieldOf(body, e + 8));
        r.direction = readEnemyU32(s, fieldOf(body, e + 12));
        r.condition = readEnemyU8(s, fieldOf(body, e + 16));
        b.type.deathReactions.push_back(std::move(r));
    }
}

void readDownRules(TypeBuild& b, vrx::Pointer body) {
    const vrx::Drm::Section& s = b.section(body);
    const uint32_t count = std::min(readEnemyU32(s, fieldOf(body, 100)), kMaxDownRules);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t e = 104 + 12 * k;
        b.type.downRules.push_back({readEnemyI32(s, fieldOf(body, e)), readEnemyI32(s, fieldOf(body, e + 4)),
                                    (readEnemyU32(s, fieldOf(body, e + 8)) & 1) != 0});
    }
}

/// The weapon's bone and placement on the enemy's own physics model 0.
void placeWeapon(TypeBuild& b) {
    EnemyType& t = b.type;
    const physics::ObjectPhysics model = physics::loadObjectPhysics(b.drm, 0);
    int32_t bone = t.weaponMountIndex;
    for (const physics::ObjectPhysics::Marker& m : model.markers)
        if (int32_t(m.id) == -t.weaponMountIndex) bone = m.segment;
    const std::optional<glm::mat4> mount = model.attachmentTransform(t.weaponMountIndex);
    if (!mount || bone < 0 || size_t(bone) >= model.segments.size()) return;
    t.muzzleBone = bone;
    t.muzzleMatrix = glm::mat4(glm::inverse(glm::dmat4(model.segments[size_t(bone)])) * glm::dmat4(*mount));
}

} // namespace

void readHealthAndVision(TypeBuild& b) {
    EnemyType& t = b.type;
    if (const std::optional<vrx::Pointer> h = b.chain.find(kHealthSlot)) {
        const vrx::Drm::Section& s = b.section(*h);
        for (uint32_t k = 0; k < 3; ++k) t.healthByDifficulty[k] = readEnemyFloat(s, fieldOf(*h, 4 * k));
        t.health = t.healthByDifficulty[1];
        t.reactionDamage = readEnemyFloat(s, fieldOf(*h, 12));
    }
    if (const std::optional<vrx::Pointer> v = b.chain.find(kCalmVisionSlot))
        t.calmVision = t.alertVision = readVision(b.section(*v), v->offset);
    if (const std::optional<vrx::Pointer> v = b.chain.find(kAlertVisionSlot))
        t.alertVision = readVision(b.section(*v), v->offset);
}

void readWeapon(TypeBuild& b) {
    EnemyType& t = b.type;
    const std::optional<vrx::Pointer> w = b.chain.find(kWeaponSlot);
    if (!w) return;
    t.weaponObjectId = readEnemyU16(b.section(*w), fieldOf(*w, 2));
    t.weaponMountIndex = readEnemyI16(b.section(*w), fieldOf(*w, 8));
    if (t.weaponObjectId == 0) return;
    const formats::ObjectNames* names = b.objectNames;
    if (!names) return;
    if (const auto it = names->find(t.weaponObjectId); it != names->end()) t.weaponObjectName = it->second;
    if (!t.weaponObjectName.empty())
        if (const std::optional<WeaponData> weapon = loadWeaponObject(b.bigfiles, *names, t.weaponObjectName))
            t.weaponMount = weapon->muzzleTransform;
    placeWeapon(b);
}

void readAttackRecords(TypeBuild& b) {
    for (uint32_t slot = kFirstAttackSlot; slot <= kLastAttackSlot; slot += 4) {
        const std::optional<vrx::Pointer> at = b.chain.find(slot);
        if (!at) continue;
        b.type.fireRecords.push_back(readFireRecord(b, *at, slot));
        b.attackRecords.push_back(*at);
    }
}

void readBodyRecord(TypeBuild& b) {
    EnemyType& t = b.type;
    const std::optional<vrx::Pointer> body = b.chain.find(kBodySlot);
    if (!body) return;
    const vrx::Drm::Section& s = b.section(*body);
    readDeathReactions(b, *body);
    t.downClip = b.clipRef(*body, 32);
    t.riseClip = b.clipRef(*body, 36);
    t.downTime = framesToSeconds(readEnemyFloat(s, fieldOf(*body, 40)));
    t.deathImpulse = readEnemyFloat(s, fieldOf(*body, 76));
    t.ragdollRetryDelay = framesToSeconds(float(readEnemyI16(s, fieldOf(*body, 28))));
    if (const uint16_t chunk = readEnemyU16(s, fieldOf(*body, 70)); chunk != 0)
        if (std::optional<ChunkSet> set = b.objectNames ? loadChunkSet(b.bigfiles, *b.objectNames, chunk) : std::nullopt) {
            t.chunkSet = std::move(*set);
            t.hasPieces = true;
        }
    readDownRules(b, *body);
}

void readSkeletonAndRagdoll(TypeBuild& b) {
    EnemyType& t = b.type;
    uint32_t id = 0;
    for (uint32_t model : formats::objectModelIds(b.drm))
        if (model != 0) {
            id = model;
            break;
        }
    if (id != 0) {
        std::vector<std::string> ignored;
        for (scene::Skeleton& chain : formats::loadChains(b.drm, ignored))
            if (chain.id == id) t.skeleton = std::move(chain);
    }
    if (t.skeleton.bones.empty())
        throw vrx::FormatError(t.name + ": no skeleton for render model " + std::to_string(id));
    t.restPositions = anim::restPositions(t.skeleton);
    float top = 0.0f;
    for (const glm::vec3& p : t.restPositions) top = std::max(top, p.z);
    if (top > t.radius) t.height = top;
    t.skeletonHeight = top;

    if (std::optional<physics::RagdollDesc> ragdoll = physics::loadRagdoll(b.drm)) {
        const auto valid = [&](int32_t bone) { return bone >= 0 && size_t(bone) < t.restPositions.size(); };
        t.hasRagdoll = std::all_of(ragdoll->bones.begin(), ragdoll->bones.end(), [&](const physics::RagdollBone& p) {
            return valid(p.startBone) && valid(p.endBone);
        });
        t.ragdoll = std::move(*ragdoll);
    }
}

} // namespace qz::game::ai
