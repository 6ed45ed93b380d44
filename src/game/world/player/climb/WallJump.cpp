// The wall jump: the cling to a wall met in an unaimed jump, the short
// hold on it, the kick off backwards and sliding off.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Heading.h"
#include "game/world/player/MarkupSegment.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

const glm::vec3 kDown(0.0f, 0.0f, -1.0f);

/// The first ledge item with a segment within 2 of `point`; -1 none.
int ledgeThrough(const collision::CollisionMesh& mesh, glm::vec3 point) {
    for (size_t i = 0; i < mesh.markups.size(); ++i) {
        const formats::MarkupItem& item = mesh.markups[i];
        if (item.kind != 1) continue;
        for (size_t k = 0; k + 1 < item.points.size(); ++k) {
            const glm::vec3 a = item.points[k], b = item.points[k + 1];
            const glm::vec3 d = b - a;
            const float l2 = glm::dot(d, d);
            const glm::vec3 c = l2 <= 1e-6f ? a : a + d * std::clamp(glm::dot(point - a, d) / l2, 0.0f, 1.0f);
            if (glm::distance(c, point) <= 2.0f) return int(i);
        }
    }
    return -1;
}

} // namespace

bool Player::attachToWallJump() {
    PlayerState& s = current;
    if (!collision) return false;
    const float vz = s.velocity.z;
    if (!(tuning.wallJumpMinVz <= vz && vz <= tuning.wallJumpMaxVz)) return false;
    const glm::vec3 f = headingVector(s.yaw);
    const float speed = glm::length(glm::vec3(s.launchVelocity, vz + tuning.gravity * s.airTime));
    const float a = speed * tuning.wallJumpLookFrames / 30.0f;
    const glm::vec3 probe(a * f.x, a * f.y,
                          a * f.z - tuning.gravity / 900.0f * 0.5f * tuning.wallJumpLookFrames * tuning.wallJumpLookFrames);
    const float R = glm::length(probe);
    if (R < 0.001f) return false;
    const float u = anims && anims->restPositions.size() >= 2 ? anims->restPositions[1].z : 300.0f;
    const glm::vec2 hv(s.velocity);
    const glm::vec2 fd = glm::length(hv) > 300.0f ? glm::normalize(hv) : glm::vec2(f);
    const auto wallHit = [&](float height) {
        collision::CollisionHit h = collision->raycastDefault(s.position + glm::vec3(0, 0, u + height), probe / R, R);
        if (!h.hit) return h;
        const bool marked = h.piece < 0 && h.face < collision->faces.size() && (collision->faces[h.face].flags & 0x80);
        const glm::vec2 in = -glm::vec2(h.normal);
        if (marked || std::fabs(h.normal.z) > std::sin(glm::radians(tuning.wallJumpMaxTilt)) ||
            glm::dot(in, fd) < std::cos(glm::radians(tuning.wallJumpMaxLaunchAngle)) ||
            glm::dot(in, glm::vec2(f)) < std::cos(glm::radians(tuning.wallJumpMaxFacingAngle)))
            h.hit = false;
        return h;
    };
    if (!wallHit(tuning.wallJumpProbeHigh).hit) return false;
    const collision::CollisionHit low = wallHit(tuning.wallJumpProbeLow);
    if (!low.hit) return false;
    if (collision->raycastDefault(s.position, kDown, tuning.wallJumpGroundGap).hit) return false;
    if (glm::length(glm::vec2(low.point) - glm::vec2(s.takeoffPosition)) > tuning.wallJumpMaxDistance) return false;
    const glm::vec2 w = glm::normalize(glm::vec2(low.normal));
    s.attachNormal = glm::vec3(w, 0.0f);
    s.moveFrom = s.position;
    s.moveFromYaw = s.yaw;
    s.moveTo = glm::vec3(glm::vec2(low.point) + tuning.wallJumpStandOff * w, s.position.z);
    s.moveToYaw = std::atan2(-w.y, -w.x);
    s.velocity = glm::vec3(0.0f);
    s.attachMarkup = -1;
    s.attachSegment = 0;
    s.attachParam = 0.0f;
    s.attachDir = 1.0f;
    s.ropeTurnTime = 0.0f;
    s.state = ps::kWallJump;
    playClip("wall_jump_attach_air", false, false, 1.0f);
    return true;
}

void Player::wallJump(bool jumpPressed, float dt) {
    PlayerState& s = current;
    const glm::vec3 n = s.attachNormal;
    if (s.clip == "wall_jump_jump_back") {
        advanceClipTurning(dt);
        if (!clipDone()) return;
        s.yaw = std::atan2(n.y, n.x);
        s.airTime = 0.0f;
        s.launchAimed = false;
        s.takeoffPosition = s.position;
        s.attachMarkup = -1;
        s.fallStartZ = s.position.z;
        if (s.lastHangPointValid && collision) s.attachMarkup = ledgeThrough(*collision, s.lastHangPoint);
        LedgeGrabQuery q;
        q.start = q.grab2 = glm::vec3(s.position.x + 79.0139f * n.x, s.position.y + 79.0139f * n.y, s.position.z);
        q.grab1 = q.start + glm::vec3(0, 0, 372.9456f);
        q.vel = glm::vec3(n.x * tuning.wallJumpBackSpeed / 30.0f, n.y * tuning.wallJumpBackSpeed / 30.0f,
                          tuning.wallJumpBackUpSpeed / 30.0f);
        q.ref = s.position;
        q.dir = glm::vec2(n);
        q.horizon = 40.0f;
        q.minT = 1.0f;
        q.angle = glm::half_pi<float>();
        q.dist = 20.0f;
        q.classOn = true;
        q.mode = 3;
        q.context = 0;
        q.lineOfSight = true;
        const LedgeGrabResult t = findLedgeGrab(q);
        if (t.markupIndex >= 0) {
            s.state = ps::kHangJump;
            setAttachment(s, t.markupIndex, t.segment, t.distance, t.side);
            launchHangJump(tuning.wallJumpBackUpSpeed);
            return;
        }
        s.attachMarkup = -1;
        s.state = ps::kJump;
        s.velocity = glm::vec3(glm::vec2(n) * tuning.wallJumpBackSpeed, tuning.wallJumpBackUpSpeed);
        return;
    }
    if (s.clip == "wall_jump_detach_fall") {
        const glm::vec3 r = advanceClipTurning(dt);
        if (r.z < 0.0f && collision) {
            const collision::CollisionHit h = collision->raycastDefault(
                s.position + glm::vec3(0, 0, tuning.capsuleRadius), kDown, tuning.capsuleRadius - r.z);
            if (h.hit) {
                s.position.z = h.point.z;
                startFalling(glm::vec2(0.0f), 0.0f);
                return;
            }
        }
        s.position += r;
        if (clipDone()) startFalling(glm::vec2(0.0f), 0.0f);
        return;
    }
    s.ropeTurnTime += dt;
    const float h = std::min(1.0f, s.ropeTurnTime / 0.2f);
    s.position = s.moveFrom * (1.0f - h) + s.moveTo * h;
    s.yaw = wrapAngle(s.moveFromYaw + h * wrapAngle(s.moveToYaw - s.moveFromYaw));
    advanceClip(dt);
    if (jumpPressed && h == 1.0f && int(s.wallJumpCount) < tuning.wallJumpMaxCount) {
        s.yaw = s.moveToYaw;
        ++s.wallJumpCount;
        s.position = s.moveTo;
        playClip("wall_jump_jump_back", false, false, 1.0f);
        return;
    }
    if (h == 1.0f && s.clip == "wall_jump_attach_air") playClip("wall_jump_idle", true, false, 1.0f);
    if (s.ropeTurnTime >= 0.2f + tuning.wallJumpHoldTime) playClip("wall_jump_detach_fall", false, false, 1.0f);
}

} // namespace qz::game
