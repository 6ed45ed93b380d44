// The swing on the grapple rope: standing at the rope's foot, climbing and
// lowering, turning, pumping, the pendulum flight with its collisions,
// and the swing's clips.

#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/grapple/GrappleRope.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace qz::game {
namespace ps = player_state;
namespace {

const glm::vec3 kDown(0.0f, 0.0f, -1.0f);
constexpr float kStickDead = 0.35f;
constexpr float kClimbInput = 0.4627f;
constexpr float kPumpInput = 0.78356f;
constexpr float kOutwardDamping = 1.3636364f;
constexpr float kSettleDamping = 0.5454545f;
constexpr float kSwingMaxSpeed = 11378.003f;

float ropeAngle(glm::vec3 r) {
    const float l = glm::length(r);
    return l > 1.0f ? std::acos(std::clamp(-r.z / l, -1.0f, 1.0f)) : 0.0f;
}

void damp(glm::vec3& v, float c, float dt) { v *= 1.0f - std::min(c * dt, 1.0f); }

} // namespace

bool Player::ropeFootStep(bool jumpPressed, glm::vec2 m, float dt) {
    PlayerState& s = current;
    const glm::vec3 start = ropeHand(s.position);
    s.flightTime = s.badAttachTime = s.ropeTurnTime = 0.0f;
    const float length = glm::length(m);
    if (length > 0.2f) {
        const glm::vec2 d = m / length;
        if (jumpPressed) {
            s.yaw = std::atan2(d.y, d.x);
            s.velocity = glm::vec3(tuning.runUpJumpSpeed * d, tuning.runUpJumpUpSpeed);
            playClip("grapple_rappel_free_jumpon", false, false, 1.0f);
            return true;
        }
        s.velocity = glm::vec3(0.0f);
        const glm::vec2 step = d * 300.0f * dt;
        const float limit = ropeLimitOrDefault();
        if (s.ropeBendLength() + glm::distance(ropeHand(s.position + glm::vec3(step, 0.0f)), s.ropePivot()) <= limit) {
            s.yaw = std::atan2(d.y, d.x);
            moveGrounded(step, dt);
            if (s.state == ps::kGrappleSwing) {
                playClip("ng_walk", true, false, 1.0f);
            } else if (s.state == ps::kFall && ropeHand(s.position).z < s.ropePivot().z) {
                s.state = ps::kGrappleSwing;
                playClip("grapple_rappel_free_swing_forward", true, false, 1.0f);
                return true;
            } else {
                s.grappleTarget = 0;
                s.ropeBendCount = 0;
                s.ropeLength = s.ropeLimit = 0.0f;
                s.grappleKind = 0;
                return true;
            }
        } else {
            playClip("ng_idle", true, false, 1.0f);
        }
    } else {
        if (jumpPressed) {
            s.velocity = glm::vec3(0, 0, tuning.jumpUpSpeed);
            playClip("grapple_rappel_free_jumpon", false, false, 1.0f);
            return true;
        }
        s.velocity = glm::vec3(0.0f);
        playClip("ng_idle", true, false, 1.0f);
    }
    playClip(s.clip, true, false, 1.0f);
    advanceClip(dt);
    updateRopeBends(start, ropeHand(s.position));
    const float grappleMin = anims ? anims->grapple.grappleMinRope : GrappleTuning{}.grappleMinRope;
    s.ropeLength = std::min(ropeLimitOrDefault(),
                            std::max(grappleMin, s.ropeBendLength() + glm::distance(ropeHand(s.position), s.ropePivot())));
    return true;
}

void Player::grappleSwing(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 m, float dt) {
    PlayerState& s = current;
    if (dropPressed) {
        releaseGrapple(false);
        return;
    }
    if (tryRopeWallRun(m)) return;
    if (collision && s.velocity.z <= 0.0f) {
        const collision::CollisionHit foot = collision->raycastDefault(s.position + glm::vec3(0, 0, 20), kDown, 30.0f);
        if (foot.hit && isWalkableHit(foot, glm::vec2(s.position)) && ropeFootStep(jumpPressed, m, dt)) return;
    }
    if (jumpPressed) {
        jumpOffRope(m);
        return;
    }
    const float limit = ropeLimitOrDefault();
    const float minRope = anims ? anims->grapple.grappleMinRope : GrappleTuning{}.grappleMinRope;
    glm::vec3 v = s.velocity;
    const bool jumpingOn = s.clip == "grapple_rappel_free_jumpon";
    const glm::vec3 pivot = s.ropePivot();
    const glm::vec3 oldFeet = s.position;
    const glm::vec3 r = ropeHand(oldFeet) - pivot;
    const float angle = ropeAngle(r);
    const float outward = v.x * r.x + v.y * r.y;
    const glm::vec2 f(std::cos(s.yaw), std::sin(s.yaw));
    const glm::vec2 a(actions.right, actions.forward);
    const float al = glm::length(a);
    float k = 0.0f, fwd = 0.0f, side = 0.0f;
    if (al >= kStickDead) {
        k = std::min(al, 1.0f);
        fwd = actions.forward / al;
        side = -actions.right / al;
    }
    std::string chosen;
    const auto turn = [&] {
        s.ropeTurnTime += dt;
        const float e = std::min(s.ropeTurnTime / 1.6666666f, 1.0f);
        const float rate = dt * 1.8325957f * (1.0f - std::cos(glm::pi<float>() * e)) / 2.0f;
        s.yaw += side > 0.0f ? rate : -rate;
        const char* clip = side > 0.0f ? "grapple_rappel_free_rotate_left" : "grapple_rappel_free_rotate_right";
        if (chosen.empty() && findClip(clip)) chosen = clip;
    };
    const auto turnRule = [&] {
        if (std::fabs(side) > kClimbInput) turn();
        else s.ropeTurnTime = 0.0f;
    };
    if (actions.interact) {
        s.flightTime = s.badAttachTime = 0.0f;
        if (std::fabs(fwd) > kClimbInput && angle <= 0.6981317f) {
            if (fwd > 0.0f) {
                for (int q = 0; q < 4; ++q) {
                    const float yaw = s.yaw + float(q) * glm::half_pi<float>();
                    const glm::vec3 dir = headingVector(yaw);
                    const collision::CollisionHit h =
                        collision ? collision->raycastDefault(oldFeet + glm::vec3(0, 0, 316.0556f), dir, 63.2111f)
                                  : collision::CollisionHit{};
                    if (!h.hit || h.piece >= 0 || std::fabs(h.normal.z) >= 0.5f) continue;
                    const glm::vec3 from = h.point - 31.605f * h.normal - glm::vec3(0, 0, 158.025f);
                    const collision::CollisionHit top = collision->raycastDefault(from, glm::vec3(0, 0, 1), 173.8275f);
                    const float hz = top.hit ? top.point.z : h.point.z;
                    if (hz < pivot.z - 158.025f) {
                        attachRopeToWall(h, "grapple_rappel_free_overhang_ascend", glm::vec2(0.0f), 0.0f);
                        return;
                    }
                }
                s.ropeLength = std::max(minRope, s.ropeLength - fwd * 711.1251f * k * dt);
                chosen = "grapple_rappel_free_ascend";
            } else {
                s.ropeLength = std::min(limit, s.ropeLength - fwd * 1232.617f * k * dt);
                chosen = "grapple_rappel_free_descend";
            }
        }
        if (angle > 0.7853982f && outward > 0.0f) damp(v, kOutwardDamping, dt);
        turnRule();
        if (outward > 0.0f) damp(v, kSettleDamping, dt);
    } else {
        if (fwd > kPumpInput) {
            s.badAttachTime = 0.0f;
            s.flightTime = 1.0f / 3.0f;
        } else if (fwd < -kPumpInput) {
            s.badAttachTime += dt;
            if (s.badAttachTime <= 5.0f) {
                if (s.flightTime > 0.0f) s.flightTime = 1.0f / 3.0f;
            } else {
                s.flightTime = 0.0f;
            }
        } else {
            s.badAttachTime = 0.0f;
            s.flightTime = std::max(0.0f, s.flightTime - dt);
        }
        if (angle > 0.7853982f && outward > 0.0f) {
            damp(v, kOutwardDamping, dt);
            if (s.flightTime == 0.0f) {
                turnRule();
                damp(v, kSettleDamping, dt);
            }
        } else if (s.flightTime > 0.0f) {
            s.ropeTurnTime = 0.0f;
            const float c = glm::dot(glm::vec2(v), f);
            const float g = c >= 0.0f ? 1.0f : -1.0f;
            const float gain = ropePumpGain(glm::length(r), limit, c >= 0.0f, false);
            const float acc = 900.0f * gain * g * k * dt;
            v.x += acc * f.x;
            v.y += acc * f.y;
            const glm::vec3 w = glm::cross(r, glm::vec3(f, 0.0f));
            const float vl = glm::length(v);
            if (glm::length(w) > 0.001f && vl > 0.001f) {
                const glm::vec3 n = glm::normalize(w);
                const float bound = std::fabs(glm::dot(n, v) / vl) * dt * 57.272728f;
                v -= std::clamp(glm::dot(n, v), -bound, bound) * n;
            }
        } else {
            turnRule();
            if (outward > 0.0f) damp(v, kSettleDamping, dt);
        }
    }
    if (!jumpingOn) v *= std::pow(0.978f, 30.0f * dt);
    const float speed = glm::length(v);
    if (speed > kSwingMaxSpeed) v *= kSwingMaxSpeed / speed;
    glm::vec3 feet(glm::vec2(oldFeet) + glm::vec2(v) * dt, 0.0f);
    v.z -= tuning.gravity * dt;
    feet.z = oldFeet.z + v.z * dt;
    if (jumpingOn && (v.z > 0.0f || (collision && collision->raycastDefault(feet + glm::vec3(0, 0, 50), kDown, 366.0f).hit)))
        s.ropeLength = std::min(limit, std::max(minRope, s.ropeBendLength() + glm::distance(ropeHand(feet), pivot)));
    s.constrainRope(feet, v);
    if (swingCollision(oldFeet, feet, v, jumpingOn)) return;
    if (jumpingOn) {
        s.position = feet;
        s.velocity = v;
        updateRopeBends(ropeHand(oldFeet), ropeHand(feet));
        advanceClip(dt);
        return;
    }
    if (collision && glm::length(glm::vec2(feet) - glm::vec2(pivot)) > 0.3f * s.ropeFreeLength()) {
        const collision::CollisionHit g = collision->raycastDefault(feet + glm::vec3(0, 0, 50), kDown, 90.0f);
        const bool fits = v.z <= 0.0f ? oldFeet.z > g.point.z + 2.0f : feet.z >= g.point.z - 20.0f;
        if (g.hit && g.normal.z >= tuning.walkableNormalZ && fits && isWalkableHit(g, glm::vec2(feet))) {
            s.position = glm::vec3(glm::vec2(feet), g.point.z);
            standFromRope();
            return;
        }
    }
    s.position = feet;
    s.velocity = v;
    updateRopeBends(ropeHand(oldFeet), ropeHand(feet));
    swingClip(chosen, dt);
}

bool Player::swingCollision(glm::vec3 oldFeet, glm::vec3& feet, glm::vec3& v, bool jumpingOn) {
    PlayerState& s = current;
    const glm::vec3 m = feet - oldFeet;
    if (!collision || !(glm::length(m) > 0.0001f)) return false;
    const glm::vec3 centre = oldFeet + glm::vec3(0, 0, tuning.wallClearance);
    collision::CollisionHit h = collision->sweepCapsule(0x77, centre, centre, tuning.wallClearance, m);
    h = collision->sweepCapsulePieces(0x77, centre, centre, tuning.wallClearance, m, h);
    if (!h.hit || h.piece >= 0) return false;
    if (std::fabs(h.normal.z) <= 0.35f && glm::dot(h.normal, v) < 0.0f) {
        glm::vec2 n(h.normal);
        n = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec2(1, 0);
        const float sd = v.y * n.x - v.x * n.y;
        const char* clip = sd > 150.0f    ? "grapple_rappel_wall_land_right"
                           : sd < -150.0f ? "grapple_rappel_wall_land_left"
                                          : "grapple_rappel_wall_land";
        attachRopeToWall(h, clip, glm::vec2(v), v.z);
        return true;
    }
    const glm::vec3 c = oldFeet + m * h.distance;
    if (h.normal.z >= tuning.walkableNormalZ && v.z < -300.0f) {
        const collision::CollisionHit g = collision->raycastDefault(c + glm::vec3(0, 0, 50), kDown, 80.0f);
        if (g.hit && isWalkableHit(g, glm::vec2(c))) {
            s.position = glm::vec3(glm::vec2(c), g.point.z);
            if (jumpingOn ||
                glm::distance(glm::vec3(glm::vec2(c), g.point.z + kRopeHandRaise), s.ropePivot()) < s.ropeFreeLength() - 20.0f)
                s.velocity = glm::vec3(0.0f);
            else
                standFromRope();
            return true;
        }
    }
    const float along = glm::dot(v, h.normal);
    if (along < 0.0f) v -= along * h.normal;
    const glm::vec3 rest = (1.0f - h.distance) * m;
    feet = c + 0.5f * h.normal + rest - glm::dot(rest, h.normal) * h.normal;
    return false;
}

void Player::swingClip(const std::string& chosen, float dt) {
    PlayerState& s = current;
    if (s.clip.starts_with("grapple_rappel_overhang_descend")) {
        if (!clipDone()) {
            advanceClip(dt);
            return;
        }
        if (s.clip == "grapple_rappel_overhang_descend_begin") {
            playClip("grapple_rappel_overhang_descend", false, false, 1.0f);
            return;
        }
    }
    const glm::vec2 vxy(s.velocity);
    if (!chosen.empty())
        playClip(chosen, true, false, 1.0f);
    else if (s.flightTime > 0.0f || glm::length(vxy) > 80.0f)
        playClip(glm::dot(vxy, glm::vec2(headingVector(s.yaw))) >= 0.0f ? "grapple_rappel_free_swing_forward"
                                                                         : "grapple_rappel_free_swing_backward",
                 true, false, 1.0f);
    else
        playClip("grapple_rappel_idle", true, false, 1.0f);
    advanceClip(dt);
}

} // namespace qz::game
