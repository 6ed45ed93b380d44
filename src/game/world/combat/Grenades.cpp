// The grenade step: the throw, the grenades' flight against the level and
// the targets, their explosions; and the knock-down.

#include "game/anim/AnimLibrary.h"
#include "game/combat/RayCapsule.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/ShotStep.h"
#include "game/world/player/Player.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr float kGrenadeRadius = 15.0f;
constexpr uint8_t kGrenadeMask = 0x77;
constexpr float kOpenAirLife = 3.0f;
constexpr float kReleaseShare = 0.45f;
constexpr int kHandBone = 80;
constexpr float kAimReach = 20000.0f;
constexpr int kGrenadeDamageType = 10;
constexpr int kHeavyHitKind = 2;
constexpr const char* kThrowClip = "g_grenade_thrower:combat_grenade_Throw1";

GrenadeTuning tuningOf(const CombatView& view) { return view.anims ? view.anims->grenade : GrenadeTuning{}; }

bool throwingState(int s) {
    return (s >= ps::kIdle && s <= ps::kTurn) || s == ps::kLand || s == ps::kCrouch;
}

glm::vec3 throwAim(const Combat& combat, const CombatView& view) {
    if (combat.state().target && combat.isListed(combat.state().target)) return combat.state().target->aimPoint();
    const glm::vec3 eye = view.camera.position;
    const glm::vec3 look = view.camera.target - eye;
    const glm::vec3 dir = glm::length(look) > 0.0f ? glm::normalize(look) : glm::vec3(0.0f);
    const collision::CollisionHit hit = view.collision.raycastDefault(eye, dir, kAimReach);
    return eye + dir * (hit.hit ? hit.distance : kAimReach);
}

/// Step 3: a new throw on a fresh press; false when the step goes on to the
/// flight (no throw runs).
bool startThrow(Combat& combat, const CombatView& view, PlayerState& p, const Actions& a) {
    const GrenadeTuning g = tuningOf(view);
    const bool pressed = a.grenade && !combat.grenadeHeld();
    const bool alive = combat.health().health > 0.0f;
    if (!(pressed && combat.throwCooldown() <= 0.0f && combat.grenades() > 0 && combat.throwTime() < 0.0f && alive)) {
        combat.grenadeHeld() = a.grenade;
        return combat.throwTime() >= 0.0f;
    }
    combat.grenadeHeld() = true;
    if (!throwingState(p.state)) return false;
    const glm::vec3 aim = throwAim(combat, view);
    const glm::vec2 d = glm::vec2(aim) - glm::vec2(p.position);
    const float u = glm::length(d);
    const float v = std::min(std::max(u, g.minThrowDistance), g.maxThrowDistance);
    const float yaw = view.camera.yaw;
    const glm::vec2 dir = u > 1.0f ? d / u : glm::vec2(std::cos(yaw), std::sin(yaw));
    const glm::vec2 xy = glm::vec2(p.position) + dir * v;
    combat.throwTarget() = glm::vec3(xy, v == u ? aim.z : p.position.z);
    p.yaw = std::atan2(dir.y, dir.x);
    combat.throwTime() = 0.0f;
    combat.throwCooldown() = g.throwTime;
    return true;
}

glm::vec3 releasePoint(const CombatView& view) {
    const PlayerState& p = view.player;
    if (view.bones.size() > std::size_t(kHandBone)) {
        const glm::mat4 m = transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll);
        return glm::vec3(m * view.bones[std::size_t(kHandBone)][3]);
    }
    return p.position + glm::vec3(0.0f, 0.0f, 400.0f);
}

void advanceThrow(Combat& combat, const CombatView& view, float dt) {
    const GrenadeTuning g = tuningOf(view);
    float length = 0.5f;
    if (view.anims)
        if (const anim::Clip* clip = view.anims->findClip(kThrowClip))
            length = float(clip->frameCount) * float(clip->frameTicks) / 3000.0f;
    const float release = kReleaseShare * length;
    const float t0 = combat.throwTime();
    const float t1 = t0 + dt;
    combat.throwTime() = t1;
    if (t0 < release && release <= t1 && combat.grenades() > 0) {
        const glm::vec3 from = releasePoint(view);
        const glm::vec3 to = combat.throwTarget();
        const float T = grenadeFlightTime(g.launchSpeed, g.gravity, from.z, to.z);
        Grenade grenade;
        grenade.position = from;
        grenade.velocity = glm::vec3((to.x - from.x) / T, (to.y - from.y) / T, g.launchSpeed);
        combat.grenadeList().push_back(grenade);
        combat.grenades() -= 1;
    }
    if (t1 >= length) combat.throwTime() = -1.0f;
}

void fly(const Combat& combat, const CombatView& view, Grenade& n, float dt) {
    const GrenadeTuning g = tuningOf(view);
    n.age += dt;
    if (n.landed) {
        if (n.attached) {
            if (combat.isListed(n.attached))
                n.position = n.attached->position() + n.offset;
            else
                n.attached = nullptr;
        }
        n.fuse -= dt;
        return;
    }
    n.velocity.z -= g.gravity * dt;
    const glm::vec3 m = n.velocity * dt;
    const float len = glm::length(m);
    float best = 1.0f;
    Damageable* struck = nullptr;
    if (len > 0.0001f && !combat.damageables().empty()) {
        for (Damageable* t : combat.damageables()) {
            if (!t || !(t->health() > 0.0f)) continue;
            const std::optional<float> h = rayCapsuleHit(n.position, m / len, len, t->position(), t->radius(), t->height());
            if (h && *h / len < best) {
                best = *h / len;
                struck = t;
            }
        }
    }
    collision::CollisionHit level = view.collision.sweepCapsule(kGrenadeMask, n.position, n.position, kGrenadeRadius, m);
    level = view.collision.sweepCapsulePieces(kGrenadeMask, n.position, n.position, kGrenadeRadius, m, level);
    if (level.hit && level.distance <= best) {
        n.landed = true;
        n.position += m * level.distance;
        n.fuse = g.fuse;
    } else if (struck) {
        n.landed = true;
        n.position += m * best;
        n.fuse = g.fuse;
        n.attached = struck;
        n.offset = n.position - struck->position();
    } else {
        n.position += m;
        if (n.age >= kOpenAirLife) {
            n.landed = true;
            n.fuse = 0.0f;
        }
    }
}

void explode(Combat& combat, glm::vec3 at, const CombatView& view, CombatHost& host, Player& player) {
    const GrenadeTuning g = tuningOf(view);
    combat.blastPoints().push_back(at);
    combat.grenadeExplosions().push_back({at});
    const std::vector<Damageable*> targets = combat.damageables();
    for (Damageable* t : targets) {
        if (!t || !(t->health() > 0.0f)) continue;
        const glm::vec3 c = t->aimPoint();
        const float dist = glm::distance(c, at);
        if (!(dist < g.blastRadius)) continue;
        const float f = std::min(dist / g.blastRadius, 1.0f);
        DamageEvent event;
        event.amount = (1.0f - f) * g.centreDamage + f * g.edgeDamage;
        event.point = c;
        event.direction = dist > 0.001f ? (c - at) / dist : glm::vec3(0.0f, 0.0f, 1.0f);
        event.damageType = kGrenadeDamageType;
        t->applyDamage(event);
    }
    const glm::vec3 c = player.current.position + glm::vec3(0.0f, 0.0f, view.eyeHeight);
    const float dist = glm::distance(c, at);
    if (dist < g.blastRadius) {
        const float f = std::min(dist / g.blastRadius, 1.0f);
        host.damagePlayer(kHeavyHitKind, (1.0f - f) * g.centreDamage + f * g.edgeDamage, at.x, at.y);
        if (dist > 0.001f) {
            const float strength = (1.0f - f) * g.centrePush + f * g.edgePush;
            combat.knockPlayer((c.x - at.x) / dist * strength, (c.y - at.y) / dist * strength, view, host, player);
        }
    }
    host.blastBodies(at, g.blastRadius, g.centrePush, g.edgePush);
}

} // namespace

float grenadeFlightTime(float launchSpeed, float gravity, float fromZ, float toZ) {
    const float q = launchSpeed * launchSpeed - 2.0f * gravity * (toZ - fromZ);
    return q > 0.0f ? (std::sqrt(q) + launchSpeed) / gravity : launchSpeed / gravity;
}

void Combat::tickGrenades(const Actions& actions, float dt, const CombatView& view, CombatHost& host,
                          Player& player) {
    blastPoints_.clear();
    grenadeExplosions_.clear();
    throwCooldown_ = std::max(0.0f, throwCooldown_ - dt);
    if (startThrow(*this, view, player.current, actions)) advanceThrow(*this, view, dt);
    for (Grenade& n : grenadeList_) fly(*this, view, n, dt);
    for (std::size_t i = 0; i < grenadeList_.size();) {
        if (!(grenadeList_[i].landed && grenadeList_[i].fuse <= 0.0f)) {
            ++i;
            continue;
        }
        const glm::vec3 at = grenadeList_[i].position;
        grenadeList_.erase(grenadeList_.begin() + std::ptrdiff_t(i));
        explode(*this, at, view, host, player);
    }
}

void Combat::knockPlayer(float pushX, float pushY, const CombatView& view, CombatHost& host, Player& player) {
    PlayerState& p = player.current;
    const int s = p.state;
    const bool standing = throwingState(s) || s == ps::kHit || s == ps::kMelee;
    if (!(health_.health > 0.0f) || p.waterIndex >= 0 || !standing) return;
    const float dot = pushX * std::cos(p.yaw) + pushY * std::sin(p.yaw);
    const char* clip = dot <= 0.0f ? "hitReact_thrownBack" : "Hit_ThrownFront";
    if (!view.anims || !view.anims->findClip(clip)) return;
    if (host.heldObject() != 0) releaseHeld(false, glm::vec2(0.0f), 0.0f, view, host);
    MeleeState& m = melee_;
    m.move = MeleeMove::knockDown;
    m.vel = glm::vec3(pushX, pushY, 0.0f);
    m.phase = 0;
    m.landed = false;
    m.target = dot <= 0.0f ? 1 : 0;
    p.state = ps::kKnocked;
    p.velocity = glm::vec3(0.0f);
    p.attachMarkup = -1;
    p.clip.clear();
    player.playClip(clip, false, false, 1.0f);
    p.velocity = glm::vec3(pushX, pushY, 0.0f);
}

} // namespace qz::game
