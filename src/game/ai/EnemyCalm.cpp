// The enemy that is not fighting: idle, the short alert, patrol along its
// route with turns and idle variants, return into its territory, search
// after losing the player and investigate a heard noise.
#include "game/ai/Angles.h"
#include "game/ai/Enemy.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game::ai {

namespace {

constexpr float kAlertTime = 0.4f;
constexpr float kPatrolGiveUp = 20.0f;
constexpr float kFacedEnough = 0.05f;
constexpr float kTurnLook = 100.0f;
constexpr float kSearchLegTime = 8.0f;
constexpr float kInvestigateGiveUp = 40.0f;
constexpr float kReturnShare = 0.8f;
constexpr int kSearchTries = 4;


/// An arrive radius of the data; twice the body radius when not above 0.
float arriveRadius(float value, const EnemyType& t) { return value > 0.0f ? value : 2.0f * t.radius; }


} // namespace

void Enemy::bark() {
    const EnemyType& t = *type;
    state.mode = kAlert;
    state.modeTime = 0.0f;
    playClip(either(t.alertIdleClip, t.idleClip), true);
    state.rng = stepRng(state.rng);
    static const std::string kBarks[2] = {"combat_bark_01", "combat_bark_02"};
    const std::string& clip = kBarks[(state.rng >> 16) & 1u];
    if (t.hasClip(clip)) playClip(clip, false);
}

void Enemy::playIdleVariant(const std::vector<ClipVariant>& variants) {
    EnemyState& s = state;
    s.phaseLength = 0.0f;
    uint32_t sum = 0;
    for (const ClipVariant& v : variants) sum += v.weight;
    if (sum == 0) {
        playClip(type->idleClip, true);
        return;
    }
    s.rng = stepRng(s.rng);
    uint32_t r = s.rng % sum;
    for (const ClipVariant& v : variants) {
        if (r < v.weight) {
            playClip(v.clip, true);
            s.phaseLength = v.minTime + drawUnit(s.rng) * (v.maxTime - v.minTime);
            return;
        }
        r -= v.weight;
    }
}

void Enemy::idleStep(EnemyStep& step) {
    EnemyState& s = state;
    if (step.sees) {
        bark();
    } else if (s.path >= 0 && size_t(s.path) < routes.size() && !routes[size_t(s.path)].empty() && s.patrolIndex >= 0) {
        s.mode = kPatrol;
        s.modeTime = 0.0f;
        s.phase = 0;
        s.phaseTime = 0.0f;
    } else if (!insideTerritories(false, s.pos)) {
        setMode(kReturn);
    }
}

void Enemy::alertStep(EnemyStep& step) {
    turnToward(glm::vec2(state.lastSeen), step.dt);
    if (state.modeTime >= kAlertTime && (state.loop || clipDone())) setMode(step.target.alive ? kChase : kIdle);
}

void Enemy::returnStep(EnemyStep& step) {
    const EnemyType& t = *type;
    if (step.sees) {
        bark();
        return;
    }
    playClip(either(t.walkClip, t.runClip), true);
    if (territories.empty()) {
        setMode(kIdle);
        return;
    }
    const Territory& home = territories.front();
    turnToward(glm::vec2(nextWaypoint(home.center)), step.dt);
    if (glm::length(glm::vec2(state.pos) - glm::vec2(home.center)) < kReturnShare * home.innerRadius) setMode(kIdle);
}

void Enemy::patrolStep(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (s.path < 0 || size_t(s.path) >= routes.size() || s.patrolIndex < 0 ||
        size_t(s.patrolIndex) >= routes[size_t(s.path)].size()) {
        if (step.sees)
            bark();
        else
            setMode(kIdle);
        return;
    }
    const RoutePoint& point = routes[size_t(s.path)][size_t(s.patrolIndex)];
    if (step.sees) {
        const int action = point.action;
        const int index = action == 2 || action == 3 ? t.patrolActionRecords[size_t(action - 2)] : -1;
        if (index >= 0 && size_t(index) < t.fireRecords.size()) {
            const FireRecord& f = t.fireRecords[size_t(index)];
            if (!f.fireClip.empty()) {
                if (t.hasClip(f.fireClip) && step.range <= t.calmVision.cones[0].range && index <= 3) {
                    s.fire = index;
                    s.lastSeen = step.target.position;
                    setMode(kFire);
                    return;
                }
            } else if (t.hasClip(f.attackClip) && step.range <= t.meleeRange) {
                s.melee = index;
                setMode(kAttack);
                return;
            }
        }
        bark();
        return;
    }
    s.phaseTime += step.dt;
    if (s.phase == 0) {
        const float radius = t.patrolArriveRadius > 0.0f ? t.patrolArriveRadius : 2.0f * t.radius;
        const bool arrived = t.locomotion == 2
                                 ? moveToward(t.patrolClip, &step.free, point.pos, radius, step.dt)
                                 : moveToward(t.patrolClip, nullptr, clampToTerritory(point.pos), radius, step.dt);
        if (arrived || s.phaseTime > kPatrolGiveUp) {
            s.phaseTime = 0.0f;
            if (t.locomotion != 2 && point.turn != 0) {
                s.phase = 2;
            } else {
                s.phase = 1;
                playIdleVariant(t.idleVariants);
            }
        }
        if (arrived) step.stand();
    } else if (s.phase == 2) {
        const float facing = std::atan2(point.facing.y, point.facing.x);
        const float d = wrapPi(facing - s.yaw);
        const std::string& clip = d > 0.0f ? t.turnLeftClip : t.turnRightClip;
        if (t.hasClip(clip)) playClip(clip, true);
        if (std::fabs(d) < kFacedEnough) {
            s.phase = 1;
            s.phaseTime = 0.0f;
            playIdleVariant(t.idleVariants);
        }
        turnToward(glm::vec2(s.pos) + glm::vec2(std::cos(facing), std::sin(facing)) * kTurnLook, step.dt);
        step.stand();
    } else {
        step.stand();
        if (s.phaseTime >= s.phaseLength) {
            s.phase = 0;
            s.phaseTime = 0.0f;
            if (!nextPatrolPoint(patrolPolicy)) setMode(kIdle);
        }
    }
}

void Enemy::searchStep(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (step.sees) {
        bark();
        return;
    }
    s.phaseTime += step.dt;
    s.searchTime += step.dt;
    if (s.searchTime >= t.searchDuration) {
        setMode(kIdle);
        return;
    }
    if (s.phase == 1 || s.phase == 3) {
        const float radius = arriveRadius(t.searchArriveRadius, t);
        if (moveToward(t.searchClip, nullptr, clampToTerritory(s.goal), radius, step.dt) ||
            s.phaseTime > kSearchLegTime)
            nextSearchStep(step.mesh);
    } else {
        if ((s.phase == 2 && s.phaseTime >= s.phaseLength) || (s.phase == 0 && clipDone())) nextSearchStep(step.mesh);
        step.stand();
    }
}

void Enemy::nextSearchStep(const collision::CollisionMesh& mesh) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (s.phase == 0) {
        s.phase = 1;
        s.phaseTime = 0.0f;
        return;
    }
    if (s.phase != 2 && !t.searchVariants.empty()) {
        s.phase = 2;
        s.phaseTime = 0.0f;
        playIdleVariant(t.searchVariants);
        return;
    }
    s.phase = 3;
    s.phaseTime = 0.0f;
    s.goal = s.pos;
    if (!(t.searchStep > 0.0f)) return;
    for (int i = 0; i < kSearchTries; ++i) {
        const float angle = s.yaw + (2.0f * drawUnit(s.rng) - 1.0f) * t.searchSpread;
        const glm::vec2 way(std::cos(angle), std::sin(angle));
        const glm::vec2 c = glm::vec2(s.pos) + way * t.searchStep;
        const glm::vec3 eye = s.pos + glm::vec3(0.0f, 0.0f, t.stepHeight + t.radius);
        if (mesh.raycastDefault(eye, glm::vec3(way, 0.0f), t.searchStep).hit) continue;
        const collision::CollisionHit ground = mesh.raycastDefault(glm::vec3(c, s.pos.z + t.stepHeight),
                                                                   glm::vec3(0.0f, 0.0f, -1.0f), t.stepHeight + t.maxDrop);
        if (!ground.hit) continue;
        s.goal = ground.point;
        return;
    }
}

void Enemy::investigateStep(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (step.sees) {
        bark();
        return;
    }
    s.phaseTime += step.dt;
    if (s.phase == 0) {
        if (clipDone()) {
            s.phase = 1;
            s.phaseTime = 0.0f;
        }
        step.stand();
    } else if (s.phase == 1) {
        const float radius = arriveRadius(t.investigateArriveRadius, t);
        if (moveToward(t.investigateClip, nullptr, clampToTerritory(s.goal), radius, step.dt) ||
            s.phaseTime > kInvestigateGiveUp) {
            s.phase = 2;
            s.phaseTime = 0.0f;
            if (t.hasClip(t.investigateLookClip)) playClip(t.investigateLookClip, false);
            step.stand();
        }
    } else if (!t.hasClip(t.investigateLookClip) || clipDone()) {
        setMode(kIdle);
    }
}

} // namespace qz::game::ai
