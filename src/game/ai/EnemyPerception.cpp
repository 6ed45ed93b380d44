// What an enemy knows of the player: sight by cones and a ray, the short
// sense, the tick's distances, and the territories it keeps to.
#include "game/ai/Angles.h"
#include "game/ai/Enemy.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game::ai {

namespace {

constexpr float kTerritoryHeight = 320.0f;
constexpr float kClampShare = 0.8f;

bool calmVisionMode(int mode) { return mode == kIdle || mode == kPatrol || mode == kInvestigate; }

/// A sight ray from `eye` to `p`: clear when it hits nothing or stops
/// within 1 unit of the point.
bool clearRay(const collision::CollisionMesh& mesh, glm::vec3 eye, glm::vec3 p) {
    const float d = glm::length(p - eye);
    if (d < 1.0f) return true;
    const collision::CollisionHit hit = mesh.raycastDefault(eye, (p - eye) / d, d);
    return !hit.hit || hit.distance >= d - 1.0f;
}

} // namespace

float angleTo(glm::vec2 from, float yaw, glm::vec2 to) {
    return std::fabs(wrapPi(std::atan2(to.y - from.y, to.x - from.x) - yaw));
}

TerritoryTest Territory::contains(bool outer, glm::vec2 xy, float z) const {
    if (!(std::fabs(z - center.z) < kTerritoryHeight)) return {};
    const float d = glm::length(xy - glm::vec2(center));
    return {d < (outer ? outerRadius : innerRadius), d};
}

bool Enemy::insideTerritories(bool outer, glm::vec3 p) const {
    if (territories.empty()) return true;
    return std::any_of(territories.begin(), territories.end(),
                       [&](const Territory& t) { return t.contains(outer, glm::vec2(p), p.z).inside; });
}

glm::vec3 Enemy::clampToTerritory(glm::vec3 point) const {
    if (territories.empty()) return point;
    const Territory& t = territories.front();
    const float d = glm::distance(t.center, point);
    if (d > t.outerRadius) return t.center + (point - t.center) * (kClampShare * t.outerRadius / d);
    return point;
}

bool Enemy::isSwimmer() const { return type->locomotion == 2 && type->runClip.starts_with("swim_"); }

bool Enemy::canSee(const collision::CollisionMesh& mesh, const Target& target) const {
    const EnemyType& t = *type;
    if (isSwimmer() && !target.inWater) return false;
    const glm::vec3 p = target.position + glm::vec3(0.0f, 0.0f, 0.75f * target.height);
    const VisionRecord& vision = calmVisionMode(state.mode) ? t.calmVision : t.alertVision;
    if (state.mode == kCling || state.mode == kCrawl) {
        const glm::vec3 up = tiltMatrix(state.tilt) * glm::vec3(0.0f, 0.0f, 1.0f);
        const glm::vec3 eye = state.pos + up * (2.0f * t.radius);
        if (glm::length(p - eye) > t.alertVision.cones[0].range) return false;
        return clearRay(mesh, eye, p);
    }
    const glm::vec3 eye = state.pos + glm::vec3(0.0f, 0.0f, 0.8f * t.height);
    const bool inCone = std::any_of(vision.cones.begin(), vision.cones.end(), [&](const ViewCone& c) {
        return c.contains(glm::vec2(eye), eye.z, state.yaw, glm::vec2(p), p.z);
    });
    if (!inCone) return false;
    if (!vision.lineOfSight) return true;
    return clearRay(mesh, eye, p);
}

void Enemy::perceive(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    const Target& target = step.target;
    step.sees = false;
    if (!(s.health > 0.0f)) {
        s.unseenTime += step.dt;
    } else if (target.alive && canSee(step.mesh, target)) {
        step.sees = true;
        s.unseenTime = 0.0f;
        s.lastSeen = target.position;
    } else {
        s.unseenTime += step.dt;
        if (!calmVisionMode(s.mode) && target.alive && (!step.swimmer || target.inWater) &&
            glm::distance(s.pos, target.position) < t.alertVision.senseRadius)
            s.lastSeen = target.position;
    }
    step.aim = target.position + glm::vec3(0.0f, 0.0f, 0.85f * target.height);
    step.centre = s.pos + glm::vec3(0.0f, 0.0f, 0.5f * t.height);
    if (t.locomotion == 2) {
        step.range = glm::distance(step.aim, step.centre);
        step.gap = step.range;
    } else {
        step.range = glm::length(glm::vec2(s.pos) - glm::vec2(target.position));
        const float v = std::max({0.0f, s.pos.z - (target.position.z + target.height),
                                  target.position.z - (s.pos.z + t.height)});
        step.gap = std::hypot(step.range, v);
    }
}

} // namespace qz::game::ai
