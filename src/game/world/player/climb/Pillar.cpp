// Pillars: the pillar state's climbs, slides, steps around the pillar,
// the climb onto the perch on top, the step off and the jumps off.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/ClipTracks.h"
#include "game/world/player/ClipTransition.h"
#include "game/world/player/Heading.h"
#include "game/world/player/climb/Pillar.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr float kStepAroundSpeed = 0.92399985f;

bool isSteeredPillarClip(std::string_view c) {
    return c == "pillar_attach_M" || c == "pillar_attach_ground" || c == "pillar_attach_perch" ||
           c == "pillar_climb_up" || c == "pillar_detach_perch" || c == "pillar_detach_ground";
}

} // namespace

PillarPerch findPerchOnPillar(std::span<const formats::MarkupItem> markups, const formats::MarkupItem& pillar) {
    const glm::vec3 p0 = pillar.points[0];
    for (size_t i = 0; i < markups.size(); ++i) {
        const formats::MarkupItem& perch = markups[i];
        if (perch.kind != 13 || perch.points.size() < 2) continue;
        for (size_t k = 0; k + 1 < perch.points.size(); ++k) {
            const glm::vec3 a = perch.points[k], b = perch.points[k + 1];
            const glm::vec2 d(b - a);
            const float l2 = glm::dot(d, d);
            const float t =
                l2 > 1e-4f ? std::clamp(glm::dot(glm::vec2(p0) - glm::vec2(a), d) / l2, 0.0f, 1.0f) : 0.0f;
            const glm::vec3 q = a + (b - a) * t;
            if (glm::length(glm::vec2(q) - glm::vec2(p0)) < 150.0f && std::fabs(q.z - p0.z) < 60.0f)
                return {int(i), q, int(k), t * std::sqrt(l2)};
        }
    }
    return {};
}

float pillarClimbSpeed(const AnimLibrary* library) {
    const anim::Clip* clip = library ? library->findClip("pillar_climb_up") : nullptr;
    if (!clip) return 1.0f;
    const float rise = library->clipEndOffset("pillar_climb_up").z;
    const float f = float(clipDuration(*clip)) * 312.0f / rise;
    // A clip that does not rise would play at an infinite or negative speed.
    return rise > 0.0f && std::isfinite(f) && f > 0.0f ? f : 1.0f;
}

void Player::startPillarClip(std::string_view clip, glm::vec3 target, float targetYaw) {
    PlayerState& s = current;
    s.moveFrom = s.position;
    s.moveFromYaw = s.yaw;
    s.moveTo = target;
    s.moveToYaw = targetYaw;
    playClip(clip, false, false, clip == "pillar_climb_up" ? pillarClimbSpeed(anims) : 1.0f);
}

void Player::climbPillar(bool jumpPressed, bool dropPressed, glm::vec2 m, glm::vec2 stick, float dt) {
    PlayerState& s = current;
    const formats::MarkupItem* pillar = markupItem(s.attachMarkup);
    if (!pillar || pillar->points.size() < 2) {
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    const glm::vec3 p0 = pillar->points[0];
    if (isSteeredPillarClip(s.clip)) {
        if (!advanceSteeredClip(dt)) return;
        if (s.clip == "pillar_detach_ground") {
            s.attachMarkup = -1;
            s.grabCooldown = 0.3f;
            switchTo(ps::kIdle, "ng_idle", true);
            return;
        }
        if (s.clip == "pillar_detach_perch") {
            const PillarPerch top = findPerchOnPillar(collision->markups, *pillar);
            if (top.markup >= 0) {
                s.state = ps::kPerch;
                s.attachMarkup = top.markup;
                s.attachSegment = top.segment;
                s.attachParam = top.distance;
                playClip("perch_idle", true, false, 1.0f);
                return;
            }
        }
        playClip("pillar_idle", true, false, 1.0f);
    }
    const glm::vec3 n = s.attachNormal;
    if (jumpPressed) {
        jumpOffPillar(m);
        return;
    }
    if (dropPressed) {
        s.grabCooldown = 0.3f;
        startFalling(100.0f * glm::vec2(n), 100.0f * n.z);
        playClip("pillar_detach_drop", false, false, 1.0f);
        return;
    }
    if (s.clip == "pillar_climb_right") {
        const glm::vec3 r = advanceClipTurning(dt);
        s.position = glm::vec3(p0.x, p0.y, s.position.z + r.z);
        s.attachNormal = -headingVector(s.yaw);
        if (!clipDone()) return;
    }
    const float low = pillar->points[1].z + 193.0f, high = std::max(low, p0.z - 341.8f);
    const bool slideHeld = stick.y < -0.5f && s.position.z > low;
    if (s.clip == "pillar_slide_down_start" || s.clip == "pillar_slide_down") {
        if (!slideHeld) {
            playClip("pillar_slide_down_stop", false, false, 1.0f);
            return;
        }
        if (s.clip == "pillar_slide_down_start" && clipDone()) playClip("pillar_slide_down", true, false, 1.0f);
        if (s.clip == "pillar_slide_down") {
            advanceClip(dt);
            const double fast = clipTransition("", "pillar_slide_down").start + 1.0 / 24.0;
            const float v = s.clipTime < fast ? 600.0f : 900.0f;
            s.position.z = std::max(low, s.position.z - v * dt);
        } else {
            s.position.z = std::max(low, s.position.z + advanceClip(dt).z);
        }
        return;
    }
    if (s.clip == "pillar_slide_down_stop" && !clipDone()) {
        s.position.z = std::max(low, s.position.z + advanceClip(dt).z);
        return;
    }
    if (stick.y > 0.5f) {
        if (s.position.z < high - 1.0f) {
            const float rise = anims ? anims->clipEndOffset("pillar_climb_up").z : 0.0f;
            startPillarClip("pillar_climb_up", glm::vec3(s.position.x, s.position.y, std::min(s.position.z + rise, high)),
                            s.yaw);
            return;
        }
        const PillarPerch top = findPerchOnPillar(collision->markups, *pillar);
        if (top.markup >= 0) {
            startPillarClip("pillar_detach_perch", top.point, s.yaw);
            return;
        }
    } else if (stick.y < -0.5f) {
        if (s.position.z > low + 1.0f) {
            playClip("pillar_slide_down_start", false, false, 1.0f);
            s.position.z = std::max(low, s.position.z + advanceClip(dt).z);
        } else {
            const glm::vec3 e = anims ? anims->clipEndOffset("pillar_detach_ground") : glm::vec3(0.0f);
            startPillarClip("pillar_detach_ground", s.position + rotateByYaw(s.yaw, e), s.yaw + glm::pi<float>());
        }
        return;
    } else if (std::fabs(stick.x) > 0.5f) {
        playClip("pillar_climb_right", false, stick.x < 0.0f, kStepAroundSpeed);
        return;
    }
    playClip("pillar_idle", true, false, 1.0f);
    advanceClip(dt);
    s.position.x = p0.x;
    s.position.y = p0.y;
}

void Player::jumpOffPillar(glm::vec2 m) {
    PlayerState& s = current;
    const glm::vec3 n = s.attachNormal;
    glm::vec2 l(n);
    float a = 0.0f;
    bool back = true;
    if (glm::length(m) > 0.5f) {
        l = m / glm::length(m);
        a = glm::degrees(std::atan2(l.y * n.x - l.x * n.y, l.y * n.y + l.x * n.x));
        back = std::fabs(a) > 155.0f;
    }
    float push = 0.0f;
    for (const float h : {tuning.capsuleRadius, tuning.standHeight * 0.5f, tuning.standHeight - tuning.capsuleRadius}) {
        const glm::vec3 from(glm::vec2(s.position) + 300.0f * l, s.position.z + h);
        const collision::CollisionHit hit = collision->raycastDefault(from, glm::vec3(-l, 0.0f), 300.0f);
        if (hit.hit) push = std::max(push, 300.0f - hit.distance + tuning.capsuleRadius + 1.0f);
    }
    s.position.x += l.x * push;
    s.position.y += l.y * push;
    s.attachMarkup = -1;
    s.state = ps::kJump;
    s.grabCooldown = 0.3f;
    s.fallStartZ = s.position.z;
    s.velocity = glm::vec3(1668.9f * l, 853.5f);
    if (back) {
        playClip("pillar_jump_back", false, false, 1.0f);
        return;
    }
    s.yaw = std::atan2(l.y, l.x);
    const float abs = std::fabs(a);
    const char* clip = abs <= 78.0f ? "pillar_jump_forward" : abs <= 112.0f ? "pillar_jump_right" : "pillar_jump_back_45R";
    playClip(clip, false, a > 22.0f, 1.0f);
}

} // namespace qz::game
