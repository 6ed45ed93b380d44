// The hammer (weapon 4): its clips on the fire and interact buttons, the
// shot at the clip's event, and the ground blast around the player.

#include "base/Angles.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/ShotStep.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace {

constexpr int kHammer = 4;
constexpr int kHammerDamageType = 13;
constexpr int kFireEvent = 117;
constexpr int kBlastEvent = 75;
constexpr const char* kFireClip = "ground_fire_idle";
constexpr const char* kSwimClip = "swim_submerge_vuzovozivu_attack_front";
constexpr const char* kBlastClip = "ground_melee_idle";
constexpr float kNearEdge = 500.0f;
constexpr float kFarEdge = 3000.0f;
constexpr float kKnockDegrees = 65.0f;

bool blastClip(const std::string& clip) { return clip == kBlastClip; }

/// Seconds into the clip at which its action happens.
float eventTime(const CombatView& view, const std::string& clip) {
    const bool blast = blastClip(clip);
    const WeaponData& data = view.weapons[kHammer];
    if (const std::optional<int32_t> frame = data.clipEventFrame(clip, {blast ? kBlastEvent : kFireEvent}))
        return float(*frame) / 30.0f;
    return clip == kFireClip ? 1.0f / 3.0f : 0.4f;
}

float clipLength(const CombatView& view, const std::string& clip) {
    const WeaponData& data = view.weapons[kHammer];
    if (view.anims)
        if (const anim::Clip* c = view.anims->findClip(data.objectName + ":" + clip))
            return float(c->frameCount) * float(c->frameTicks) / 3000.0f;
    return data.fireInterval;
}

void startClip(PlayerCombat& c, const char* clip) {
    c.hammer.clip = clip;
    c.hammer.time = 0.0f;
    c.hammer.prevTime = -1.0f / 30.0f;
}

} // namespace

void Combat::tickHammer(const Actions& actions, bool interactPressed, float dt, const CombatView& view,
                        CombatHost& host) {
    Combat& combat = *this;
    PlayerCombat& c = combat.state();
    const bool inWater = view.player.waterIndex >= 0;
    if (c.hammer.clip.empty()) {
        if (c.drawT < 1.0f) return;
        if (interactPressed && c.locked) {
            if (!inWater)
                startClip(c, kBlastClip);
            else if (actions.fire)
                startClip(c, kSwimClip);
        } else if (actions.fire) {
            startClip(c, inWater ? kSwimClip : kFireClip);
        }
        return;
    }
    c.hammer.prevTime = c.hammer.time;
    c.hammer.time += dt;
    const std::string clip = c.hammer.clip;
    const float at = eventTime(view, clip);
    if (c.hammer.prevTime < at && at <= c.hammer.time) {
        if (blastClip(clip))
            hammerBlast(combat, view, host);
        else
            combat.fireWeapon(0, view, host);
    }
    if (c.hammer.time >= clipLength(view, clip)) c.hammer = PlayerCombat::Hammer{};
}

void hammerBlast(const Combat& combat, const CombatView& view, CombatHost& host) {
    const glm::vec3 P = view.player.position;
    const float knockCos = std::cos(kKnockDegrees * kDegToRad);
    const float knockSin = std::sin(kKnockDegrees * kDegToRad);
    const std::vector<Damageable*> targets = combat.damageables();
    for (Damageable* target : targets) {
        if (!target || !(target->health() > 0.0f) || target->faction() != 1) continue;
        const glm::vec3 at = target->position();
        const float d = glm::distance(at, P);
        const bool near = d > 0.0f && d < kNearEdge;
        const bool far = d > kNearEdge && d < kFarEdge;
        if (!near && !far) continue;
        DamageEvent event;
        glm::vec2 flat(at.x - P.x + 0.0001f, at.y - P.y);
        flat = glm::normalize(flat);
        event.direction = glm::vec3(flat, 0.0f);
        event.point = target->aimPoint();
        event.damageType = kHammerDamageType;
        if (near) {
            const float t = d / kNearEdge;
            event.amount = 1200.0f;
            const float k = (1.0f - t) * 500.0f + t * 400.0f;
            event.impulse = k * glm::vec3(knockCos * flat.x, knockCos * flat.y, knockSin);
            event.knock = true;
        } else {
            const float t = (d - kNearEdge) / (kFarEdge - kNearEdge);
            event.amount = (1.0f - t) * 400.0f + t * 100.0f;
        }
        target->applyDamage(event);
    }
    std::vector<std::pair<int, float>> ubers;
    for (const auto& [uid, at] : host.uberObjectPositions()) ubers.emplace_back(uid, glm::distance(at, P));
    for (const auto& [uid, d] : ubers) {
        if (d > 0.0f && d < kNearEdge) {
            host.damageUberObject(uid, kHammerDamageType, 1200.0f);
        } else if (d > kNearEdge && d < kFarEdge) {
            const float u = (d - kNearEdge) / (kFarEdge - kNearEdge);
            host.damageUberObject(uid, kHammerDamageType, (1.0f - u) * 400.0f + u * 100.0f);
        }
    }
}

} // namespace qz::game
