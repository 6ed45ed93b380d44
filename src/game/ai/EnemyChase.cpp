// The engaged enemy: pursuit of the player's last known position, the
// choice of blow, lunge, burst or side dodge, the melee blow's hit window
// and the dodge.
#include "game/ai/Angles.h"
#include "game/ai/Enemy.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game::ai {

namespace {

constexpr float kLungeReach = 2528.45f;
constexpr float kFacingToStrike = 0.5f;
constexpr float kFacingToLand = 1.05f;


/// The first fire record among 0..3 that may fire now, -1 none.
int readyRecord(const Enemy& e) {
    const EnemyType& t = *e.type;
    if (!t.canShoot()) return -1;
    for (size_t k = 0; k < t.fireRecords.size() && k < 4; ++k)
        if (t.hasClip(t.fireRecords[k].fireClip) && !(e.state.fireCooldown[k] > 0.0f)) return int(k);
    return -1;
}


} // namespace

void Enemy::chaseStep(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    const Target& target = step.target;
    const glm::vec3 goal = clampToTerritory(s.lastSeen);
    const float d = xyDistance(s.pos, goal);
    const bool ranged = t.canShoot();
    glm::vec3 steer = s.lastSeen;
    bool stand = false;
    if (step.sees && step.range <= t.meleeRange) {
        stand = true;
    } else if (step.sees && ranged && step.range <= t.alertVision.cones[0].range) {
        stand = true;
    } else if (step.sees) {
        if (!(t.radius > d || t.locomotion == 2)) steer = nextWaypoint(goal);
    } else if (!(t.radius > d)) {
        steer = t.locomotion == 2 ? goal : nextWaypoint(goal);
    }
    turnToward(glm::vec2(steer), step.dt);
    const float facing = angleTo(glm::vec2(s.pos), s.yaw, glm::vec2(target.position));
    const int ready = readyRecord(*this);

    if (!target.alive) {
        setMode(kIdle);
        return;
    }
    if (s.unseenTime > t.loseTrackTime) {
        setMode(t.locomotion != 2 && t.searchDuration > 0.0f ? kSearch : kIdle);
        return;
    }
    if (step.sees) {
        if (step.gap <= t.meleeRange && facing < kFacingToStrike && s.cooldown <= 0.0f && t.hasClip(t.attackClip)) {
            s.melee = -1;
            setMode(kAttack);
            return;
        }
        if (t.lungeRecord >= 0 && size_t(t.lungeRecord) < t.fireRecords.size() && facing < kFacingToStrike &&
            t.meleeRange < step.range && step.range <= kLungeReach && s.cooldown <= 0.0f &&
            s.fireCooldown[0] <= 0.0f) {
            s.melee = t.lungeRecord;
            s.fireCooldown[0] = t.fireRecords[size_t(t.lungeRecord)].cooldown;
            setMode(kAttack);
            return;
        }
        if (t.locomotion != 2 && !t.dodgeClips[0].empty() && !t.dodgeClips[1].empty() && !(s.dodgeWait > 0.0f) &&
            xyDistance(s.pos, target.position) < t.dodgeTriggerRange && tryDodge(step))
            return;
    }
    if (stand) {
        playClip(either(t.alertIdleClip, t.idleClip), true);
        step.stand();
        if (ready >= 0 && step.range > t.meleeRange && t.fireRecords[size_t(ready)].maxAngle >= facing) {
            s.fire = ready;
            setMode(kFire);
        }
        return;
    }
    if (t.radius > d) {
        playClip(either(t.alertIdleClip, t.idleClip), true);
        step.stand();
        return;
    }
    playClip(either(t.runClip, t.walkClip), true);
    if (t.locomotion == 2 && step.range > 1.0f) {
        const glm::vec3 p = step.sees ? step.aim : s.lastSeen + glm::vec3(0.0f, 0.0f, 0.85f * target.height);
        const float dist = glm::distance(step.centre, p);
        if (dist > 1.0f) {
            const float length = std::min(dist - 0.8f * t.meleeRange, step.dt * t.swimSpeed);
            if (length > 0.0f) step.free = (p - step.centre) / dist * length;
        }
    }
}

bool Enemy::tryDodge(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    s.rng = stepRng(s.rng);
    const bool left = ((s.rng >> 16) & 1u) != 0;
    const glm::vec2 to = glm::vec2(step.target.position) - glm::vec2(s.pos);
    const float a = std::atan2(to.y, to.x);
    const float side = left ? a + kHalfPi : a - kHalfPi;
    const glm::vec3 land = s.pos + glm::vec3(std::cos(side), std::sin(side), 0.0f) * t.dodgeDistance;
    bool possible = false;
    if (nav != nullptr && nav->polygonAt(glm::vec2(s.pos), s.pos.z) >= 0) {
        possible = nav->polygonAt(glm::vec2(land), land.z) >= 0;
    } else {
        const glm::vec3 lift(0.0f, 0.0f, t.radius + t.stepHeight);
        const glm::vec3 way = land - s.pos;
        const float length = glm::length(way);
        const bool clear = !(length > 0.0f) || !step.mesh.raycastDefault(s.pos + lift, way / length, t.dodgeDistance).hit;
        possible = clear && step.mesh
                                .raycastDefault(land + glm::vec3(0.0f, 0.0f, t.stepHeight), glm::vec3(0.0f, 0.0f, -1.0f),
                                                t.stepHeight + t.snapDown)
                                .hit;
    }
    if (!possible) {
        s.dodgeWait = t.dodgeRetryWait;
        return false;
    }
    s.mode = kDodge;
    s.modeTime = 0.0f;
    s.yaw = a;
    playClip(left ? t.dodgeClips[0] : t.dodgeClips[1], false);
    return true;
}

void Enemy::dodgeStep(EnemyStep&) {
    if (!clipDone()) return;
    state.dodgeWait = type->dodgeWait;
    setMode(kChase);
}

void Enemy::attackStep(EnemyStep& step) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    const Target& target = step.target;
    const auto clip = t.clips.find(s.clip);
    const double p = clip == t.clips.end() ? 1.0 : s.clipTime / clip->second.duration();
    const FireRecord* record =
        s.melee >= 0 && size_t(s.melee) < t.fireRecords.size() ? &t.fireRecords[size_t(s.melee)] : nullptr;
    const bool lunge = record != nullptr && s.melee == t.lungeRecord;
    if (p < double(t.hitWindowStart)) turnToward(glm::vec2(target.position), step.dt);
    if (!s.blowLanded && target.alive && double(t.hitWindowStart) <= p && p <= double(t.hitWindowEnd)) {
        const float facing = angleTo(glm::vec2(s.pos), s.yaw, glm::vec2(target.position));
        const bool lands = lunge ? step.range <= kLungeReach && facing <= kFacingToLand && step.sees
                                 : step.gap <= t.meleeHitRange && facing <= kFacingToLand;
        if (lands) {
            s.blowLanded = true;
            if (step.damage) {
                const float amount = record != nullptr ? record->damage : t.meleeDamage;
                const int kind = record != nullptr ? (record->damageKind == 2 ? 2 : 1) : int(t.meleeDamageKind);
                step.damage(amount, s.pos, kind);
            }
        }
    }
    if (clipDone()) {
        s.cooldown = t.attackCooldown;
        setMode(kChase);
    }
}

} // namespace qz::game::ai
