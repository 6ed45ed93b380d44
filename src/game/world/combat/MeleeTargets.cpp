// What a melee move acts on: the Damageable to kick or finish off, the
// kickable object at the player's feet, and the strike that hurts them.

#include "base/Angles.h"
#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/ai/Enemy.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/MeleeGeometry.h"
#include "game/world/combat/ShotStep.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <set>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr uint8_t kMeleeMask = 76;
constexpr float kKickReach = 190.0f;
constexpr float kConeCos = 0.5f; ///< 60 degrees off the facing
constexpr int kFinishingType = 16;

bool downed(const ai::Enemy& e) { return e.state.mode == ai::kDown || e.state.mode == ai::kRise; }

glm::vec2 facingOf(const PlayerState& p) { return {std::cos(p.yaw), std::sin(p.yaw)}; }

} // namespace

bool Combat::playerCanAct(const CombatView& view, const CombatHost& host) const {
    const PlayerState& p = view.player;
    const bool standing = (p.state >= ps::kIdle && p.state <= ps::kTurn) || p.state == ps::kLand;
    return standing && p.waterIndex < 0 && health_.health > 0.0f && combat_.slowMo <= 0.0f && !host.cameraZoomed() &&
           p.grappleTarget == 0;
}

Damageable* Combat::meleeTarget(bool downedOnly, const CombatView& view, const CombatHost& host) const {
    const PlayerState& p = view.player;
    const glm::vec3 eye = p.position + glm::vec3(0.0f, 0.0f, targetTuning_.eyeHeight);
    const float reach = view.anims ? view.anims->melee.reach : MeleeTuning{}.reach;
    const float cone = view.anims ? view.anims->melee.coneAngle : MeleeTuning{}.coneAngle;
    const glm::vec2 facing = facingOf(p);
    float best = reach;
    Damageable* result = nullptr;
    for (Damageable* d : damageables_) {
        if (!d || !(d->health() > 0.0f) || d->faction() != 1) continue;
        const ai::Enemy* enemy = host.asEnemy(d);
        if (downedOnly ? !(enemy && downed(*enemy)) : (enemy && downed(*enemy))) continue;
        const float dist = extentDistance(*d, eye);
        if (dist > best) continue;
        if (!downedOnly) {
            const glm::vec2 o = glm::vec2(d->position()) - glm::vec2(p.position);
            const float len = glm::length(o);
            if (len > 1.0f && std::cos(cone * kPi / 180.0f) - 0.0001f > glm::dot(o / len, facing))
                continue;
        }
        const glm::vec3 l = d->aimPoint() - eye;
        const float len = glm::length(l);
        if (len > 1.0f) {
            const collision::CollisionHit hit = view.collision.raycast(kMeleeMask, eye, l / len, len);
            if (hit.hit && hit.distance < len - d->radius()) continue;
        }
        best = dist;
        result = d;
    }
    return result;
}

KickTarget Combat::kickableObject(const CombatView& view, const CombatHost& host) const {
    const PlayerState& p = view.player;
    const glm::vec2 facing = facingOf(p);
    float reach = kKickReach + view.tuning.capsuleRadius;
    KickTarget result;
    for (const collision::CollisionPiece& piece : view.collision.pieces) {
        const int uid = int(piece.id);
        const std::optional<MeleeBox> box = pieceBounds(piece);
        if (!box || !host.hasDamageableSection(uid)) continue;
        if (p.position.z > box->hi.z || box->lo.z > p.position.z + view.tuning.bodyHeight) continue;
        const glm::vec2 at(p.position);
        const glm::vec2 nearest = glm::clamp(at, glm::vec2(box->lo), glm::vec2(box->hi));
        const float u = glm::distance(at, nearest);
        if (u >= reach) continue;
        const glm::vec2 k = (glm::vec2(box->lo) + glm::vec2(box->hi)) * 0.5f - at;
        const float len = glm::length(k);
        if (len > 1.0f && glm::dot(k / len, facing) < kConeCos) continue;
        result = {uid, box->hi.z - p.position.z};
        reach = u;
    }
    return result;
}

bool Combat::meleeStrike(glm::vec3 point, Damageable* target, int objectUid, const MeleeAttack& damage, float radius,
                         const CombatView& view, CombatHost& host) {
    const PlayerState& p = view.player;
    const glm::vec3 direction(std::cos(p.yaw), std::sin(p.yaw), 0.0f);
    bool hit = false;
    const std::vector<Damageable*> list = damageables_;
    for (Damageable* d : list) {
        if (!d || !(d->health() > 0.0f) || d->faction() != 1) continue;
        if (d != target && extentDistance(*d, point) > d->radius() + radius) continue;
        DamageEvent e;
        e.amount = damage.amount;
        e.point = clampedToExtent(*d, point);
        e.direction = direction;
        e.damageType = damage.damageType;
        e.knock = damage.damageType != kFinishingType;
        const float before = d->health();
        d->applyDamage(e);
        gainAdrenaline(combat_, view.anims, before - std::max(d->health(), 0.0f));
        hit = true;
    }
    std::set<int> struck;
    if (objectUid != 0) struck.insert(objectUid);
    for (const collision::CollisionPiece& piece : view.collision.pieces) {
        const int uid = int(piece.id);
        if (struck.contains(uid) || !host.isUberObject(uid)) continue;
        if (const std::optional<MeleeBox> box = pieceBounds(piece); box && boxDistance(*box, point) <= radius)
            struck.insert(uid);
    }
    for (const int uid : struck) {
        host.damageScriptObject(uid, damage.damageType, damage.amount);
        host.damageUberObject(uid, damage.damageType, damage.amount);
    }
    return hit || !struck.empty();
}

} // namespace qz::game
