// The grenade step: the flashlight, the throw, the grenades' flight against
// the level and the targets, their explosions; and the knock-down.

#include "game/anim/AnimLibrary.h"
#include "game/combat/RayCapsule.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "game/world/combat/ShotStep.h"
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

GrenadeTuning tuningOf(const World& w) { return w.anims ? w.anims->grenade : GrenadeTuning{}; }

bool alive(const World& w) { return w.combat().health().health > 0.0f; }

bool throwingState(int s) {
    return (s >= ps::kIdle && s <= ps::kTurn) || s == ps::kLand || s == ps::kCrouch;
}

void toggleLight(World& w, const Actions& a, float dt) {
    w.flashlight().tick(a.light, alive(w), dt);
}

glm::vec3 throwAim(const World& w) {
    if (w.combat().state().target && w.combat().isListed(w.combat().state().target)) return w.combat().state().target->aimPoint();
    const glm::vec3 eye = w.cameras().camera().position;
    const glm::vec3 view = w.cameras().camera().target - eye;
    const glm::vec3 dir = glm::length(view) > 0.0f ? glm::normalize(view) : glm::vec3(0.0f);
    const collision::CollisionHit hit = w.units().collision().raycastDefault(eye, dir, kAimReach);
    return eye + dir * (hit.hit ? hit.distance : kAimReach);
}

/// Step 3: a new throw on a fresh press; false when the step goes on to the
/// flight (no throw runs).
bool startThrow(World& w, const Actions& a) {
    const GrenadeTuning g = tuningOf(w);
    const bool pressed = a.grenade && !w.combat().grenadeHeld();
    if (!(pressed && w.combat().throwCooldown() <= 0.0f && w.combat().grenades() > 0 && w.combat().throwTime() < 0.0f && alive(w))) {
        w.combat().grenadeHeld() = a.grenade;
        return w.combat().throwTime() >= 0.0f;
    }
    PlayerState& p = w.player.current;
    w.combat().grenadeHeld() = true;
    if (!throwingState(p.state)) return false;
    const glm::vec3 aim = throwAim(w);
    const glm::vec2 d = glm::vec2(aim) - glm::vec2(p.position);
    const float u = glm::length(d);
    const float v = std::min(std::max(u, g.minThrowDistance), g.maxThrowDistance);
    const float yaw = w.cameras().camera().yaw;
    const glm::vec2 dir = u > 1.0f ? d / u : glm::vec2(std::cos(yaw), std::sin(yaw));
    const glm::vec2 xy = glm::vec2(p.position) + dir * v;
    w.combat().throwTarget() = glm::vec3(xy, v == u ? aim.z : p.position.z);
    p.yaw = std::atan2(dir.y, dir.x);
    w.combat().throwTime() = 0.0f;
    w.combat().throwCooldown() = g.throwTime;
    return true;
}

glm::vec3 releasePoint(const World& w) {
    const PlayerState& p = w.player.current;
    if (w.pose().playerBones().size() > std::size_t(kHandBone)) {
        const glm::mat4 m = transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll);
        return glm::vec3(m * w.pose().playerBones()[std::size_t(kHandBone)][3]);
    }
    return p.position + glm::vec3(0.0f, 0.0f, 400.0f);
}

void advanceThrow(World& w, float dt) {
    const GrenadeTuning g = tuningOf(w);
    float length = 0.5f;
    if (w.anims)
        if (const anim::Clip* clip = w.anims->findClip(kThrowClip))
            length = float(clip->frameCount) * float(clip->frameTicks) / 3000.0f;
    const float release = kReleaseShare * length;
    const float t0 = w.combat().throwTime();
    const float t1 = t0 + dt;
    w.combat().throwTime() = t1;
    if (t0 < release && release <= t1 && w.combat().grenades() > 0) {
        const glm::vec3 from = releasePoint(w);
        const float T = grenadeFlightTime(g.launchSpeed, g.gravity, from.z, w.combat().throwTarget().z);
        Grenade grenade;
        grenade.position = from;
        grenade.velocity = glm::vec3((w.combat().throwTarget().x - from.x) / T, (w.combat().throwTarget().y - from.y) / T, g.launchSpeed);
        w.combat().grenadeList().push_back(grenade);
        w.combat().grenades() -= 1;
    }
    if (t1 >= length) w.combat().throwTime() = -1.0f;
}

void fly(World& w, Grenade& n, float dt) {
    const GrenadeTuning g = tuningOf(w);
    n.age += dt;
    if (n.landed) {
        if (n.attached) {
            if (w.combat().isListed(n.attached))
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
    if (len > 0.0001f && !w.combat().damageables().empty()) {
        for (Damageable* t : w.combat().damageables()) {
            if (!t || !(t->health() > 0.0f)) continue;
            const std::optional<float> h = rayCapsuleHit(n.position, m / len, len, t->position(), t->radius(), t->height());
            if (h && *h / len < best) {
                best = *h / len;
                struck = t;
            }
        }
    }
    collision::CollisionHit level = w.units().collision().sweepCapsule(kGrenadeMask, n.position, n.position,
                                                                       kGrenadeRadius, m);
    level = w.units().collision().sweepCapsulePieces(kGrenadeMask, n.position, n.position, kGrenadeRadius, m, level);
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

void explode(World& w, glm::vec3 at) {
    const GrenadeTuning g = tuningOf(w);
    w.combat().blastPoints().push_back(at);
    w.combat().grenadeExplosions().push_back({at});
    const std::vector<Damageable*> targets = w.combat().damageables();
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
    const glm::vec3 c = w.player.current.position + glm::vec3(0.0f, 0.0f, w.cameras().eyeHeight());
    const float dist = glm::distance(c, at);
    if (dist < g.blastRadius) {
        const float f = std::min(dist / g.blastRadius, 1.0f);
        w.damagePlayer(kHeavyHitKind, (1.0f - f) * g.centreDamage + f * g.edgeDamage, at.x, at.y);
        if (dist > 0.001f) {
            const float strength = (1.0f - f) * g.centrePush + f * g.edgePush;
            w.knockPlayer((c.x - at.x) / dist * strength, (c.y - at.y) / dist * strength);
        }
    }
    w.bodies().scene().applyBlastImpulses(at, g.blastRadius, g.centrePush, g.edgePush);
}

} // namespace

float grenadeFlightTime(float launchSpeed, float gravity, float fromZ, float toZ) {
    const float q = launchSpeed * launchSpeed - 2.0f * gravity * (toZ - fromZ);
    return q > 0.0f ? (std::sqrt(q) + launchSpeed) / gravity : launchSpeed / gravity;
}

void World::tickGrenades(const Actions& actions, float dt) {
    World& w = *this;
    toggleLight(w, actions, dt);
    w.combat().blastPoints().clear();
    w.combat().grenadeExplosions().clear();
    w.combat().throwCooldown() = std::max(0.0f, w.combat().throwCooldown() - dt);
    if (startThrow(w, actions)) advanceThrow(w, dt);
    for (Grenade& n : w.combat().grenadeList()) fly(w, n, dt);
    for (std::size_t i = 0; i < w.combat().grenadeList().size();) {
        if (!(w.combat().grenadeList()[i].landed && w.combat().grenadeList()[i].fuse <= 0.0f)) {
            ++i;
            continue;
        }
        const glm::vec3 at = w.combat().grenadeList()[i].position;
        w.combat().grenadeList().erase(w.combat().grenadeList().begin() + std::ptrdiff_t(i));
        explode(w, at);
    }
}

void World::knockPlayer(float pushX, float pushY) {
    World& w = *this;
    PlayerState& p = w.player.current;
    const int s = p.state;
    const bool standing = throwingState(s) || s == ps::kHit || s == ps::kMelee;
    if (!alive(w) || p.waterIndex >= 0 || !standing) return;
    const float dot = pushX * std::cos(p.yaw) + pushY * std::sin(p.yaw);
    const char* clip = dot <= 0.0f ? "hitReact_thrownBack" : "Hit_ThrownFront";
    if (!w.anims || !w.anims->findClip(clip)) return;
    if (w.portables().held() != 0) w.releaseHeld(false, glm::vec2(0.0f), 0.0f);
    MeleeState& m = w.combat().melee();
    m.move = MeleeMove::knockDown;
    m.vel = glm::vec3(pushX, pushY, 0.0f);
    m.phase = 0;
    m.landed = false;
    m.target = dot <= 0.0f ? 1 : 0;
    p.state = ps::kKnocked;
    p.velocity = glm::vec3(0.0f);
    p.attachMarkup = -1;
    p.clip.clear();
    w.player.playClip(clip, false, false, 1.0f);
    p.velocity = glm::vec3(pushX, pushY, 0.0f);
}

} // namespace qz::game
