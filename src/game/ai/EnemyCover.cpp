// After a burst: cover near the enemy that hides it from the player, else
// a flank point scored by distances, direction and exposure; the cover and
// flank modes that go there.
#include "game/ai/Angles.h"
#include "game/ai/Enemy.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game::ai {

namespace {

constexpr float kCoverReach = 1500.0f;
constexpr float kCoverHeight = 320.0f;
constexpr float kCrouchEye = 150.0f;
constexpr float kCrouchTime = 2.5f;
constexpr float kCoverGiveUp = 4.0f;
constexpr float kCoverRest = 6.0f;
constexpr float kFlankRest = 20.000002f;
constexpr float kFlankGiveUp = 8.0f;
constexpr float kCoverDepth = 632.1f;
constexpr float kRecentSpan = 640.0f;
constexpr float kRecentPenalty = 2000.0f;
constexpr float kFlankSwing = 45.0f * kDegToRad;

const std::string kStandToCrouch = "combat_stand_to_crouch";
const std::string kIdleCrouch = "combat_idle_crouch";
const std::string kCrouchToStand = "combat_crouch_to_stand";


/// A ray from `from` to `to` hits something short of it (by more than `slack`).
bool blocked(const collision::CollisionMesh& mesh, glm::vec3 from, glm::vec3 to, float slack) {
    const float length = glm::length(to - from);
    const collision::CollisionHit hit = mesh.raycastDefault(from, (to - from) / length, length);
    return hit.hit && hit.distance < length - slack;
}

} // namespace

bool Enemy::seekCover(const collision::CollisionMesh& mesh, const Target& target) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (s.coverCooldown > 0.0f || coverPoints.empty() || !t.hasClip(kIdleCrouch)) return false;
    const glm::vec3 chest = target.position + glm::vec3(0.0f, 0.0f, 0.6f * target.height);
    const glm::vec3 lift(0.0f, 0.0f, t.radius + t.stepHeight);
    const float ownDistance = xyDistance(target.position, s.pos);
    float best = kCoverReach;
    const CoverPoint* chosen = nullptr;
    for (const CoverPoint& point : coverPoints) {
        const glm::vec3 p = point.position();
        const float e = xyDistance(s.pos, p);
        if (e >= best || e < t.radius || !(std::fabs(p.z - s.pos.z) < kCoverHeight)) continue;
        if (!territories.empty() && !insideTerritories(true, p)) continue;
        if (xyDistance(target.position, p) < 0.5f * ownDistance) continue;
        const glm::vec3 eye = p + glm::vec3(0.0f, 0.0f, kCrouchEye);
        if (glm::length(chest - eye) < 1.0f || !blocked(mesh, eye, chest, 1.0f)) continue;
        const glm::vec3 from = s.pos + lift, to = p + lift;
        if (glm::length(to - from) > 0.0f && blocked(mesh, from, to, 0.0f)) continue;
        best = e;
        chosen = &point;
    }
    if (chosen == nullptr) return false;
    s.cover = chosen->position();
    setMode(kCover);
    return true;
}

void Enemy::coverStep(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    const glm::vec2 target(step.target.position);
    s.unseenTime = 0.0f;
    if (s.clip == kStandToCrouch) {
        turnToward(target, step.dt);
        if (clipDone()) {
            playClip(kIdleCrouch, true);
            s.modeTime = 0.0f;
        }
    } else if (s.clip == kIdleCrouch) {
        turnToward(target, step.dt);
        if (s.modeTime >= kCrouchTime) {
            if (t.hasClip(kCrouchToStand))
                playClip(kCrouchToStand, false);
            else
                playClip(t.alertIdleClip, false);
        }
    } else if (s.clip == kCrouchToStand) {
        if (clipDone()) {
            s.coverCooldown = kCoverRest;
            setMode(kChase);
        }
    } else if (s.modeTime >= kCoverGiveUp) {
        s.coverCooldown = kCoverRest;
        setMode(kChase);
    } else if (xyDistance(s.pos, s.cover) < t.radius) {
        playClip(t.hasClip(kStandToCrouch) ? kStandToCrouch : kIdleCrouch, false);
        s.fireCooldown.fill(0.0f);
        step.stand();
        return;
    } else {
        playClip(t.runClip.empty() ? t.walkClip : t.runClip, true);
        turnToward(glm::vec2(nextWaypoint(s.cover)), step.dt);
        return;
    }
    step.stand();
}

bool Enemy::seekFlank(const Target& target) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (!t.flankEnabled || s.flankWait > 0.0f || coverPoints.empty()) return false;
    s.flankWait = kFlankRest;
    const float d = glm::distance(s.pos, target.position);
    if (t.flankBand) {
        const float lo = std::min(t.flankBandNear, t.flankBandFar), hi = std::max(t.flankBandNear, t.flankBandFar);
        if (!(d >= lo && d < hi)) return false;
    }
    const glm::vec2 toTarget = glm::vec2(target.position) - glm::vec2(s.pos);
    const float targetXY = glm::length(toTarget);
    float base = targetXY > 0.001f ? std::atan2(toTarget.y, toTarget.x) : s.yaw;
    float swing = 0.0f;
    if (d < t.flankPreferredTargetDistance) {
        const float a = wrapPi(base - s.yaw);
        swing = a < 0.0f ? kFlankSwing : -kFlankSwing;
        if (d < t.flankTurnRange && std::fabs(a) > t.flankTurnAngle * kDegToRad) swing = kPi;
    }
    const glm::vec2 wanted(std::cos(base + swing), std::sin(base + swing));

    struct Candidate {
        float key;
        size_t index;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < coverPoints.size(); ++i) {
        const glm::vec3 off = glm::abs(coverPoints[i].position() - s.pos);
        if (off.x <= t.flankSearchRadius && off.y <= t.flankSearchRadius && off.z <= t.flankSearchRadius)
            candidates.push_back({xyDistance(s.pos, coverPoints[i].position()), i});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key < b.key; });

    const float h = t.height;
    float bestScore = t.flankMaxScore;
    const CoverPoint* winner = nullptr;
    for (const Candidate& c : candidates) {
        const CoverPoint& point = coverPoints[c.index];
        const glm::vec3 p = point.position();
        if (std::any_of(otherGoals.begin(), otherGoals.end(), [&](glm::vec3 g) { return glm::distance(g, p) <= 1.0f; }))
            continue;
        if (!territories.empty() && !insideTerritories(true, p)) continue;
        const glm::vec3 u = glm::vec3(glm::affineInverse(point.transform) * glm::vec4(target.position, 1.0f));
        const float planar = glm::length(glm::vec2(u));
        const float depth = point.depthOffset + kCoverDepth;
        const bool covered = -u.y > depth && std::fabs(std::atan2(u.x, -u.y)) < point.arcHalfAngle * kDegToRad &&
                             planar > 0.0f && (u.z - h / 2.0f) / planar <= (point.height - h / 2.0f) / depth;
        bool near = false;
        for (int k = 0; k < s.recentCount && k < 8; ++k) {
            const glm::vec3 off = glm::abs(s.recent[size_t(k)] - p);
            near = near || (off.x < kRecentSpan && off.y < kRecentSpan && off.z < kRecentSpan);
        }
        const float k = c.key;
        const float tp = xyDistance(p, target.position);
        float score = std::fabs(k - t.flankPreferredEnemyDistance) * t.flankEnemyDistanceWeight +
                      std::fabs(tp - t.flankPreferredTargetDistance) * t.flankTargetDistanceWeight +
                      (covered ? 0.0f : t.flankExposedPenalty) + (near ? kRecentPenalty : 0.0f);
        if (k > 0.0f) {
            const glm::vec2 way = (glm::vec2(p) - glm::vec2(s.pos)) / k;
            score += (1.0f - glm::dot(way, wanted)) * t.flankDirectionWeight * 0.5f;
        }
        if (tp < t.flankNearTargetRange) score += t.flankNearTargetPenalty;
        if (k < t.flankNearEnemyRange) score += t.flankNearEnemyPenalty;
        if (score < bestScore) {
            bestScore = score;
            winner = &point;
        }
    }
    if (winner == nullptr) return false;
    const glm::vec3 goal = winner->position();
    if (nav != nullptr && nav->polygonAt(glm::vec2(s.pos), s.pos.z) >= 0 && nav->findPath(0, s.pos, goal).empty())
        return false;
    s.goal = goal;
    s.recent[size_t(s.recentNext)] = goal;
    s.recentNext = (s.recentNext + 1) % 8;
    s.recentCount = std::min(s.recentCount + 1, 8);
    setMode(kFlank);
    return true;
}

void Enemy::flankStep(EnemyStep& step) {
    const EnemyType& t = *type;
    const std::string& clip = t.hasClip(t.flankClip) ? t.flankClip : t.runClip;
    if (moveToward(clip, nullptr, state.goal, std::max(t.radius, t.flankArriveRadius), step.dt) ||
        state.modeTime > kFlankGiveUp)
        setMode(kChase);
}

} // namespace qz::game::ai
