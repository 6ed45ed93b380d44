// Patrol route selection: which route an enemy walks and its next point by
// one of the five policies.
#include "game/ai/Enemy.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game::ai {

namespace {

constexpr float kTakenDistance = 1.0f;

bool near(glm::vec3 a, glm::vec3 b) {
    const float d = glm::distance(a, b);
    return d < kTakenDistance; // NaN never counts as near
}

} // namespace

bool Enemy::nextPatrolPoint(int policy) {
    EnemyState& s = state;
    if (s.path < 0 || size_t(s.path) >= routes.size() || routes[size_t(s.path)].empty()) {
        s.patrolIndex = -1;
        return false;
    }
    const std::vector<RoutePoint>& route = routes[size_t(s.path)];
    const int n = int(route.size());
    int f = s.patrolIndex;
    s.patrolIndex = -1;
    switch (policy) {
    case 0: f = ((f + 1) % n + n) % n; break;
    case 1: f = f < n - 1 ? f + 1 : -1; break;
    case 2:
        if (f == n - 1) {
            s.patrolStep = -1;
            f = f - 1;
        } else if (f == 0) {
            s.patrolStep = 1;
            f = 1;
        } else {
            f = f + s.patrolStep;
        }
        if (f < 0 || f >= n) f = -1;
        break;
    case 3: {
        if (n < 2) {
            f = -1;
            break;
        }
        std::vector<int> candidates;
        for (int i = 0; i < n; ++i) {
            if (i == f) continue;
            bool taken = false;
            for (const glm::vec3& g : otherGoals)
                if (near(g, route[size_t(i)].pos)) taken = true;
            if (!taken) candidates.push_back(i);
        }
        f = candidates.empty() ? -1 : candidates[choose(uint32_t(candidates.size()))];
        break;
    }
    case 4: {
        if (f >= 0 && f <= 31) s.visited |= 1u << unsigned(f);
        std::vector<int> candidates;
        for (int i = 0; i < n; ++i)
            if (i > 31 || !(s.visited & (1u << unsigned(i)))) candidates.push_back(i);
        f = candidates.empty() ? -1 : candidates[choose(uint32_t(candidates.size()))];
        break;
    }
    default: f = -1; break;
    }
    s.patrolIndex = f;
    return f >= 0;
}

void Enemy::setRoute(int route) {
    EnemyState& s = state;
    s.patrolIndex = -1;
    s.patrolStep = 1;
    s.path = route;
    s.visited = 0;
    if (route >= 0 && size_t(route) < routes.size() && !routes[size_t(route)].empty()) {
        if (patrolPolicy == 3 || patrolPolicy == 4)
            nextPatrolPoint(3);
        else
            s.patrolIndex = 0;
    }
    if (s.mode == kPatrol) {
        s.mode = kIdle;
        s.modeTime = 0.0f;
        playClip(type->idleClip, true);
    }
    checkpoint.path = s.path;
    checkpoint.patrolIndex = s.patrolIndex;
    checkpoint.patrolStep = s.patrolStep;
    checkpoint.visited = s.visited;
}

} // namespace qz::game::ai
