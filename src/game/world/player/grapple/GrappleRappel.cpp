// The rappel on the grapple rope: walking along the wall, climbing and
// lowering, the wall pump, the wall's end and bottom edge, the ground
// under the feet and the rappel's clips.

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

const glm::vec3 kDown(0.0f, 0.0f, -1.0f);
constexpr float kRappelMaxSpeed = 2939.3174f;

} // namespace

void Player::grappleRappel(const Actions& actions, bool jumpPressed, bool dropPressed, float dt) {
    PlayerState& s = current;
    const glm::vec3 n = s.attachNormal;
    const glm::vec3 t(-n.y, n.x, 0.0f);
    const glm::vec2 a(actions.right, actions.forward);
    const glm::vec2 w = actions.right * glm::vec2(t) - actions.forward * glm::vec2(n);
    if (jumpPressed) {
        jumpOffRope(w);
        return;
    }
    if (dropPressed) {
        releaseGrapple(false);
        return;
    }
    const float limit = ropeLimitOrDefault();
    const float minRope = anims ? anims->grapple.grappleMinRope : GrappleTuning{}.grappleMinRope;
    float sideAmount = 0.0f, upAmount = 0.0f, side = 0.0f, rate = 0.0f;
    const bool lowering = actions.interact && std::fabs(actions.forward) > std::fabs(actions.right) && actions.forward < -0.2f;
    if (glm::length(a) >= 0.35f) {
        if (!actions.interact) {
            side = actions.right;
            sideAmount = std::fabs(side);
        } else if (std::fabs(actions.forward) > std::fabs(actions.right)) {
            upAmount = std::fabs(actions.forward);
            rate = actions.forward > 0.0f ? actions.forward * 1042.9836f : actions.forward * 1327.4337f;
        }
    }
    s.ropeLength = std::min(limit, std::max(minRope, s.ropeLength - rate * dt));
    const glm::vec3 pivot = s.ropePivot();
    const glm::vec3 oldFeet = s.position;
    const glm::vec3 r = ropeHand(oldFeet) - pivot;
    const float rl = glm::length(r);
    const float angle = rl > 1.0f ? std::acos(std::clamp(-r.z / rl, -1.0f, 1.0f)) : 0.0f;
    glm::vec3 v = s.velocity;
    const bool swingingOut = v.x * r.x + v.y * r.y > 0.0f && angle > 0.9599311f;
    if (sideAmount > upAmount && (rl <= 1.0f || angle <= 0.9599311f || glm::dot(r, t) * side <= 0.0f)) {
        const float acc = 900.0f * ropePumpGain(rl, limit, true, true) * side * dt;
        v.x += acc * t.x;
        v.y += acc * t.y;
    }
    if (rl > 1.0f && swingingOut) v *= 1.0f - std::min(1.3636364f * dt, 1.0f);
    const float speed = glm::length(v);
    if (speed > kRappelMaxSpeed) v *= kRappelMaxSpeed / speed;
    v.z -= tuning.gravity * dt;
    v -= glm::dot(v, n) * n;
    if (sideAmount < 0.2f) v *= std::exp(-3.0f * dt);
    glm::vec3 feet = oldFeet + v * dt;
    s.constrainRope(feet, v);
    const auto hangFree = [&](std::string_view clip, bool loop) {
        s.state = ps::kGrappleSwing;
        s.position = feet;
        s.velocity = v;
        updateRopeBends(ropeHand(oldFeet), ropeHand(feet));
        playClip(clip, loop, false, 1.0f);
    };
    if (!collision) {
        hangFree("grapple_rappel_idle", true);
        return;
    }
    if (lowering && !collision->raycastDefault(feet - glm::vec3(0, 0, 110.6195f), -n, 553.0974f).hit) {
        hangFree("grapple_rappel_overhang_descend_begin", false);
        return;
    }
    const collision::CollisionHit wall =
        collision->raycastDefault(feet + 50.0f * n, -n, tuning.wallClearance + 200.0f);
    if (!wall.hit || wall.piece >= 0 || std::fabs(wall.normal.z) > 0.35f) {
        const collision::CollisionHit g = collision->raycastDefault(feet + glm::vec3(0, 0, 50), kDown, 60.0f);
        if (g.hit && isWalkableHit(g, glm::vec2(feet))) {
            s.position = glm::vec3(glm::vec2(feet), g.point.z);
            standFromRope();
            return;
        }
        hangFree("grapple_rappel_idle", true);
        return;
    }
    const glm::vec3 wn(glm::normalize(glm::vec2(wall.normal)), 0.0f);
    feet = glm::vec3(glm::vec2(wall.point) + tuning.wallClearance * glm::vec2(wn), feet.z);
    s.constrainRopeOnWall(feet, wn);
    s.attachNormal = wn;
    s.yaw = std::atan2(-wn.y, -wn.x);
    const float probe = v.z < 0.0f ? 60.0f : sideAmount > upAmount ? (v.z > 0.0f ? 110.0f : 60.0f) : 0.0f;
    if (probe > 0.0f) {
        const collision::CollisionHit g = collision->raycastDefault(feet + glm::vec3(0, 0, 50), kDown, probe);
        if (g.hit && isWalkableHit(g, glm::vec2(feet))) {
            if (upAmount >= sideAmount || glm::dot(s.grappleAnchor - feet, t) * side <= 0.0f) {
                s.position = glm::vec3(glm::vec2(feet), g.point.z);
                standFromRope();
                return;
            }
            if (v.z < 0.0f) {
                feet.z = std::max(g.point.z, feet.z);
                v.z = 0.0f;
                s.ropeLength = std::min(limit, s.ropeBendLength() + glm::distance(ropeHand(feet), pivot));
            }
        }
    }
    s.position = feet;
    s.velocity = v;
    updateRopeBends(ropeHand(oldFeet), ropeHand(feet));
    if (isWallEntryClip(s.clip) && !clipDone()) {
        advanceClip(dt);
        return;
    }
    if (upAmount >= 0.2f || sideAmount >= 0.2f) {
        std::string clip;
        if (upAmount >= sideAmount)
            clip = actions.forward >= 0.0f ? "grapple_rappel_up" : "grapple_rappel_down";
        else
            clip = std::string(sideAmount > 0.6f ? "grapple_rappel_" : "grapple_rappel_walk_") + (side > 0.0f ? "right" : "left");
        playClip(clip, true, false, 1.0f);
        advanceClip(dt);
        return;
    }
    if (!isWallEntryClip(s.clip)) playClip("grapple_rappel_wall_land", false, false, 1.0f);
}

} // namespace qz::game
