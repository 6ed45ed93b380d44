// One trigger pull: the muzzle, the pellets' spread, hit-scan rays and
// launched projectiles; the shot probe and the resolution of a hit on a
// target or an object.

#include "base/Angles.h"
#include "game/anim/AnimLibrary.h"
#include "game/combat/RayCapsule.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/ShotStep.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kMuzzleFallbackHeight = 418.0f;
constexpr int kTranquilizer = 6;

const WeaponData& weaponOf(const CombatView& view, int weapon) {
    return view.weapons[std::size_t(std::clamp(weapon, 0, 6))];
}

} // namespace

/// The adrenaline the health taken off a target gives.
void gainAdrenaline(PlayerCombat& c, const AnimLibrary* anims, float gain) {
    if (!(gain > 0.0f) || c.headShotReady) return;
    const float scale = anims ? anims->playerObject.adrenalineScale : PlayerObjectTuning{}.adrenalineScale;
    c.adrenaline = std::min(c.adrenaline + std::round(gain) / scale, 1.0f);
    if (c.adrenaline >= 1.0f && !c.adrenalineMode) c.headShotReady = true;
}

glm::mat4 muzzleFrame(const Combat& combat, const CombatView& view, int hand) {
    // Without a mount, or on a bone the pose lacks, the weapon fires from a
    // point above the player's origin.
    const std::optional<WeaponMount> mount = combat.weaponMount(combat.state().weapon, hand, view);
    glm::mat4 bone(1.0f);
    bone[3] = glm::vec4(0.0f, 0.0f, kMuzzleFallbackHeight, 1.0f);
    if (mount && mount->bone >= 0 && std::size_t(mount->bone) < view.bones.size())
        bone = view.bones[std::size_t(mount->bone)];
    const glm::mat4 local = mount ? mount->transform : glm::mat4(1.0f);
    const PlayerState& p = view.player;
    return transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll) * bone * local;
}

glm::vec3 pelletDirection(glm::vec3 d, glm::vec3 axis, float spread, uint64_t r1, uint64_t r2) {
    const float up = (combatDraw(r2) - 0.5f) * spread * kDegToRad;
    const float side = (combatDraw(r1) - 0.5f) * spread * kDegToRad;
    const glm::quat q = glm::angleAxis(side, glm::vec3(0.0f, 0.0f, 1.0f)) * glm::angleAxis(up, axis);
    return glm::normalize(q * d);
}

void Combat::fireWeapon(int hand, const CombatView& view, CombatHost& host) {
    Combat& combat = *this;
    PlayerCombat& c = combat.state();
    const WeaponData& data = weaponOf(view, c.weapon);
    const glm::mat4 frame = muzzleFrame(combat, view, hand);
    const glm::vec3 muzzle = glm::vec3(frame * data.muzzleTransform[3]);
    const glm::vec3 aim = hand == 1 && c.second && combat.isListed(c.second) ? c.second->aimPoint() : c.aimPoint;
    const glm::vec3 toAim = aim - muzzle;
    const float yaw = view.player.yaw;
    const glm::vec3 d = glm::length(toAim) < 1.0f ? glm::vec3(std::cos(yaw), std::sin(yaw), 0.0f) : glm::normalize(toAim);
    const glm::vec3 axis = glm::normalize(glm::vec3(d.y + 0.000001f, -d.x, 0.0f));
    const bool submerged = view.submerged;
    const int pellets = std::max(1, data.pellets);
    for (int i = 0; i < pellets; ++i) {
        const uint64_t r1 = combatStep(c.rng);
        const uint64_t r2 = combatStep(r1);
        c.rng = r2;
        const glm::vec3 p = pelletDirection(d, axis, c.spread, r1, r2);
        ShotRecord record;
        record.from = record.to = muzzle;
        record.hand = hand;
        record.muzzle = frame;
        if (data.kind == 2 && data.projectileSpeed > 0.0f) {
            PlayerProjectile bolt;
            bolt.origin = bolt.position = muzzle;
            bolt.velocity = p * data.projectileSpeed;
            bolt.gravity = data.projectileGravity[submerged ? 1 : 0];
            bolt.weapon = c.weapon;
            bolt.hand = hand;
            bolt.flag = submerged;
            c.projectiles.push_back(bolt);
        } else {
            resolveShot(combat, view, host, c.weapon, submerged, record, muzzle, p, data.range, 0.0f);
        }
        c.shots.push_back(record);
    }
    c.spread = std::min(c.spread + data.spreadPerShot, data.spreadMax);
    c.sinceShot[std::size_t(hand == 1 ? 1 : 0)] = 0.0f;
    c.shotsFired += 1;
}

ShotProbe probeShot(const Combat& combat, const CombatView& view, glm::vec3 origin, glm::vec3 direction,
                    float maxDistance, int skipUidA, int skipUidB) {
    ShotProbe best{maxDistance, nullptr, 0, false};
    const collision::CollisionHit level = view.collision.raycastDefault(origin, direction, maxDistance);
    if (level.hit) {
        int uid = 0;
        if (level.piece >= 0 && std::size_t(level.piece) < view.collision.pieces.size())
            uid = int(view.collision.pieces[std::size_t(level.piece)].id);
        // A piece of a skipped object (the shooter, what it sits on) does
        // not stop the ray: the level's own triangles are asked again.
        if (uid != 0 && (uid == skipUidA || uid == skipUidB)) {
            const collision::CollisionHit own =
                view.collision.raycastStatic(collision::kDefaultRayMask, origin, direction, maxDistance);
            if (own.hit) best = {own.distance, nullptr, 0, true};
        } else {
            best = {level.distance, nullptr, uid, true};
        }
    }
    for (Damageable* target : combat.damageables()) {
        if (!target || !(target->health() > 0.0f) || target->faction() == 0) continue;
        const std::optional<float> t =
            rayCapsuleHit(origin, direction, best.distance, target->position(), target->radius(), target->height());
        if (t) best = {*t, target, 0, true};
    }
    // The objects only weapon rays hit, each ray cast in its piece's space.
    for (const collision::CollisionPiece& piece : view.objectPieces) {
        const int uid = int(piece.id);
        const script::Object* o = view.script.findObject(uid);
        if (!o || o->hidden || o->dead || !piece.mesh || uid == skipUidA || uid == skipUidB) continue;
        const glm::mat4 inverse = glm::inverse(piece.transform);
        const glm::vec3 from(inverse * glm::vec4(origin, 1.0f));
        const glm::vec3 along(inverse * glm::vec4(direction, 0.0f));
        const collision::CollisionHit hit = piece.mesh->raycastDefault(from, along, best.distance);
        if (hit.hit) best = {hit.distance, nullptr, uid, true};
    }
    return best;
}

float shotDamage(const WeaponData& weapon, bool submerged, float d) {
    const std::array<float, 3>& D = submerged ? weapon.damageSubmerged : weapon.damage;
    if (d <= weapon.falloffStart) {
        const float f = weapon.falloffStart > 0.0f ? std::max(d, 0.0f) / weapon.falloffStart : 1.0f;
        return (1.0f - f) * D[0] + f * D[1];
    }
    const float span = weapon.range - weapon.falloffStart;
    const float f = span > 0.0f ? std::min((d - weapon.falloffStart) / span, 1.0f) : 1.0f;
    return (1.0f - f) * D[1] + f * D[2];
}

bool resolveShot(Combat& combat, const CombatView& view, CombatHost& host, int weapon, bool submerged,
                 ShotRecord& record, glm::vec3 origin, glm::vec3 direction, float maxDistance, float travelled) {
    const ShotProbe probe = probeShot(combat, view, origin, direction, maxDistance, 0, 0);
    record.hit = probe.hit;
    record.target = probe.target;
    record.to = origin + direction * probe.distance;
    const WeaponData& data = weaponOf(view, weapon);
    const float damage = shotDamage(data, submerged, probe.distance + travelled);
    if (probe.target) {
        DamageEvent event;
        event.amount = damage;
        event.point = record.to;
        event.direction = direction;
        event.tranquiliser = weapon == kTranquilizer;
        event.damageType = data.damageType;
        event.source = data.damageSource;
        record.damage = damage;
        const float before = probe.target->health();
        probe.target->applyDamage(event);
        gainAdrenaline(combat.state(), view.anims, before - std::max(probe.target->health(), 0.0f));
    } else if (probe.uid != 0) {
        host.shotHitObject(probe.uid, data, damage, direction);
    }
    return probe.hit;
}

} // namespace qz::game
