// How an enemy's body moves after its mode step: the capsule along the
// ground (sliding, ledge guard, gravity and snap), the free sphere of
// flyers and swimmers, the push-back from the player and the knock drift.
#include "game/ai/Enemy.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game::ai {

namespace {

constexpr int kSweeps = 4;
constexpr float kFlatNormal = 0.0001f;

/// Slides the capsule a..b by `motion`, at most four sweeps, keeping one
/// unit off every surface it meets; `horizontal` takes the normals' XY
/// part only. The displacement.
glm::vec3 slide(const collision::CollisionMesh& mesh, glm::vec3 a, glm::vec3 b, float radius, glm::vec3 motion,
                bool horizontal) {
    glm::vec3 moved(0.0f);
    glm::vec3 rest = motion;
    for (int i = 0; i < kSweeps; ++i) {
        const collision::CollisionHit hit = mesh.sweepCapsuleDefault(a + moved, b + moved, radius, rest);
        glm::vec3 n = hit.normal;
        if (horizontal) n.z = 0.0f;
        const float length = glm::length(n);
        if (!hit.hit || length < kFlatNormal || (hit.distance <= 0.0f && glm::dot(rest, n) >= 0.0f))
            return moved + rest;
        n /= length;
        const float f = hit.distance;
        moved += f * rest + n;
        const glm::vec3 left = (1.0f - f) * rest;
        rest = left - n * std::min(0.0f, glm::dot(left, n));
    }
    return moved;
}

glm::vec3 down() { return glm::vec3(0.0f, 0.0f, -1.0f); }

} // namespace

void Enemy::moveOnGround(const collision::CollisionMesh& mesh, glm::vec2 motion, float dt) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    const float r = t.radius;
    const glm::vec3 a(s.pos.x, s.pos.y, s.pos.z + t.stepHeight + r);
    const glm::vec3 b(s.pos.x, s.pos.y, s.pos.z + std::max(t.stepHeight + r, t.height - r));
    const glm::vec3 moved = slide(mesh, a, b, r, glm::vec3(motion, 0.0f), true);
    glm::vec2 xy = glm::vec2(s.pos) + glm::vec2(moved);

    // Ledge guard: no walking off a drop deeper than stepHeight + maxDrop.
    const glm::vec2 travel = xy - glm::vec2(s.pos);
    if (glm::dot(travel, travel) > 1e-6f && s.vz == 0.0f) {
        const glm::vec2 ahead = xy + travel / glm::length(travel) * r;
        const glm::vec3 from(ahead, s.pos.z + t.stepHeight);
        if (!mesh.raycastDefault(from, down(), t.stepHeight + t.maxDrop).hit) xy = glm::vec2(s.pos);
    }

    // Gravity and ground.
    const float drop = dt * s.vz - 0.5f * t.gravity * dt * dt;
    const float fall = std::max(0.0f, -drop);
    collision::CollisionHit ground =
        mesh.raycastDefault(glm::vec3(xy, s.pos.z + t.stepHeight), down(), std::max(fall, t.snapDown) + t.stepHeight);
    if (s.vz == 0.0f && !ground.hit)
        ground = mesh.raycastDefault(glm::vec3(xy, s.pos.z + 0.5f * t.height), down(), 0.5f * t.height + t.snapDown);
    const float q = s.pos.z + drop;
    float z = s.pos.z;
    if (s.vz != 0.0f) {
        s.vz -= t.gravity * dt;
        if (ground.hit && q <= ground.point.z) {
            s.vz = 0.0f;
            z = ground.point.z;
        } else {
            z = q;
        }
    } else if (!ground.hit) {
        s.vz -= t.gravity * dt;
        z = q;
    } else if (t.snapDown >= s.pos.z - ground.point.z && ground.normal.z >= t.minGroundNormalZ) {
        z = ground.point.z;
    } else {
        s.vz -= t.gravity * dt;
        if (q <= ground.point.z) {
            s.vz = 0.0f;
            z = ground.point.z;
        } else {
            z = q;
        }
    }
    s.pos = glm::vec3(xy, z);
}

void Enemy::moveFree(const collision::CollisionMesh& mesh, std::span<const WaterBox> water, glm::vec2 motion,
                     float dz) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    const float r = t.radius;
    const glm::vec3 half(0.0f, 0.0f, 0.5f * t.height);
    glm::vec3 c = s.pos + half;
    c += slide(mesh, c, c, r, glm::vec3(motion, dz), false);
    if (isSwimmer()) {
        for (const WaterBox& box : water) {
            const glm::vec3 lo = glm::min(box.min, box.max), hi = glm::max(box.min, box.max);
            if (!(glm::all(glm::greaterThanEqual(c, lo)) && glm::all(glm::lessThanEqual(c, hi)))) continue;
            for (int i = 0; i < 3; ++i)
                c[i] = hi[i] - lo[i] < 2.0f * r ? 0.5f * (lo[i] + hi[i]) : std::clamp(c[i], lo[i] + r, hi[i] - r);
            break;
        }
    }
    s.pos = c - half;
}

void Enemy::moveBody(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (step.noBody) return;
    const bool dead = !(s.health > 0.0f) || s.mode == kDead;
    if (t.locomotion == 2 && !(dead && !step.swimmer)) {
        moveFree(step.mesh, step.water, glm::vec2(step.free), step.free.z);
        return;
    }
    glm::vec2 motion = step.ground;
    const Target& target = step.target;
    if (!dead && target.alive) {
        const glm::vec2 to = glm::vec2(target.position) - glm::vec2(s.pos);
        const float range = glm::length(to);
        if (range > 0.001f) {
            const glm::vec2 n = to / range;
            const float p = glm::dot(n, motion);
            const float reach = t.radius + target.radius;
            if (p > 0.0f && reach > range - p) motion -= n * std::min(p, p - (range - reach));
        }
    }
    if (startLinkJump()) return;
    motion += glm::vec2(s.knock) * step.dt;
    moveOnGround(step.mesh, motion, step.dt);
    if (s.vz == 0.0f && !dead) s.knock = glm::vec3(0.0f);
}

} // namespace qz::game::ai
