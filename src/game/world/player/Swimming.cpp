// The swimming states: the splash entry, treading and swimming at the
// surface with its turns, the climb out and the dive, swimming under water
// with its pitch and dodges, surfacing, and the speed ramp and clips they
// share.
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "formats/anim/Clip.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Heading.h"
#include "game/world/unit/WaterVolume.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr glm::vec3 kDown{0.0f, 0.0f, -1.0f};
constexpr int kRootTranslation = 6;
constexpr float kTurnBack = 2.3561945f;   ///< 135 degrees
constexpr float kTurnAside = 0.7853982f;  ///< 45 degrees
constexpr float kFastTurn = 2765.0f;      ///< surface turn rate times speed, units rad / s^2
constexpr float kCosHalfQuarter = 0.70710677f;
constexpr float kClimbReach = 130.0f;     ///< the climb-out wall lies within the body radius plus this
constexpr float kClimbLowest = 50.0f;     ///< the ledge lies this far above the water at least
constexpr float kClimbProbe = 400.0f;     ///< ... and at most this far
constexpr float kClimbHandsY = -205.4f;   ///< model-space y of the hands when the skeleton has none

/// `value` moved toward `target` by at most `step`.
float approach(float value, float target, float step) {
    return value + std::clamp(target - value, -step, step);
}

} // namespace

glm::vec3 Player::currentHere() const {
    const formats::MarkupItem* w = waterItem(current.waterIndex);
    return w ? WaterVolume::currentAt(*w, glm::vec2(current.position), current.position.z) : glm::vec3(0.0f);
}

void Player::tickSwimming(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 moveDirection,
                          float dt) {
    PlayerState& s = current;
    TickInputs in;
    in.jumpPressed = jumpPressed;
    in.dropPressed = dropPressed;
    in.moveDirection = moveDirection;
    in.dt = dt;
    in.sprintHeld = actions.sprint;
    const float stick = std::min(1.0f, glm::length(moveDirection));
    in.moving = stick > 0.1f;
    const float heading = in.moving ? std::atan2(moveDirection.y, moveDirection.x) : s.yaw;
    if (s.state == ps::kSwimClimbOut) {
        s.position += rotateByYaw(s.yaw, advanceClip(dt));
        if (!clipDone()) return;
        collision::CollisionHit hit;
        if (collision)
            hit = collision->raycastDefault(s.position + glm::vec3(0.0f, 0.0f, tuning.stepHeight), kDown,
                                            tuning.stepHeight + tuning.groundSnapDepth);
        stepOutOfWater(hit.hit ? hit.point.z : s.position.z);
        return;
    }
    // A restored state may name no water item: the volume at the feet
    // takes its place, and without one the player leaves the water.
    if (!waterItem(s.waterIndex)) s.waterIndex = findWaterVolume(glm::vec2(s.position), s.position.z);
    const formats::MarkupItem* w = waterItem(s.waterIndex);
    const float surface = w ? waterSurfaceAt(*w, glm::vec2(s.position)) : 0.0f;
    const float swimLevel = surface - tuning.surfaceSwimDepth;
    if (!w || s.position.z > surface) {
        s.waterIndex = -1;
        s.bodyPitch = 0.0f;
        startFalling(glm::vec2(0.0f), 0.0f);
        return;
    }
    switch (s.state) {
    case ps::kSwimSplash: tickSplash(swimLevel, dt); return;
    case ps::kSwimTread: case ps::kSwimSurface: tickSurface(in, swimLevel, surface, stick, heading); return;
    case ps::kSwimDive:
        if (swimRootMotion(dt)) {
            s.bodyPitch = 0.0f;
            switchTo(ps::kSwimUnder, "swim_submerged_idle", true);
        }
        return;
    case ps::kSwimUnder: tickUnder(actions, in, swimLevel, stick, heading); return;
    case ps::kSurfacing:
        advanceClip(dt);
        s.position = sweepInWater(glm::vec2(s.position), s.position.z, glm::vec2(0.0f), tuning.swimSpeed * dt);
        if (s.position.z >= swimLevel)
            switchTo(ps::kSwimTread, "swim_surfaceidle", true);
        else if (dropPressed)
            switchTo(ps::kSwimUnder, "swim_submerged_idle", true);
        return;
    case ps::kSwimDodge:
        if (!swimRootMotion(dt)) return;
        settleAfterSwimClip(swimLevel);
        return;
    default: return;
    }
}

bool Player::swimRootMotion(float dt) {
    PlayerState& s = current;
    const glm::vec3 d = rotateByYaw(s.yaw, advanceClip(dt));
    s.position = sweepInWater(glm::vec2(s.position), s.position.z, glm::vec2(d), d.z);
    return clipDone();
}

void Player::settleAfterSwimClip(float swimLevel) {
    PlayerState& s = current;
    s.velocity = glm::vec3(0.0f);
    s.bodyPitch = 0.0f;
    if (s.position.z < swimLevel - 1.0f)
        switchTo(ps::kSwimUnder, "swim_submerged_idle", true);
    else
        switchTo(ps::kSwimTread, "swim_surfaceidle", true);
}

void Player::tickSplash(float swimLevel, float dt) {
    PlayerState& s = current;
    if (s.clip == "swim_swan_land") {
        if (!swimRootMotion(dt)) return;
        settleAfterSwimClip(swimLevel);
        return;
    }
    advanceClip(dt);
    s.velocity *= std::exp(-3.0f * dt);
    const glm::vec3 m = s.velocity * dt;
    s.position = sweepInWater(glm::vec2(s.position), s.position.z, glm::vec2(m), m.z);
    if (!clipDone() && glm::length(s.velocity) >= 50.0f) return;
    s.velocity = glm::vec3(0.0f);
    if (swimLevel - 1.0f > s.position.z)
        switchTo(ps::kSurfacing, "swim_sub_up", true);
    else
        switchTo(ps::kSwimTread, "swim_surfaceidle", true);
}

void Player::tickSurface(const TickInputs& in, float swimLevel, float surface, float stick, float heading) {
    PlayerState& s = current;
    const float dt = in.dt;
    s.position.z = swimLevel;
    s.bodyPitch = approach(s.bodyPitch, 0.0f, tuning.walkTurnRate * dt);
    if (s.clip == "swim_surface_idle_turn_90" || s.clip == "swim_surface_idle_turn_180") {
        if (!clipDone()) {
            advanceClipTurning(dt);
            s.velocity = glm::vec3(0.0f);
            const glm::vec3 drift = currentHere() * dt;
            s.position = sweepInWater(glm::vec2(s.position), s.position.z, glm::vec2(drift), drift.z);
            s.position.z = swimLevel;
            return;
        }
        playClip("swim_surfaceidle", true, false, 1.0f);
    }
    const float speed = glm::length(glm::vec2(s.velocity));
    if (in.moving) {
        const float d = wrapAngle(heading - s.yaw);
        if (s.state == ps::kSwimTread && speed < 1.0f) {
            if (std::fabs(d) >= kTurnBack && findClip("swim_surface_idle_turn_180")) {
                playClip("swim_surface_idle_turn_180", false, d < 0.0f, 1.0f);
                return;
            }
            if (std::fabs(d) >= kTurnAside && findClip("swim_surface_idle_turn_90")) {
                playClip("swim_surface_idle_turn_90", false, d > 0.0f, 1.0f);
                return;
            }
        }
        if (std::fabs(d) < kTurnAside && climbOutOfWater(surface)) return;
    }
    if (in.dropPressed && collision &&
        !collision->raycastDefault(glm::vec3(glm::vec2(s.position), surface), kDown, tuning.diveClearance).hit) {
        s.bodyPitch = 0.0f;
        switchTo(ps::kSwimDive, "swim_surfacedive", false);
        return;
    }
    float factor = 1.0f;
    if (in.moving) {
        s.yaw = turnToward(s.yaw, heading, std::min(kFastTurn / std::max(1.0f, speed), tuning.walkTurnRate) * dt);
        s.state = ps::kSwimSurface;
        factor = chooseSwimClip(true, in.sprintHeld);
    } else if (s.state == ps::kSwimSurface) {
        switchTo(ps::kSwimTread, "swim_surfaceidle", true);
    }
    advanceClip(dt);
    const glm::vec3 target =
        s.state == ps::kSwimSurface ? headingVector(s.yaw) * (tuning.swimSpeed * factor * stick) : glm::vec3(0.0f);
    const float step = dt * (glm::length(target) >= speed ? tuning.swimAccel : tuning.swimDecel);
    const glm::vec3 gap = target - s.velocity;
    const float distance = glm::length(gap);
    s.velocity = distance > step ? s.velocity + gap * (step / distance) : target;
    const glm::vec3 m = (s.velocity + currentHere()) * dt;
    s.position = sweepInWater(glm::vec2(s.position), s.position.z, glm::vec2(m), m.z);
    s.position.z = swimLevel;
    if (!collision) return;
    const collision::CollisionHit ground = collision->raycastDefault(s.position, kDown, tuning.swimDepth);
    if (ground.hit && ground.normal.z >= tuning.walkableNormalZ) stepOutOfWater(ground.point.z);
}

bool Player::climbOutOfWater(float surface) {
    PlayerState& s = current;
    const anim::Clip* clip = findClip("swim_climbout");
    if (!clip || !collision) return false;
    const glm::vec3 facing = headingVector(s.yaw);
    const float r = tuning.swimRadius;
    const collision::CollisionHit wall =
        collision->sweepCapsuleDefault(s.position, s.position, r, facing * (r + kClimbReach));
    if (!wall.hit || std::fabs(wall.normal.z) > 0.5f || glm::dot(facing, wall.normal) > -0.5f) return false;
    const glm::vec3 from(glm::vec2(wall.point) + 50.0f * glm::vec2(facing), surface + kClimbProbe);
    const collision::CollisionHit ground = collision->raycastDefault(from, kDown, kClimbProbe);
    if (!ground.hit || ground.normal.z < tuning.walkableNormalZ || ground.point.z < surface + kClimbLowest)
        return false;
    playClip("swim_climbout", false, false, 1.0f);
    const double t = s.clipTime;
    float handsY = kClimbHandsY;
    if (anims)
        if (const std::optional<glm::vec3> hands = anims->skeleton.handsMidpoint(*clip, t)) handsY = hands->y;
    const double length = double(clip->frameCount) * clip->frameTicks / 3000.0;
    const float rise =
        clip->sampleTrack(false, kRootTranslation, length).z - clip->sampleTrack(false, kRootTranslation, t).z;
    s.position = glm::vec3(glm::vec2(wall.point) + handsY * glm::vec2(facing), ground.point.z - rise);
    s.velocity = glm::vec3(0.0f);
    s.state = ps::kSwimClimbOut;
    return true;
}

void Player::tickUnder(const Actions& actions, const TickInputs& in, float swimLevel, float stick, float heading) {
    PlayerState& s = current;
    const float dt = in.dt;
    if (actions.aim && (in.jumpPressed || in.dropPressed) && startSwimDodge(actions)) return;
    const float up = (actions.jump ? 1.0f : 0.0f) - (actions.drop ? 1.0f : 0.0f);
    float k = 0.0f;
    float s2 = stick;
    const float rate = tuning.walkTurnRate * dt;
    if (in.moving) {
        s.yaw = turnToward(s.yaw, heading, rate);
        k = actions.forward / std::max(1e-4f, std::hypot(actions.right, actions.forward));
    } else {
        s2 = 0.0f;
    }
    if (!in.moving && up == 0.0f) {
        s.bodyPitch = approach(s.bodyPitch, 0.0f, rate);
        swimStep(headingVector(s.yaw), 0.0f, dt);
        playClip("swim_submerged_idle", true, false, 1.0f);
    } else {
        const float b = std::clamp((0.148353f - cameraPitch) / 0.39269912f, 0.0f, 1.0f);
        const float p = (std::sqrt(b) * 0.16057029f + cameraPitch) * k;
        const float desired = std::atan2(std::sin(p) * s2 + up, std::cos(p) * s2);
        s.bodyPitch = approach(s.bodyPitch, desired, rate);
        const float g = chooseSwimClip(false, in.sprintHeld);
        const float input = std::min(1.0f, std::hypot(s2, up)) * g;
        const float c = std::cos(s.bodyPitch);
        swimStep(glm::vec3(c * std::cos(s.yaw), c * std::sin(s.yaw), std::sin(s.bodyPitch)), input, dt);
    }
    advanceClip(dt);
    if (s.position.z >= swimLevel) switchTo(ps::kSwimTread, "swim_surfaceidle", true);
}

bool Player::startSwimDodge(const Actions& actions) {
    PlayerState& s = current;
    const float r = actions.right, f = actions.forward;
    const char* name = "swim_submerged_dodge_up";
    bool mirror = false;
    if (std::hypot(r, f) <= 0.3f) {
        name = "swim_submerged_dodge_up";
    } else if (std::fabs(f) >= std::fabs(r)) {
        name = f > 0.0f ? "swim_submerged_dodge_up" : "swim_submerged_dodge_down";
    } else {
        const float a = wrapAngle(s.yaw - cameraYaw);
        if (std::fabs(std::sin(a)) > kCosHalfQuarter) {
            name = (r > 0.0f) == (a < 0.0f) ? "swim_submerged_dodge_forward" : "swim_submerged_dodge_backward";
        } else {
            name = "swim_submerged_dodge_side";
            mirror = (r > 0.0f) == (std::cos(a) > 0.0f);
            if (const anim::Clip* clip = findClip(name)) {
                const double length = double(clip->frameCount) * clip->frameTicks / 3000.0;
                if (clip->sampleTrack(false, kRootTranslation, length).x <
                    clip->sampleTrack(false, kRootTranslation, 0.0).x)
                    mirror = !mirror;
            }
        }
    }
    if (!findClip(name)) return false;
    s.velocity = glm::vec3(0.0f);
    s.state = ps::kSwimDodge;
    playClip(name, false, mirror, 1.0f);
    return true;
}

void Player::swimStep(glm::vec3 direction, float input, float dt) {
    PlayerState& s = current;
    const float v = glm::length(s.velocity);
    const float target = tuning.swimSpeed * input;
    const float speed = target > v ? std::min(v + tuning.swimAccel * dt, target)
                                   : std::max(v - tuning.swimDecel * dt, target);
    if (input <= 0.0f && v > 1e-4f) direction = s.velocity / v;
    s.velocity = direction * speed;
    const glm::vec3 m = (s.velocity + currentHere()) * dt;
    s.position = sweepInWater(glm::vec2(s.position), s.position.z, glm::vec2(m), m.z);
}

float Player::chooseSwimClip(bool atSurface, bool sprintHeld) {
    PlayerState& s = current;
    const char* normal = atSurface ? "swim_surface_fast_forward" : "swim_sub";
    const char* sprint = atSurface ? "swim_surface_sprint_forward" : "swim_submerged_sprint";
    const char* exhausted = atSurface ? "swim_surface_exhausted" : "swim_submerged_exhausted";
    if (isSprintClip(s.clip)) {
        if (s.sprintTime >= tuning.sprintMaxTime)
            playClip(exhausted, false, false, 1.0f);
        else
            playClip(sprintHeld ? sprint : normal, true, false, 1.0f);
    } else if (isExhaustedClip(s.clip)) {
        if (clipDone()) playClip(normal, true, false, 1.0f);
    } else {
        const bool maySprint = sprintHeld && s.sprintTime <= tuning.sprintMaxTime - tuning.sprintRecoverMargin;
        playClip(maySprint ? sprint : normal, true, false, 1.0f);
    }
    return isSprintClip(s.clip) ? tuning.swimSprintFactor : 1.0f;
}

} // namespace qz::game
