// Player damage with its priority rule and hit reactions, and the area
// damage and push of blasts.

#include "base/Angles.h"
#include "game/world/World.h"
#include "game/world/combat/PlayerCombatStep.h"
#include "game/world/tick/TickFrame.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace qz::game {
namespace {

bool reactionAllowed(const PlayerState& p) {
    using namespace player_state;
    const int s = p.state;
    if (p.waterIndex < 0)
        return s == kIdle || s == kWalk || s == kRun || s == kStop || s == kTurn || s == kLand || s == kHit;
    return s == kSwimTread || s == kSwimSurface || s == kSwimDive || s == kSwimUnder || s == kSurfacing ||
           s == kHit || s == kSwimDodge;
}

std::string reactionClip(int severity, float bearing, bool inWater) {
    const float a = std::fabs(bearing);
    const int side = a <= 0.7853982f ? 0 : a >= 2.3561945f ? 1 : 2; // NaN: side
    static const char* const kLight[3] = {"hit_light_front", "hit_light_back", "hit_light_side"};
    static const char* const kHeavy[3] = {"hit_mediumfront", "hit_mediumback", "hit_mediumright"};
    std::string clip = severity == 2 ? kHeavy[side] : kLight[side];
    if (inWater) clip += "_swim";
    return clip;
}

/// Ends a running adrenaline head shot (a hit cancels it).
void cancelHeadShot(World& w) {
    PlayerCombat& c = w.combat().state();
    if (c.headShot.time < 0.0f) return;
    if (c.slowMo > 0.0f) {
        c.slowMo = 0.0f;
        startTimeRamp(c, w.anims(), 1.0f);
    }
    c.headShot.time = -1.0f;
    c.headShot.clip.clear();
}

} // namespace

bool World::damagePlayer(int kind, float amount, float fromX, float fromY) {
    PlayerHealth& h = combat_.health();
    const bool dead = h.health <= 0.0f;
    int severity = 0;
    if (kind == 6 && amount >= 250.0f)
        severity = 2;
    else if (kind == 6 && amount >= 100.0f)
        severity = 1;
    else if (kind == 2)
        severity = 2;
    else if (kind == 1)
        severity = 1;
    if (dead || !h.applyDamage(kind, amount)) return false;
    cancelHeadShot(*this);

    PlayerState& p = player_.current;
    if (h.health > 0.0f && severity > 0 && reactionAllowed(p)) {
        const float a = std::atan2(fromY - p.position.y, fromX - p.position.x) - p.yaw + kPi;
        float t = std::fmod(a, 2.0f * kPi);
        if (t < 0.0f) t += 2.0f * kPi;
        const float v = t - kPi;
        p.state = player_state::kHit;
        p.velocity = glm::vec3(0.0f);
        p.clip.clear();
        player_.playClip(reactionClip(severity, v, p.waterIndex >= 0), false, v > 0.0f, 1.0f);
    }
    return true;
}

void World::applyBlast(const BlastDefinition& blast, int cause, glm::vec3 at) {
    const auto [maxDamage, minDamage, radius, nearImpulse, farImpulse, lift] = blast;
    combat_.blastPoints().push_back(at);
    const float s = std::sin(lift * kDegToRad), c = std::cos(lift * kDegToRad);

    const std::vector<Damageable*> targets = combat_.damageables();
    for (Damageable* target : targets) {
        if (!target || !(target->health() > 0.0f)) continue;
        const glm::vec3 p = target->aimPoint();
        const glm::vec3 d = p - at;
        const float dist = glm::length(d);
        if (dist >= radius) continue;
        const glm::vec3 dir = dist > 0.001f ? d / dist : glm::vec3(0, 0, 1);
        const float g = std::min(std::max(dist / radius, 0.0f), 1.0f);
        glm::vec2 hz(dir);
        if (glm::dot(hz, hz) > 0.000001f) hz = glm::normalize(hz);
        DamageEvent event;
        event.amount = maxDamage * (1.0f - g) + minDamage * g;
        event.point = p;
        event.direction = dir;
        event.severity = 2;
        event.impulse = glm::vec3(hz.x * c, hz.y * c, s) * ((1.0f - g) * nearImpulse + g * farImpulse);
        event.damageType = 4;
        target->applyDamage(event);
    }

    const glm::vec3 p = player_.current.position + glm::vec3(0, 0, combat_.targetTuning().eyeHeight);
    const glm::vec3 d = p - at;
    const float dist = glm::length(d);
    if (dist < radius) {
        const float k = std::min(1.0f, dist / radius);
        damagePlayer(2, (1.0f - k) * maxDamage + k * minDamage, at.x, at.y);
        if (nearImpulse > 0.0f && d.x * d.x + d.y * d.y > 0.000001f) {
            const float g = std::min(std::max(dist / radius, 0.0f), 1.0f);
            const float strength = (1.0f - g) * nearImpulse + g * farImpulse;
            const glm::vec3 n = glm::normalize(glm::vec3(d.x, d.y, 0.0f));
            knockPlayer(n.x * c * strength, n.y * c * strength);
        }
    }

    std::vector<int> hitUbers;
    for (const script::Object& object : script_.objects())
        if (glm::distance(object.position + object.offset, at) < radius && uber_.states().contains(object.uid))
            hitUbers.push_back(object.uid);
    for (const int uid : hitUbers) uber_.damageUberObject(uid, 4, maxDamage, uberContext());
    for (const auto& [uid, position] : breakables_.breakablePositions())
        if (glm::distance(position, at) < radius) breakables_.hitBreakable(uid, 4, false, breakableView(), breakableHost_);

    bodies_.scene().applyBlastImpulses(at, radius, nearImpulse, farImpulse);
    if (cause != 0 && nearImpulse > 0.0f) bodies_.scene().kickBody(cause, glm::vec3(-c * nearImpulse, 0.0f, s * nearImpulse), at);
}

} // namespace qz::game
