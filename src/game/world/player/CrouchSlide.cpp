// Crouch, roll and the slope slide, the slide's entry and the rail attach.
#include "game/world/player/Player.h"

#include "base/Angles.h"
#include "collision/CollisionMesh.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr uint8_t kRailKind = 8;
constexpr uint16_t kSlideFaceBit = 0x04; ///< a face's attribute bit: a slide slope
constexpr glm::vec3 kDown{0.0f, 0.0f, -1.0f};

/// A slide jump: its clip and speeds per frame (forward along the yaw, side
/// to the right, up).
struct SlideJump {
    const char* clip;
    float forward, side, up;
};
constexpr SlideJump kJumpForward{"slope_jumpF", 69.53f, 0.0f, 34.77f};
constexpr SlideJump kJumpUp{"slope_jumpU", 30.0f, 0.0f, 70.0f};
constexpr SlideJump kJumpLeft{"slope_jumpL", 30.0f, -48.0f, 53.0f};
constexpr SlideJump kJumpRight{"slope_jumpR", 30.0f, 48.0f, 53.0f};

/// The slide jump that the stick chooses while the slide's entry clip
/// plays: f along the facing, s to the left of it.
const SlideJump& chooseSlideJump(bool moving, float f, float s) {
    if (!moving) return kJumpUp;
    if (f >= std::fabs(s) && f > 0.0f) return kJumpForward;
    if (std::fabs(s) > std::fabs(f)) return s > 0.0f ? kJumpLeft : kJumpRight;
    return kJumpUp;
}

} // namespace

void Player::tickCrouch(const TickInputs& in) {
    PlayerState& s = current;
    const float r = tuning.capsuleRadius;
    bool blocked = false;
    if (collision) {
        const glm::vec3 p = s.position;
        blocked = collision
                      ->sweepCapsuleDefault(p + glm::vec3(0.0f, 0.0f, tuning.stepHeight + r),
                                            p + glm::vec3(0.0f, 0.0f, tuning.crouchHeight - r), r,
                                            {0.0f, 0.0f, tuning.standHeight - tuning.crouchHeight})
                      .hit;
    }
    if (!in.dropHeld && !blocked) {
        switchTo(ps::kIdle, "ng_idle", true);
        return;
    }
    if (in.moving) {
        s.yaw = turnToward(s.yaw, in.heading, tuning.walkTurnRate * in.dt);
        playClip("Crouch_Front", true, false, 1.0f);
    } else if (s.clip != "crouch_idleToCrouch" || clipDone()) {
        playClip("crouch_Idle", true, false, 1.0f);
    }
    moveGrounded(glm::vec2(rotateByYaw(s.yaw, advanceClip(in.dt))), in.dt);
}

void Player::tickRoll(const TickInputs& in) {
    PlayerState& s = current;
    moveGrounded(glm::vec2(rotateByYaw(s.yaw, advanceClip(in.dt))), in.dt);
    if (s.state != ps::kRoll || !clipDone()) return;
    if (in.walking || !in.moving)
        switchTo(ps::kIdle, "ng_idle", true);
    else
        switchTo(ps::kRun, "ng_run", true);
}

void Player::slideJump(const TickInputs& in, bool onSlope) {
    PlayerState& s = current;
    s.state = ps::kJump;
    if (!onSlope) {
        s.velocity.z = tuning.jumpUpSpeed;
        playClip("NG_InAir_Feet_Forward_stage1", false, false, 1.0f);
        return;
    }
    const glm::vec2 facing(headingVector(s.yaw));
    const glm::vec2 stick = in.moveDirection;
    const SlideJump& jump = s.clip == "slope_transitionto"
                                ? chooseSlideJump(in.moving, glm::dot(stick, facing),
                                                  facing.x * stick.y - facing.y * stick.x)
                                : kJumpForward;
    const glm::vec2 right(std::sin(s.yaw), -std::cos(s.yaw));
    s.velocity = glm::vec3(30.0f * (jump.forward * facing + jump.side * right), 30.0f * jump.up);
    playClip(findClip(jump.clip) ? jump.clip : "NG_InAir_Feet_Forward_stage1", false, false, 1.0f);
}

void Player::tickSlide(const TickInputs& in) {
    PlayerState& s = current;
    const float dt = in.dt;
    advanceClip(dt);
    if (s.clip != "slope_slidefront" && clipDone()) playClip("slope_slidefront", true, false, 1.0f);
    s.fallStartZ = s.position.z;
    const float reach = tuning.stepHeight + tuning.groundSnapDepth;
    collision::CollisionHit hit;
    if (collision)
        hit = collision->raycastDefault(s.position + glm::vec3(0.0f, 0.0f, tuning.stepHeight), kDown, reach);
    if (in.jumpPressed) {
        slideJump(in, hit.hit && groundKind(hit).kind == 1);
        return;
    }
    bool off = !hit.hit;
    if (!off) {
        const glm::vec2 side(hit.normal);
        if (isWalkableHit(hit, glm::vec2(s.position)) || glm::length(side) < 1e-4f) {
            if (findClip("slope_slide_stumble_off")) {
                s.velocity = glm::vec3(0.0f);
                s.landTime = 0.0f;
                switchTo(ps::kLand, "slope_slide_stumble_off", false);
            } else {
                landFromAir(in.moveDirection);
            }
            return;
        }
        const glm::vec2 h = glm::normalize(side);
        s.yaw = std::atan2(h.y, h.x);
        const float nz = std::max(0.001f, hit.normal.z);
        const float sinA = std::sqrt(std::max(0.0f, 1.0f - nz * nz));
        float speed = 0.0f;
        if (groundKind(hit).kind == 1) {
            const float v = glm::length(s.velocity);
            float target = 0.0f;
            if (s.clip == "slope_landfront") {
                target = 0.0f;
            } else if (s.clip == "slope_transitionto") {
                target = tuning.slideTransitionSpeed;
            } else {
                const float angle = std::acos(std::min(1.0f, nz)) * 180.0f / kPi;
                const float t = std::clamp((angle - tuning.slideAngleShallow) /
                                               (tuning.slideAngleSteep - tuning.slideAngleShallow),
                                           0.0f, 1.0f);
                target = (1.0f - t) * tuning.slideSpeedShallow + t * tuning.slideSpeedSteep;
            }
            speed = v + std::min(tuning.slideAccel * dt, std::max(-tuning.slideDecel * dt, target - v));
        } else {
            speed = std::max(0.0f, glm::dot(h, glm::vec2(s.velocity))) / nz + sinA * tuning.gravity * dt;
        }
        s.velocity = glm::vec3(h * (nz * speed), -speed * sinA);
        const SlideEnd end =
            collideAndSlide(glm::vec2(s.position), s.position.z, glm::vec2(s.velocity) * dt, 0.0f, tuning.stepHeight);
        s.position = glm::vec3(end.xy, end.z);
        const collision::CollisionHit snap = collision->raycastDefault(
            s.position + glm::vec3(0.0f, 0.0f, tuning.stepHeight), kDown, reach + 3.0f * nz * speed * dt);
        if (snap.hit) {
            s.position.z = snap.point.z;
            return;
        }
        off = true;
    }
    if (off && !dropToLedge("slope_slide_off_to_ledgeb", glm::vec2(s.velocity)))
        startFalling(glm::vec2(s.velocity), s.velocity.z);
}

void Player::startSlopeSlide(bool fromGround, glm::vec2 velocity) {
    PlayerState& s = current;
    collision::CollisionHit hit;
    if (collision)
        hit = collision->raycastDefault(s.position + glm::vec3(0.0f, 0.0f, tuning.stepHeight), kDown,
                                        tuning.stepHeight + tuning.groundSnapDepth);
    const float nz = hit.normal.z;
    const bool slideFace = hit.hit && hit.piece < 0 && hit.face < collision->faces.size() &&
                           (collision->faces[hit.face].attributes & kSlideFaceBit) && nz >= tuning.walkableNormalZ &&
                           nz <= tuning.slideNormalZ && nz < 1.0f;
    s.state = ps::kSlide;
    s.attachMarkup = -1;
    s.fallStartZ = s.position.z;
    if (!slideFace) {
        s.velocity = glm::vec3(velocity, 0.0f);
        playClip("slope_slidefront", true, false, 1.0f);
        return;
    }
    s.velocity = glm::vec3(fromGround ? velocity : glm::vec2(0.0f), 0.0f);
    const char* clip = fromGround ? "slope_transitionto" : "slope_landfront";
    if (findClip(clip))
        playClip(clip, false, false, 1.0f);
    else
        playClip("slope_slidefront", true, false, 1.0f);
}

bool Player::attachToRail(bool fromAir) {
    PlayerState& s = current;
    if (!collision || s.grabCooldown > 0.0f || (fromAir && s.velocity.z > 0.0f)) return false;
    const glm::vec2 facing(headingVector(s.yaw));
    const float limit = fromAir ? 160.0f : 120.0f;
    struct Best {
        int item = -1, segment = 0;
        float param = 0.0f, sign = 1.0f, distance = 0.0f;
        glm::vec3 point{0.0f}, downhill{0.0f};
    } best;
    for (size_t index = 0; index < collision->markups.size(); ++index) {
        const formats::MarkupItem& item = collision->markups[index];
        if (item.kind != kRailKind || item.points.size() < 2 ||
            item.outsideHeights(s.position.z - limit, s.position.z + limit))
            continue;
        for (size_t j = 0; j + 1 < item.points.size(); ++j) {
            const glm::vec3 a = item.points[j], b = item.points[j + 1];
            const float length = glm::length(b - a);
            if (length < 1e-4f) continue;
            const float sign = b.z <= a.z ? 1.0f : -1.0f;
            const glm::vec3 downhill = sign * (b - a) / length;
            const glm::vec2 flat(downhill);
            if (!fromAir && (glm::length(flat) < 1e-4f || glm::dot(facing, glm::normalize(flat)) < 0.5f)) continue;
            const float t = std::clamp(glm::dot(s.position - a, b - a) / length, 0.0f, length);
            const glm::vec3 c = a + (b - a) * (t / length);
            const float d = glm::length(s.position - c);
            if (d >= limit || (best.item >= 0 && d >= best.distance)) continue;
            best = {int(index), int(j), t, sign, d, c, downhill};
        }
    }
    if (best.item < 0) return false;
    s.attachMarkup = best.item;
    s.attachSegment = best.segment;
    s.attachParam = best.param;
    s.attachDir = best.sign;
    s.position = best.point;
    s.fallStartZ = best.point.z;
    s.yaw = std::atan2(best.downhill.y, best.downhill.x);
    s.velocity = std::max(0.0f, glm::dot(s.velocity, best.downhill)) * best.downhill;
    switchTo(ps::kRailSlide, "slope_slidefront", true);
    return true;
}

} // namespace qz::game
