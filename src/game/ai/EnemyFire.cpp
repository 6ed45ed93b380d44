// Bursts of fire: the timing of a burst's shots, each shot's muzzle, miss
// roll, wall ray and the side-on cylinder test against the player.
#include "game/ai/Enemy.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game::ai {

namespace {

constexpr float kShotRange = 12000.0f;
constexpr float kMissChance = 0.35f;
constexpr float kFrameRate = 30.0f;


} // namespace

void Enemy::fireStep(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (s.fire < 0 || size_t(s.fire) >= t.fireRecords.size()) {
        setMode(kChase);
        return;
    }
    const FireRecord& record = t.fireRecords[size_t(s.fire)];
    turnToward(glm::vec2(s.lastSeen), step.dt);
    if (s.shotsLeft == record.burst && !step.sees) {
        setMode(kChase);
        return;
    }
    s.shotTimer -= step.dt;
    while (s.shotsLeft > 0) {
        if (s.shotTimer > 0.0f) return;
        if (s.shotsLeft == record.burst) playClip(record.fireClip, false);
        fireShot(step.mesh, step.target, step.damage, step.shots);
        s.shotsLeft -= 1;
        s.shotTimer += float(record.interval) / kFrameRate;
    }
    if (!clipDone()) return;
    if (s.fire < 4) s.fireCooldown[size_t(s.fire)] = record.cooldown;
    if (seekCover(step.mesh, step.target)) return;
    if (t.locomotion != 2 && seekFlank(step.target)) return;
    setMode(t.hasClip(record.reloadClip) ? kReload : kChase);
}

void Enemy::fireShot(const collision::CollisionMesh& mesh, const Target& target, const DamageCallback& damage,
                     std::vector<Shot>& shots) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    const FireRecord& record = t.fireRecords[size_t(s.fire)];
    glm::mat4 muzzle;
    if (t.muzzleBone >= 0 && size_t(t.muzzleBone) < bones.size()) {
        muzzle = enemyTransform(s.pos, s.yaw, 0.0f, s.tilt) * bones[size_t(t.muzzleBone)] * t.muzzleMatrix;
    } else {
        const glm::vec3 at = s.pos + glm::vec3(t.radius * std::cos(s.yaw), t.radius * std::sin(s.yaw), 0.8f * t.height);
        muzzle = enemyTransform(at, s.yaw, 0.0f, s.tilt) * t.weaponMount;
    }
    const glm::vec4 tip = muzzle * t.weaponMount[3];
    const glm::vec3 from(tip);

    glm::vec3 aim = (target.alive ? target.position : s.lastSeen) + glm::vec3(0.0f, 0.0f, 0.6f * target.height);
    if (drawUnit(s.rng) < kMissChance) {
        const glm::vec3 d = aim - from;
        glm::vec3 side(d.y, -d.x, 0.0f);
        const float length = glm::length(side);
        side = length < 0.001f ? glm::vec3(1.0f, 0.0f, 0.0f) : side / length;
        const float u1 = drawUnit(s.rng), u2 = drawUnit(s.rng), u3 = drawUnit(s.rng);
        float a = (u1 * 1.5f + 1.5f) * target.radius;
        if (u3 >= 0.5f) a = -a;
        aim += side * a;
        aim.z += (u2 - 0.5f) * target.radius;
    }
    const glm::vec3 dir = glm::normalize(aim - from);
    const collision::CollisionHit wall = mesh.raycastDefault(from, dir, kShotRange);
    float reach = wall.hit ? wall.distance : kShotRange;

    bool hit = false;
    const float q = dir.x * dir.x + dir.y * dir.y;
    if (target.alive && q >= 1e-8f) {
        const glm::vec2 w = glm::vec2(from) - glm::vec2(target.position);
        const float b = glm::dot(glm::vec2(dir), w);
        const float disc = b * b - (glm::dot(w, w) - target.radius * target.radius) * q;
        if (disc >= 0.0f) {
            const float at = (-b - std::sqrt(disc)) / q;
            const float z = from.z + dir.z * at;
            if (at >= 0.0f && z >= target.position.z && z <= target.position.z + target.height && at < reach) {
                hit = true;
                if (damage) damage(record.damage, from, record.damageKind == 2 ? 2 : 1);
                reach = at;
            }
        }
    }
    shots.push_back({uid, muzzle, from, from + dir * reach, hit});
}

} // namespace qz::game::ai
