// The grapple rope's states: the dispatch of the four grapple states, the
// throw, the pull of mounted objects, the release, the jump off the rope,
// the ends standing and on a wall, and the run from the rope's foot onto a
// wall.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/grapple/GrappleRope.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr uint8_t kMounted = 3;
constexpr uint8_t kWall = 1;
const glm::vec3 kDown(0.0f, 0.0f, -1.0f);

} // namespace

bool isWallEntryClip(std::string_view clip) {
    return clip.starts_with("ng_ground_to_wallrun") || clip.starts_with("grapple_rappel_wall_land") ||
           clip == "grapple_rappel_free_overhang_ascend";
}

float ropePumpGain(float length, float limit, bool forward, bool wall) {
    constexpr float kBand1 = 948.16693f, kBand2 = 2844.5007f;
    float reduced = length, base = kBand1, g0 = 0.0f, g1 = 0.0f;
    if (length < kBand1) {
        g0 = wall ? 1.89633f : 3.00253f;
        g1 = wall ? 2.52845f : forward ? 3.16056f : 3.00253f;
    } else if (length < kBand2) {
        reduced = length - kBand1;
        base = 1896.3337f;
        g0 = wall ? 3.16056f : forward ? 3.00253f : 3.31858f;
        g1 = wall ? 3.9507f : forward ? 3.16056f : 3.47661f;
    } else {
        reduced = length - kBand2;
        base = std::max(2845.5007f, limit) - kBand2;
        g0 = wall ? 5.53097f : forward ? 4.26675f : 4.42478f;
        g1 = wall ? 6.32111f : forward ? 4.42478f : 4.74083f;
    }
    const float q = std::clamp(reduced / base, 0.0f, 1.0f);
    return (1.0f - q) * g0 + q * g1;
}

void Player::tickGrapple(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 m, float dt) {
    PlayerState& s = current;
    if (s.grappleTarget == 0 || !(s.ropeLength > 0.0f)) {
        startFalling(glm::vec2(s.velocity), s.velocity.z);
        return;
    }
    switch (s.state) {
    case ps::kGrappleThrow:
        advanceClip(dt);
        if (!clipDone()) return;
        if (s.grappleKind == kMounted) {
            s.state = ps::kGrapplePull;
            grapplePull(actions, false, false, glm::vec2(0.0f), dt);
        } else if (!tryRopeWallRun(m)) {
            s.state = ps::kGrappleSwing;
            playClip("grapple_rappel_idle", true, false, 1.0f);
        }
        return;
    case ps::kGrapplePull: grapplePull(actions, jumpPressed, dropPressed, m, dt); return;
    case ps::kGrappleSwing: grappleSwing(actions, jumpPressed, dropPressed, m, dt); return;
    case ps::kGrappleRappel: grappleRappel(actions, jumpPressed, dropPressed, dt); return;
    default: return;
    }
}

void Player::grapplePull(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 m, float dt) {
    PlayerState& s = current;
    if (jumpPressed) {
        releaseGrapple(true);
        return;
    }
    if (dropPressed) {
        releaseGrapple(false);
        return;
    }
    const float length = glm::length(m);
    if (!actions.interact && length > 0.2f) {
        const glm::vec2 d = m / length;
        const glm::vec2 step = d * 350.0f * dt;
        const glm::vec3 after = ropeHand(s.position + glm::vec3(step, 0.0f));
        if (glm::distance(after, s.grappleAnchor) <= ropeLimitOrDefault()) {
            s.yaw = std::atan2(d.y, d.x);
            moveGrounded(step, dt);
            if (s.state == ps::kGrapplePull) {
                s.ropeLength = std::max(s.ropeLength, glm::distance(ropeHand(s.position), s.grappleAnchor));
                playClip("ng_walk", true, false, 1.0f);
                advanceClip(dt);
            } else {
                s.grappleTarget = 0;
                s.ropeBendCount = 0;
            }
        }
        return;
    }
    s.velocity = glm::vec3(0.0f);
    const float h = s.grappleAnchor.z - s.position.z;
    // The pull clip runs on with the tick.
    playClip(h > kRopeHandRaise    ? "grapple_pull_up_light"
             : h < -kRopeHandRaise ? "grapple_pull_down_light"
                                   : "grapple_pull_mid_light",
             true, false, 1.0f);
    advanceClip(dt);
}

void Player::clearRope() {
    PlayerState& s = current;
    s.grappleKind = 0;
    s.grappleTarget = 0;
    s.ropeLength = 0.0f;
    s.ropeBendCount = 0;
    s.ropeLimit = 0.0f;
    s.flightTime = 0.0f;
    s.badAttachTime = 0.0f;
    s.ropeTurnTime = 0.0f;
}

void Player::releaseGrapple(bool jumpOff) {
    PlayerState& s = current;
    if (s.grappleKind == kMounted) {
        clearRope();
        s.state = ps::kIdle;
        s.velocity = glm::vec3(0.0f);
        playClip("ng_idle", true, false, 1.0f);
        return;
    }
    if (jumpOff) {
        jumpOffRope(glm::vec2(0.0f));
        return;
    }
    clearRope();
    s.state = ps::kJump;
    s.fallStartZ = s.position.z;
    playClip("NG_InAir_Feet_Forward_stage3", true, false, 1.0f);
}

void Player::jumpOffRope(glm::vec2 direction) {
    PlayerState& s = current;
    std::string_view clip = "grapple_rappel_free_jumpoff";
    if (s.state == ps::kGrappleRappel) {
        const glm::vec2 n(s.attachNormal);
        const glm::vec2 t(-n.y, n.x);
        if (glm::length(direction) >= 0.35f && std::fabs(glm::dot(direction, t)) > std::fabs(glm::dot(direction, n))) {
            const float sign = glm::dot(direction, t) > 0.0f ? 1.0f : -1.0f;
            s.yaw = std::atan2(sign * t.y, sign * t.x);
            s.velocity = glm::vec3(1374.8422f * sign * t, 1327.4337f);
            clip = sign > 0.0f ? "grapple_rappel_jumpoff_right" : "grapple_rappel_jumpoff_left";
        } else {
            s.yaw = std::atan2(n.y, n.x);
            s.velocity = glm::vec3(1611.8838f * n, 1327.4337f);
            clip = "grapple_rappel_jumpoff_back";
        }
        if (!findClip(clip)) clip = "grapple_rappel_free_jumpoff";
    } else {
        const glm::vec2 f(headingVector(s.yaw));
        const float speed = std::max(1896.3339f, 0.45f * glm::length(glm::vec2(s.velocity)));
        s.velocity = glm::vec3(speed * f, std::max(1422.2502f, 0.85f * s.velocity.z));
    }
    clearRope();
    s.takeoffPosition = s.position;
    s.launchAimed = false;
    s.state = ps::kJump;
    s.fallStartZ = s.position.z;
    playClip(clip, false, false, 1.0f);
}

void Player::standFromRope() {
    PlayerState& s = current;
    clearRope();
    s.state = ps::kIdle;
    s.velocity = glm::vec3(0.0f);
    playClip("ng_idle", true, false, 1.0f);
}

void Player::attachRopeToWall(const collision::CollisionHit& wall, std::string_view clip, glm::vec2 velocity,
                              float verticalVelocity) {
    PlayerState& s = current;
    s.state = ps::kGrappleRappel;
    s.flightTime = s.badAttachTime = s.ropeTurnTime = 0.0f;
    glm::vec2 n(wall.normal);
    n = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec2(1.0f, 0.0f);
    s.attachNormal = glm::vec3(n, 0.0f);
    s.yaw = std::atan2(-n.y, -n.x);
    glm::vec3 v(velocity, verticalVelocity);
    v -= glm::dot(v, s.attachNormal) * s.attachNormal;
    s.velocity = v;
    s.position = glm::vec3(glm::vec2(wall.point) + tuning.wallClearance * n, s.position.z);
    s.constrainRopeOnWall(s.position, s.attachNormal);
    playClip(clip, false, false, 1.0f);
}

bool Player::tryRopeWallRun(glm::vec2 m) {
    PlayerState& s = current;
    if (s.grappleKind != kWall || !collision || glm::length(m) < 0.5f) return false;
    if (ropeHand(s.position).z > s.grappleAnchor.z) return false;
    const collision::CollisionHit ground = collision->raycastDefault(s.position + glm::vec3(0, 0, 50), kDown, 80.0f);
    if (!ground.hit || !isWalkableHit(ground, glm::vec2(s.position))) return false;
    const collision::CollisionHit near = collision->closestPoint(0x77, s.grappleAnchor, 300.0f);
    if (!near.hit || std::fabs(near.normal.z) > 0.35f) return false;
    glm::vec2 n(near.normal);
    if (glm::length(n) <= 0.0f) return false;
    n = glm::normalize(n);
    if (glm::dot(n, glm::vec2(s.position) - glm::vec2(near.point)) < 0.0f) n = -n;
    const collision::CollisionHit wall =
        collision->raycastDefault(s.position + glm::vec3(0, 0, 150), glm::vec3(-n, 0.0f), 400.0f + tuning.wallClearance);
    if (!wall.hit || wall.piece >= 0 || std::fabs(wall.normal.z) > 0.35f) return false;
    const glm::vec2 wn = glm::normalize(glm::vec2(wall.normal));
    const glm::vec2 u(-wn.y, wn.x);
    const float c = glm::dot(m, u);
    if (std::fabs(c) < 0.5f || !(glm::dot(glm::vec2(s.grappleAnchor) - glm::vec2(s.position), u) * c > 0.0f)) return false;
    const float sign = c > 0.0f ? 1.0f : -1.0f;
    attachRopeToWall(wall, c > 0.0f ? "ng_ground_to_wallrun_right" : "ng_ground_to_wallrun_left", 700.0f * u * sign,
                     350.0f);
    return true;
}

} // namespace qz::game
