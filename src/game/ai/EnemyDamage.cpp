// How a hit changes an enemy: ignored, sleep, alert, hit reaction, knock,
// drop from a wall, down or death, and the directional death clip.
#include "game/ai/Angles.h"
#include "game/ai/Enemy.h"

#include <algorithm>
#include <cmath>

namespace qz::game::ai {

namespace {

constexpr int kFinishingBlow = 16;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kThreeQuarterPi = 2.3561945f;
constexpr float kFrameSeconds = 0.033333335f;

bool downRuleMatches(const EnemyType& t, const DamageEvent& e) {
    for (const DownRule& r : t.downRules)
        if ((r.damageKind == -1 || r.damageKind == e.damageType) && (r.source == 0 || r.source == e.source) &&
            r.flag == e.hitKind)
            return true;
    return false;
}

/// The heading from the enemy toward the hit's source.
float sourceHeading(const DamageEvent& e) { return std::atan2(-e.direction.y, -e.direction.x); }

bool calm(int mode) {
    return mode == kIdle || mode == kReturn || mode == kPatrol || mode == kSearch || mode == kInvestigate;
}

} // namespace

void Enemy::applyDamage(const DamageEvent& e) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    if (!(s.health > 0.0f)) return;
    if (e.impulse != glm::vec3(0.0f)) {
        s.knock = e.impulse;
        s.vz = std::max(e.impulse.z, s.vz);
    }
    s.unseenTime = 0.0f;
    s.lastSeen = s.pos - 1000.0f * e.direction;

    if (s.mode == kDown || s.mode == kRise) {
        if (downRuleMatches(t, e)) return;
        if (e.damageType != kFinishingBlow) {
            s.health -= e.amount;
            if (s.health > 0.0f) return;
        }
        if (s.health > 0.0f) s.health = 0.0f;
        die(e);
        if (t.hasClip(t.permanentDeathClip)) playClip(t.permanentDeathClip, false);
        return;
    }
    if (e.tranquiliser && t.canSleep) {
        if (s.mode == kSleep) return;
        s.drowsy += e.amount;
        if (s.drowsy >= s.health)
            setMode(kSleep);
        else if (s.mode == kIdle)
            setMode(kAlert);
        return;
    }
    s.health -= e.amount;
    s.damageSinceReaction += e.amount;
    if (s.health <= 0.0f) {
        if ((!t.downClip.empty() || !t.riseClip.empty()) && downRuleMatches(t, e))
            setMode(kDown);
        else
            die(e);
        return;
    }
    if (s.leap != 0) return;
    if (s.mode == kCling || s.mode == kCrawl) {
        setMode(kDrop);
        return;
    }
    if (e.knock && s.mode != kSpawning && s.mode != kSleep && s.mode != kKnocked) {
        const float turn = wrapTwoPi(sourceHeading(e) - s.yaw + kPi);
        const bool front = std::fabs(turn - kPi) <= kHalfPi; // NaN: behind
        s.damageSinceReaction = 0.0f;
        const std::string& clip = front || t.knockRearClips.knockClip.empty() ? t.knockClips.knockClip
                                                                               : t.knockRearClips.knockClip;
        if (!clip.empty()) {
            s.mode = kKnocked;
            s.modeTime = 0.0f;
            playClip(clip, false);
        } else {
            setMode(kHit);
        }
        return;
    }
    if (t.reactionDamage > 0.0f && s.damageSinceReaction >= t.reactionDamage) {
        if (s.mode == kHit || s.mode == kKnocked) return;
        s.damageSinceReaction = 0.0f;
        setMode(kHit);
        return;
    }
    if (calm(s.mode)) setMode(kAlert);
}

void Enemy::die(const DamageEvent& e) {
    EnemyState& s = state;
    const EnemyType& t = *type;
    const bool running = s.clip == t.runClip && s.mode == kChase;
    if (s.tilt != glm::vec2(0.0f)) {
        s.pos += t.radius * (tiltMatrix(s.tilt) * glm::vec3(0.0f, 0.0f, 1.0f));
        s.tilt = glm::vec2(0.0f);
    }
    s.leap = 0;
    s.mode = kDead;
    s.modeTime = 0.0f;
    playClip(t.deathClip.empty() ? t.idleClip : t.deathClip, false);
    s.killAt = e.point - s.pos;
    s.killDir = e.direction;
    s.ragdollAt = 0.0f;

    const float a = sourceHeading(e);
    const float turn = wrapTwoPi(a - s.yaw + kPi) - kPi;
    int code = 7;
    if (std::fabs(turn) <= kQuarterPi)
        code = 1;
    else if (std::fabs(turn) > kThreeQuarterPi)
        code = 5;
    else if (turn > 0.0f)
        code = 3;
    const int k0 = e.hitKind ? 3 : running ? 5 : 0;
    const int conditions[2] = {k0, 0};
    const int codes[3] = {code, std::fabs(turn) > kHalfPi ? 5 : 1, 1};
    for (int condition : conditions)
        for (int direction : codes) {
            std::vector<const DeathReaction*> candidates;
            for (const DeathReaction& r : t.deathReactions)
                if (r.hasClip && int(r.direction) == direction && int(r.condition) == condition)
                    candidates.push_back(&r);
            if (candidates.empty()) continue;
            const DeathReaction& r = *candidates[choose(uint32_t(candidates.size()))];
            if (t.hasClip(r.clip)) playClip(r.clip, false);
            if (r.direction != 1) {
                const float offset = r.direction == 3 ? -kHalfPi : r.direction == 5 ? kPi : kHalfPi;
                s.yaw = wrapPi(a + offset);
            }
            int delay = r.minFrames;
            if (r.minFrames < r.maxFrames) delay += int(choose(uint32_t(r.maxFrames - r.minFrames)));
            s.ragdollAt = float(delay) * kFrameSeconds;
            return;
        }
}

} // namespace qz::game::ai
