// The enemy out of control or off its feet: asleep, clinging to and
// crawling along a surface, dropping from it, down and rising, knocked
// over, and dead with its hand-over to a ragdoll or chunk pieces.
#include "game/ai/Angles.h"
#include "game/ai/Enemy.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game::ai {

namespace {

constexpr float kCrawlGiveUp = 8.0f;
constexpr int kMaxRagdolls = 5;  ///< others in ragdoll at most, for a new one to start
constexpr int kMaxBroken = 3;    ///< others in pieces at most, for a new one to break
const std::string kFloatClip = "death_float_loop";

} // namespace

void Enemy::sleepStep(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    step.stand();
    if (s.clip == t.sleepStartClip && clipDone()) {
        playClip(t.sleepLoopClip, true);
    } else if (s.clip == t.sleepLoopClip) {
        s.sleep -= step.dt;
        if (s.sleep <= 0.0f) playClip(t.sleepEndClip, false);
    } else if (s.clip == t.sleepEndClip && clipDone()) {
        setMode(kAlert);
    }
}

void Enemy::clingStep(EnemyStep& step) {
    step.noBody = true;
    if (step.sees) setMode(kCrawl);
}

void Enemy::crawlStep(EnemyStep& step) {
    step.noBody = true;
    const float distance = std::max(1.0f, glm::length(step.ground));
    if (!crawl(step.mesh, step.target, distance)) setMode(kDrop);
}

bool Enemy::crawl(const collision::CollisionMesh& mesh, const Target& target, float distance) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (s.modeTime > kCrawlGiveUp) return false;
    const glm::mat3 frame = tiltMatrix(s.tilt);
    const glm::vec3 n = frame * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 toTarget = target.position - s.pos;
    const glm::vec3 v = toTarget - n * glm::dot(toTarget, n);
    glm::vec3 dir;
    if (n.z < -0.5f) {
        if (glm::length(glm::vec2(toTarget)) < 2.0f * t.radius) return false;
        dir = v;
    } else {
        const glm::vec3 g = glm::vec3(0.0f, 0.0f, -1.0f) - n * -n.z;
        const float gl = glm::length(g);
        if (gl < 0.001f) return false;
        const collision::CollisionHit ground =
            mesh.raycastDefault(s.pos + n * (2.0f * t.radius), glm::vec3(0.0f, 0.0f, -1.0f), 3.0f * t.radius);
        if (ground.hit && ground.normal.z >= t.minGroundNormalZ) {
            s.tilt = glm::vec2(0.0f);
            s.vz = 0.0f;
            s.pos = ground.point;
            setMode(kChase);
            return true;
        }
        const glm::vec3 downhill = g / gl;
        const glm::vec3 across = v - downhill * glm::dot(v, downhill);
        const float al = glm::length(across);
        dir = downhill + (al > 1.0f ? 0.5f * across / al : glm::vec3(0.0f));
    }
    const float e = glm::length(dir);
    if (e < 0.001f) return true;
    const glm::vec3 d = dir / e;
    const glm::vec3 local = glm::transpose(frame) * d;
    s.yaw = std::atan2(local.y, local.x);
    const glm::vec3 from = s.pos + d * distance + n * t.radius;
    const collision::CollisionHit hit = mesh.raycastDefault(from, -n, 2.0f * t.radius);
    if (!hit.hit) return false;
    s.pos = hit.point;
    return true;
}

void Enemy::dropStep(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    step.ground = glm::vec2(0.0f);
    const bool landed = s.vz == 0.0f && s.modeTime > step.dt;
    if (!t.hasClip(t.landClip)) {
        if (landed) setMode(kChase);
    } else if (s.clip != t.landClip) {
        if (landed) {
            playClip(t.landClip, false);
            step.stand();
        }
    } else if (clipDone()) {
        setMode(kChase);
    }
}

void Enemy::downStep(EnemyStep& step) {
    step.stand();
    state.down -= step.dt;
    if (state.down <= 0.0f) setMode(type->hasClip(type->riseClip) ? kRise : kChase);
}

void Enemy::riseStep(EnemyStep& step) {
    step.stand();
    if (clipDone()) setMode(kChase);
}

void Enemy::knockedStep(EnemyStep&) {
    if (!clipDone()) return;
    const EnemyType& t = *type;
    const ClipPair* pair = state.clip == t.knockClips.knockClip       ? &t.knockClips
                           : state.clip == t.knockRearClips.knockClip ? &t.knockRearClips
                                                                      : nullptr;
    if (pair != nullptr && !pair->getUpClip.empty() && pair->getUpClip != state.clip) {
        playClip(pair->getUpClip, false);
        return;
    }
    state.unseenTime = 0.0f;
    setMode(kChase);
}

void Enemy::deadStep(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (step.swimmer) {
        if (clipDone() && t.hasClip(kFloatClip) && s.clip != kFloatClip) playClip(kFloatClip, true);
        return;
    }
    if (t.hasRagdoll) {
        if (s.modeTime < s.ragdollAt) return;
        if (t.hasPieces && piecesActive <= kMaxBroken) {
            s.ragdollPhase = 4;
            s.pieces.clear();
            s.pieceVel.clear();
        } else if (ragdollsActive <= kMaxRagdolls) {
            if (!bones.empty()) captureRagdollOffsets(bones.data());
            s.ragdoll.clear();
            for (const physics::RagdollBone& part : t.ragdoll.bones)
                s.ragdoll.push_back(part.startBone >= 0 && size_t(part.startBone) < bones.size()
                                        ? bones[size_t(part.startBone)]
                                        : glm::mat4(1.0f));
            s.ragdollPhase = 1;
        } else {
            s.ragdollAt = s.modeTime + t.ragdollRetryDelay;
        }
        return;
    }
    if (t.hasPieces) {
        if (s.modeTime >= s.ragdollAt) {
            if (piecesActive <= kMaxBroken) {
                s.ragdollPhase = 4;
                s.pieces.clear();
                s.pieceVel.clear();
                return;
            }
            s.ragdollAt = s.modeTime + t.ragdollRetryDelay;
        }
    }
    if (clipDone() && !t.settledDeathClips.contains(s.clip)) s.tip = std::min(kHalfPi, s.tip + kPi * step.dt);
}

} // namespace qz::game::ai
