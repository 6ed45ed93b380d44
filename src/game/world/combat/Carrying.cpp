// Carried (hosted) objects: picking up, the carrying controls, the put-down
// and throw moves with their release frames, letting go, and where the
// carried object is held.

#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/MeleeGeometry.h"
#include "game/world/combat/MeleeStep.h"
#include "game/world/combat/ShotStep.h"
#include "game/world/player/Player.h"
#include "script/Object.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr uint8_t kCarryMask = 76;
constexpr int kAttachEvent = 78;
constexpr int kStowEvent = 82;
constexpr int kPutDownEvent = 79;
constexpr int kThrowEvent = 83;
constexpr float kReleaseHeight = 0.7f; ///< of the player's height
constexpr float kThrowHurts = 1.5f;    ///< seconds a thrown object hurts
constexpr float kLetGoPush = 300.0f;   ///< units per second ahead
constexpr float kReleaseClearance = 10.0f;
constexpr float kHoldAhead = 60.0f;
constexpr float kHoldHeight = 80.0f;
constexpr std::size_t kPosedBones = 80;
constexpr std::size_t kHandA = 55;
constexpr std::size_t kHandB = 80;
constexpr float kTick = 1.0f / 60.0f;

bool grounded(int state) { return (state >= ps::kIdle && state <= ps::kTurn) || state == ps::kLand; }

glm::vec2 facingOf(const PlayerState& p) { return {std::cos(p.yaw), std::sin(p.yaw)}; }

const HostedType* heldType(const MeleeStep& s) {
    const int held = s.host.heldObject();
    const script::Object* o = held != 0 ? s.view.script.findObject(held) : nullptr;
    return o ? s.combat.hostedType(o->name, s.view, s.host) : nullptr;
}

int frameOf(const HostedType* type, std::string_view role, int event) {
    return type ? type->eventFrame(role, event).value_or(0) : 0;
}

void letGoInPlace(const MeleeStep& s) { s.combat.releaseHeld(false, glm::vec2(0.0f), 0.0f, s.view, s.host); }

/// Whether the piece the hit names is the held object's own.
bool onHeldPiece(const CombatView& view, const CombatHost& host, const collision::CollisionHit& hit) {
    return hit.piece >= 0 && std::size_t(hit.piece) < view.collision.pieces.size() &&
           int(view.collision.pieces[std::size_t(hit.piece)].id) == host.heldObject();
}

/// The carrying controls while an object is held (grounded or not).
void carryControls(const MeleeStep& s, Actions& a, const CarryPresses& fresh, const HostedType* type) {
    PlayerState& p = s.player.current;
    p.encumbered = type && type->encumbering;
    a.grenade = false;
    const bool inWater = p.waterIndex >= 0;
    if (!grounded(p.state)) {
        if (fresh.drop && inWater) letGoInPlace(s);
        return;
    }
    if (inWater) {
        if (fresh.drop) {
            a.drop = false;
            letGoInPlace(s);
        }
        return;
    }
    if (s.combat.health().health <= 0.0f || s.combat.state().slowMo > 0.0f || s.host.cameraZoomed() || p.grappleTarget != 0) return;
    MeleeState& m = s.combat.melee();
    if (fresh.grenade && !fresh.drop) {
        m.move = MeleeMove::throwHeld;
        m.target = s.host.heldObject();
        m.landed = false;
        if (const std::string* clip = type ? type->roleClip("hosted_throw") : nullptr)
            s.player.enterClipState(*clip, ps::kMelee);
    } else if (fresh.drop) {
        a.drop = false;
        const std::string* clip = type ? type->roleClip("hosted_putdown") : nullptr;
        if (clip) {
            m.move = MeleeMove::putDown;
            m.target = s.host.heldObject();
            m.landed = false;
            s.player.enterClipState(*clip, ps::kMelee);
        } else {
            letGoInPlace(s);
        }
    } else if (fresh.jump || fresh.fireOrAim) {
        const PlayerState& before = s.view.previousPlayer;
        const glm::vec2 v = (glm::vec2(p.position) - glm::vec2(before.position)) / kTick + facingOf(p) * kLetGoPush;
        s.combat.releaseHeld(false, v, (p.position.z - before.position.z) / kTick, s.view, s.host);
        p.encumbered = false;
    } else {
        a.drop = false;
    }
    if (type && type->encumbering) a.sprint = false;
}

} // namespace

glm::vec3 throwVelocity(glm::vec3 d, float speed, float cap) {
    const float h = glm::length(glm::vec2(d));
    if (h < 1.0f || speed <= 0.0f) return {0.0f, 0.0f, 30.0f * cap};
    const float t = h / speed;
    float vz = d.z / t + 1.5f * t;
    if (std::fabs(vz) > cap) vz = speed;
    return {d.x / t * 30.0f, d.y / t * 30.0f, vz * 30.0f};
}

void throwHeldObject(const MeleeStep& s, bool fromType) {
    const HostedType defaults;
    const HostedType* type = fromType ? heldType(s) : nullptr;
    const HostedType& t = type ? *type : defaults;
    const PlayerState& p = s.player.current;
    const glm::vec3 start = p.position + glm::vec3(0.0f, 0.0f, kReleaseHeight * s.player.tuning.bodyHeight);
    const Damageable* target = s.combat.state().target;
    const bool aimed = fromType && s.combat.state().locked && s.combat.isListed(target) && target->health() > 0.0f;
    glm::vec3 at = aimed ? target->aimPoint() : start + glm::vec3(facingOf(p) * t.throwAimDistance, 0.0f);
    glm::vec3 d = at - start;
    if (const float len = glm::length(d); fromType && len > 1.0f) {
        const collision::CollisionHit hit = s.view.collision.raycast(kCarryMask, start, d / len, len);
        if (hit.hit && !onHeldPiece(s.view, s.host, hit)) d = hit.point - start;
    }
    const float range = aimed ? t.targetThrowRange : t.throwRange;
    const float near = aimed ? t.targetThrowNearSpeed : t.throwNearSpeed;
    const float far = aimed ? t.targetThrowFarSpeed : t.throwFarSpeed;
    const glm::vec3 v = throwVelocity(d, glm::length(d) < range ? near : far, far);
    s.combat.releaseHeld(true, glm::vec2(v), v.z, s.view, s.host);
}

void advanceCarryMove(const MeleeStep& s, float frame) {
    MeleeState& m = s.combat.melee();
    if (m.move == MeleeMove::pickUp) {
        const script::Object* o = s.view.script.findObject(m.target);
        const HostedType* type = o ? s.combat.hostedType(o->name, s.view, s.host) : nullptr;
        o = s.view.script.findObject(m.target);
        const int uid = m.target;
        if (!m.landed && frame >= float(o ? frameOf(type, "hosted_pickup", kAttachEvent) : 0)) {
            m.landed = true;
            if (o && s.host.heldObject() == 0 && !s.host.isInserted(uid)) s.host.holdObject(uid);
        }
        const std::optional<int> stow = type ? type->eventFrame("hosted_pickup", kStowEvent) : std::nullopt;
        if (stow && m.landed && s.host.heldObject() == uid && frame >= float(*stow)) s.host.stowObject(uid);
        return;
    }
    if (m.move == MeleeMove::putDown) {
        const HostedType* type = heldType(s);
        if (!m.landed && frame >= float(frameOf(type, "hosted_putdown", kPutDownEvent))) {
            m.landed = true;
            letGoInPlace(s);
        }
        return;
    }
    if (s.host.heldObject() == 0 || !s.view.script.findObject(s.host.heldObject())) return;
    if (!m.landed && frame >= float(frameOf(heldType(s), "hosted_throw", kThrowEvent))) {
        m.landed = true;
        throwHeldObject(s, true);
    }
}

void Combat::startHostedPickup(const script::Object& object, const CombatView& view, CombatHost& host,
                               Player& player) {
    const int uid = object.uid;
    const glm::vec3 at = object.position + object.offset;
    const HostedType* type = hostedType(object.name, view, host);
    const std::string* clip = type ? type->roleClip("hosted_pickup") : nullptr;
    if (clip && playerCanAct(view, host) && player.findClip(*clip)) {
        const glm::vec2 d = glm::vec2(at) - glm::vec2(player.current.position);
        if (glm::length(d) > 1.0f) player.current.yaw = std::atan2(d.y, d.x);
        player.enterClipState(*clip, ps::kMelee);
        melee_.move = MeleeMove::pickUp;
        melee_.landed = false;
        melee_.target = uid;
        return;
    }
    host.holdObject(uid);
}

void Combat::handleCarried(Actions& a, const CombatView& view, CombatHost& host, Player& player) {
    MeleeState& m = melee_;
    if (m.swallow) {
        if (a.interact) a.interact = false;
        else m.swallow = false;
    }
    const CarryPresses fresh{a.drop && !m.held[0], a.grenade && !m.held[1], a.jump && !m.held[2],
                             (a.fire || a.aim) && !m.held[3]};
    m.held = {a.drop, a.grenade, a.jump, a.fire || a.aim};
    PlayerState& p = player.current;
    if (p.state == ps::kMelee || p.state == ps::kKnocked) {
        if (p.state == ps::kKnocked && m.phase == 1 && fresh.jump) m.landed = true;
        Actions kept;
        kept.lookX = a.lookX;
        kept.lookY = a.lookY;
        a = kept;
        return;
    }
    const MeleeStep step{*this, view, host, player};
    if (host.heldObject() == 0 || !view.script.findObject(host.heldObject())) {
        p.encumbered = false;
        if (grounded(p.state)) dodgeControls(step, a, fresh);
        return;
    }
    carryControls(step, a, fresh, heldType(step));
}

void Combat::releaseHeld(bool thrown, glm::vec2 velocityXY, float velocityZ, const CombatView& view,
                         CombatHost& host) {
    const int uid = host.heldObject();
    const script::Object* found = uid != 0 ? view.script.findObject(uid) : nullptr;
    if (!found) {
        host.letGoObject();
        return;
    }
    float reach = 0.0f;
    if (const physics::ObjectPhysics* model = host.objectModels().objectPhysics(std::string(found->name)))
        for (const glm::vec3& v : modelCollisionVertices(*model)) reach = std::max(reach, glm::length(glm::vec2(v)));
    glm::vec3 at = hostedHoldPosition(view, host); // swept with the held object's radius
    host.letGoObject();
    const PlayerState& p = view.player;
    if (p.waterIndex < 0) {
        const glm::vec2 facing = facingOf(p);
        const float clear = reach + view.tuning.capsuleRadius + kReleaseClearance;
        const float ahead = glm::dot(glm::vec2(at) - glm::vec2(p.position), facing);
        if (clear > ahead) at += glm::vec3(facing * (clear - ahead), 0.0f);
    }
    if (!host.releaseObject(uid, at)) return;
    melee_.launch[uid] = glm::vec3(velocityXY, velocityZ);
    melee_.lastPos[uid] = at;
    if (thrown) melee_.thrown[uid] = kThrowHurts;
}

glm::vec3 Combat::hostedHoldPoint(const CombatView& view) const {
    const PlayerState& p = view.player;
    const bool posed = p.clip.starts_with("portable_encumbered") || p.clip.starts_with("hosted:");
    if (posed && view.anims && view.bones.size() > kPosedBones && view.anims->skeleton.bones.size() > kPosedBones) {
        const glm::mat4 model = transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll);
        const glm::vec3 a(model * view.bones[kHandA][3]);
        const glm::vec3 b(model * view.bones[kHandB][3]);
        return (a + b) * 0.5f;
    }
    return p.position + glm::vec3(facingOf(p) * kHoldAhead, kHoldHeight);
}

glm::vec3 Combat::hostedHoldPosition(const CombatView& view, const CombatHost& host) const {
    const glm::vec3 hold = hostedHoldPoint(view);
    const PlayerState& p = view.player;
    const script::Object* o = host.heldObject() != 0 ? view.script.findObject(host.heldObject()) : nullptr;
    const HostedType* type = o ? cachedHostedType(o->name) : nullptr;
    const float r = std::min(view.tuning.capsuleRadius - 5.0f, type ? type->holdRadius : HostedType{}.holdRadius);
    const glm::vec3 origin(p.position.x, p.position.y,
                           p.position.z + std::max(0.5f * view.tuning.bodyHeight, hold.z - p.position.z));
    const glm::vec3 motion = hold - origin;
    if (glm::length(motion) <= 1.0f) return hold;
    collision::CollisionHit hit = view.collision.sweepCapsule(kCarryMask, origin, origin, r, motion);
    hit = view.collision.sweepCapsulePieces(kCarryMask, origin, origin, r, motion, hit);
    if (hit.hit && !onHeldPiece(view, host, hit)) return origin + std::clamp(hit.distance, 0.0f, 1.0f) * motion;
    return hold;
}

} // namespace qz::game
