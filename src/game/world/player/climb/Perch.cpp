// Perches (kind 13): the grab from the ground or the air, turning on the
// spot, the jumps and the climb down onto the pillar underneath.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Heading.h"
#include "game/world/player/climb/Pillar.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace ps = player_state;

bool Player::attachToPerch(bool inAir) {
    PlayerState& s = current;
    if (s.grabCooldown > 0.0f || !collision) return false;
    const glm::vec2 xy(s.position);
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& item = collision->markups[i];
        if (item.kind != 13 || item.points.size() < 2) continue;
        for (size_t k = 0; k + 1 < item.points.size(); ++k) {
            const glm::vec3 a = item.points[k], b = item.points[k + 1];
            const glm::vec2 d(b - a);
            const float l2 = glm::dot(d, d);
            if (!(l2 >= 1e-4f)) continue;
            const float t = std::clamp(glm::dot(xy - glm::vec2(a), d) / l2, 0.0f, 1.0f);
            const glm::vec3 c = a + (b - a) * t;
            if (glm::length(glm::vec2(c) - xy) > 90.0f || !(c.z - 600.0f <= s.position.z && s.position.z <= c.z + 200.0f))
                continue;
            const glm::vec2 u = d / std::sqrt(l2);
            const glm::vec2 rel = xy - glm::vec2(a);
            const bool onRight = u.x * rel.y - u.y * rel.x < 0.0f;
            const glm::vec2 normal = onRight ? glm::vec2(-u.y, u.x) : glm::vec2(u.y, -u.x);
            s.attachMarkup = int(i);
            s.attachSegment = int(k);
            s.attachParam = t * std::sqrt(l2);
            s.position = c;
            s.yaw = std::atan2(normal.y, normal.x);
            s.velocity.x = s.velocity.y = 0.0f;
            s.state = ps::kPerch;
            playClip(inAir ? "perch_attach_air" : "perch_attach_ground", false, false, 1.0f);
            return true;
        }
    }
    return false;
}

void Player::perch(bool jumpPressed, bool dropPressed, glm::vec2 m, float dt) {
    PlayerState& s = current;
    if (s.clip.starts_with("perch_turn_right")) {
        advanceClipTurning(dt);
        if (!clipDone()) return;
        playClip("perch_idle", true, false, 1.0f);
    }
    if ((s.clip == "perch_attach_ground" || s.clip == "perch_attach_air") && !clipDone()) {
        advanceClip(dt);
        return;
    }
    const float magnitude = glm::length(m);
    if (jumpPressed) {
        s.attachMarkup = -1;
        s.state = ps::kJump;
        s.fallStartZ = s.position.z;
        if (magnitude > 0.5f) {
            const glm::vec3 h = headingVector(s.yaw);
            s.velocity = glm::vec3(2229.6f * h.x, 2229.6f * h.y, 1276.2001f);
            if (!attachFromJump(false, false, {74.32f, 42.54f}, 0.0f, glm::half_pi<float>())) aimJumpLanding();
            playClip("perch_jump_forward", false, false, 1.0f);
        } else {
            s.velocity = glm::vec3(0, 0, 1896.2999f);
            playClip("perch_jump_up", false, false, 1.0f);
        }
        return;
    }
    if (!dropPressed) {
        if (magnitude > 0.5f) {
            const float d = wrapAngle(std::atan2(m.y, m.x) - s.yaw);
            if (std::fabs(d) > 0.4f) {
                const float a = std::fabs(d);
                if (a < 1.18f) playClip("perch_turn_right_45", false, d > 0.0f, 1.0f);
                else if (a < 2.36f) playClip("perch_turn_right_90", false, d > 0.0f, 1.0f);
                else playClip("perch_turn_right_180", false, false, 1.0f);
                return;
            }
        }
        playClip("perch_idle", true, false, 1.0f);
        advanceClip(dt);
        return;
    }
    const int held = s.attachMarkup;
    for (size_t i = 0; collision && i < collision->markups.size(); ++i) {
        const formats::MarkupItem& pillar = collision->markups[i];
        if (pillar.kind != 15 || pillar.points.size() < 2) continue;
        if (findPerchOnPillar(collision->markups, pillar).markup != held) continue;
        s.moveFromYaw = s.moveToYaw = s.yaw;
        s.attachMarkup = int(i);
        s.attachNormal = -headingVector(s.yaw);
        s.moveFrom = s.position;
        const float e = anims ? anims->clipEndOffset("pillar_attach_perch").z : 0.0f;
        s.moveTo = glm::vec3(pillar.points[0].x, pillar.points[0].y,
                             std::max(s.position.z + e, pillar.points[1].z + 193.0f));
        s.state = ps::kPillar;
        playClip("pillar_attach_perch", false, false, 1.0f);
        return;
    }
    s.attachMarkup = -1;
    startFalling(glm::vec2(0.0f), 0.0f);
    playClip("perch_detach_drop", false, false, 1.0f);
}

} // namespace qz::game
