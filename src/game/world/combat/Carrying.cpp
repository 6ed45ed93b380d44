// Carried (hosted) objects: picking up, the carrying controls, the put-down
// and throw moves with their release frames, letting go, and where the
// carried object is held.

#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "game/world/combat/MeleeGeometry.h"
#include "game/world/combat/MeleeStep.h"
#include "game/world/combat/ShotStep.h"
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

const HostedType* heldType(World& w) {
    const script::Object* o = w.portables().held() != 0 ? w.script.findObject(w.portables().held()) : nullptr;
    return o ? w.hostedType(o->name) : nullptr;
}

int frameOf(const HostedType* type, std::string_view role, int event) {
    return type ? type->eventFrame(role, event).value_or(0) : 0;
}

void letGoInPlace(World& w) { w.releaseHeld(false, glm::vec2(0.0f), 0.0f); }

/// Whether the piece the hit names is the held object's own.
bool onHeldPiece(const World& w, const collision::CollisionHit& hit) {
    return hit.piece >= 0 && std::size_t(hit.piece) < w.units().collision().pieces.size() &&
           int(w.units().collision().pieces[std::size_t(hit.piece)].id) == w.portables().held();
}

/// The carrying controls while an object is held (grounded or not).
void carryControls(World& w, Actions& a, const CarryPresses& fresh, const HostedType* type) {
    PlayerState& p = w.player.current;
    p.encumbered = type && type->encumbering;
    a.grenade = false;
    const bool inWater = p.waterIndex >= 0;
    if (!grounded(p.state)) {
        if (fresh.drop && inWater) letGoInPlace(w);
        return;
    }
    if (inWater) {
        if (fresh.drop) {
            a.drop = false;
            letGoInPlace(w);
        }
        return;
    }
    if (w.combat().health().health <= 0.0f || w.combat().state().slowMo > 0.0f || w.cameras().zoom() || p.grappleTarget != 0) return;
    MeleeState& m = w.combat().melee();
    if (fresh.grenade && !fresh.drop) {
        m.move = MeleeMove::throwHeld;
        m.target = w.portables().held();
        m.landed = false;
        if (const std::string* clip = type ? type->roleClip("hosted_throw") : nullptr)
            w.player.enterClipState(*clip, ps::kMelee);
    } else if (fresh.drop) {
        a.drop = false;
        const std::string* clip = type ? type->roleClip("hosted_putdown") : nullptr;
        if (clip) {
            m.move = MeleeMove::putDown;
            m.target = w.portables().held();
            m.landed = false;
            w.player.enterClipState(*clip, ps::kMelee);
        } else {
            letGoInPlace(w);
        }
    } else if (fresh.jump || fresh.fireOrAim) {
        const PlayerState& before = w.previousPlayer;
        const glm::vec2 v = (glm::vec2(p.position) - glm::vec2(before.position)) / kTick + facingOf(p) * kLetGoPush;
        w.releaseHeld(false, v, (p.position.z - before.position.z) / kTick);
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

void throwHeldObject(World& w, bool fromType) {
    const HostedType defaults;
    const HostedType* type = fromType ? heldType(w) : nullptr;
    const HostedType& t = type ? *type : defaults;
    const PlayerState& p = w.player.current;
    const glm::vec3 start = p.position + glm::vec3(0.0f, 0.0f, kReleaseHeight * w.player.tuning.bodyHeight);
    const Damageable* target = w.combat().state().target;
    const bool aimed = fromType && w.combat().state().locked && w.combat().isListed(target) && target->health() > 0.0f;
    glm::vec3 at = aimed ? target->aimPoint() : start + glm::vec3(facingOf(p) * t.throwAimDistance, 0.0f);
    glm::vec3 d = at - start;
    if (const float len = glm::length(d); fromType && len > 1.0f) {
        const collision::CollisionHit hit = w.units().collision().raycast(kCarryMask, start, d / len, len);
        if (hit.hit && !onHeldPiece(w, hit)) d = hit.point - start;
    }
    const float range = aimed ? t.targetThrowRange : t.throwRange;
    const float near = aimed ? t.targetThrowNearSpeed : t.throwNearSpeed;
    const float far = aimed ? t.targetThrowFarSpeed : t.throwFarSpeed;
    const glm::vec3 v = throwVelocity(d, glm::length(d) < range ? near : far, far);
    w.releaseHeld(true, glm::vec2(v), v.z);
}

void advanceCarryMove(World& w, float frame) {
    MeleeState& m = w.combat().melee();
    if (m.move == MeleeMove::pickUp) {
        script::Object* o = w.script.findObject(m.target);
        const HostedType* type = o ? w.hostedType(o->name) : nullptr;
        o = w.script.findObject(m.target);
        const int uid = m.target;
        if (!m.landed && frame >= float(o ? frameOf(type, "hosted_pickup", kAttachEvent) : 0)) {
            m.landed = true;
            if (o && w.portables().held() == 0 && !w.portables().insertions().contains(uid)) {
                w.portables().hold(uid);
                o->loose = false;
                w.portables().countChange();
            }
        }
        const std::optional<int> stow = type ? type->eventFrame("hosted_pickup", kStowEvent) : std::nullopt;
        if (stow && m.landed && w.portables().held() == uid && frame >= float(*stow)) w.stowObject(uid);
        return;
    }
    if (m.move == MeleeMove::putDown) {
        const HostedType* type = heldType(w);
        if (!m.landed && frame >= float(frameOf(type, "hosted_putdown", kPutDownEvent))) {
            m.landed = true;
            letGoInPlace(w);
        }
        return;
    }
    if (w.portables().held() == 0 || !w.script.findObject(w.portables().held())) return;
    if (!m.landed && frame >= float(frameOf(heldType(w), "hosted_throw", kThrowEvent))) {
        m.landed = true;
        throwHeldObject(w, true);
    }
}

void World::startHostedPickup(script::Object& object) {
    const int uid = object.uid;
    const glm::vec3 at = object.position + object.offset;
    const HostedType* type = hostedType(object.name);
    const std::string* clip = type ? type->roleClip("hosted_pickup") : nullptr;
    if (clip && playerCanAct() && player.findClip(*clip)) {
        const glm::vec2 d = glm::vec2(at) - glm::vec2(player.current.position);
        if (glm::length(d) > 1.0f) player.current.yaw = std::atan2(d.y, d.x);
        player.enterClipState(*clip, ps::kMelee);
        combat_.melee().move = MeleeMove::pickUp;
        combat_.melee().landed = false;
        combat_.melee().target = uid;
        return;
    }
    if (script::Object* o = script.findObject(uid)) {
        portables_.hold(uid);
        o->loose = false;
        portables_.countChange();
    }
}

void World::handleCarried(Actions& a) {
    MeleeState& m = combat_.melee();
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
    if (portables_.held() == 0 || !script.findObject(portables_.held())) {
        p.encumbered = false;
        if (grounded(p.state)) dodgeControls(*this, a, fresh);
        return;
    }
    carryControls(*this, a, fresh, heldType(*this));
}

void World::releaseHeld(bool thrown, glm::vec2 velocityXY, float velocityZ) {
    const int uid = portables_.held();
    const script::Object* found = uid != 0 ? script.findObject(uid) : nullptr;
    if (!found) {
        portables_.letGo();
        return;
    }
    float reach = 0.0f;
    if (const physics::ObjectPhysics* model = objectPhysics(std::string(found->name)))
        for (const glm::vec3& v : modelCollisionVertices(*model)) reach = std::max(reach, glm::length(glm::vec2(v)));
    glm::vec3 at = hostedHoldPosition(); // swept with the held object's radius
    portables_.letGo();
    const PlayerState& p = player.current;
    if (p.waterIndex < 0) {
        const glm::vec2 facing = facingOf(p);
        const float clear = reach + player.tuning.capsuleRadius + kReleaseClearance;
        const float ahead = glm::dot(glm::vec2(at) - glm::vec2(p.position), facing);
        if (clear > ahead) at += glm::vec3(facing * (clear - ahead), 0.0f);
    }
    script::Object* o = script.findObject(uid);
    if (!o) return;
    o->loose = true;
    o->offset = at - o->position;
    combat_.melee().launch[uid] = glm::vec3(velocityXY, velocityZ);
    combat_.melee().lastPos[uid] = at;
    if (thrown) combat_.melee().thrown[uid] = kThrowHurts;
    portables_.countChange();
}

glm::vec3 World::hostedHoldPoint() const {
    const PlayerState& p = player.current;
    const bool posed = p.clip.starts_with("portable_encumbered") || p.clip.starts_with("hosted:");
    if (posed && anims && pose_.playerBones().size() > kPosedBones && anims->skeleton.bones.size() > kPosedBones) {
        const glm::mat4 model = transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll);
        const glm::vec3 a(model * pose_.playerBones()[kHandA][3]);
        const glm::vec3 b(model * pose_.playerBones()[kHandB][3]);
        return (a + b) * 0.5f;
    }
    return p.position + glm::vec3(facingOf(p) * kHoldAhead, kHoldHeight);
}

glm::vec3 World::hostedHoldPosition() const {
    const glm::vec3 hold = hostedHoldPoint();
    const PlayerState& p = player.current;
    const script::Object* o = portables_.held() != 0 ? script.findObject(portables_.held()) : nullptr;
    const HostedType* type = o ? combat_.cachedHostedType(o->name) : nullptr;
    const float r = std::min(player.tuning.capsuleRadius - 5.0f, type ? type->holdRadius : HostedType{}.holdRadius);
    const glm::vec3 origin(p.position.x, p.position.y,
                           p.position.z + std::max(0.5f * player.tuning.bodyHeight, hold.z - p.position.z));
    const glm::vec3 motion = hold - origin;
    if (glm::length(motion) <= 1.0f) return hold;
    collision::CollisionHit hit = units_.collision().sweepCapsule(kCarryMask, origin, origin, r, motion);
    hit = units_.collision().sweepCapsulePieces(kCarryMask, origin, origin, r, motion, hit);
    if (hit.hit && !onHeldPiece(*this, hit)) return origin + std::clamp(hit.distance, 0.0f, 1.0f) * motion;
    return hold;
}

} // namespace qz::game
