// Jumps, falls and landings: the jump preparation with its three take-off
// kinds, the clips and steering of the flight states, and the landing
// choice. The flight itself is moveAirborne (AirCatches.cpp).
#include "game/world/player/Player.h"

#include "base/Angles.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr int kStandingJump = 0;
constexpr int kRunUpJump = 1;
constexpr int kRunningJump = 2;
constexpr float kCosHalfQuarter = 0.70710677f;
constexpr float kHangJumpFlight = 0.18333334f; ///< seconds of the flight to a ledge caught straight up

/// Clips whose root rotation turns the yaw while they play in the air.
bool turnsInAir(std::string_view clip) {
    return clip == "ledgeb_jump_back" || clip == "ladder_jump_back" || clip == "pillar_jump_back" ||
           clip == "hpole_perch_Jump_back" || clip == "hpole_perch_Jump_left" || clip == "hpole_perch_Jump_right";
}

} // namespace

void Player::tickJumpPrep(const TickInputs& in) {
    PlayerState& s = current;
    const float dt = in.dt;
    if (s.runningJump) {
        s.jumpPrepTime += dt;
        moveGrounded(glm::vec2(rotateByYaw(s.yaw, advanceClip(dt))), dt);
        if (s.state == ps::kJumpPrep && clipDone())
            takeOff(kRunningJump, tuning.runningJumpSpeed, tuning.runningJumpUpSpeed);
        return;
    }
    if (!s.jumpFromBeam && in.moving && s.clip == "ng_standing_jump") {
        playClip("ng_run_start", false, false, 1.0f);
        s.jumpPrepTime = 0.0f;
    }
    s.jumpPrepTime += dt;
    if (s.clip == "ng_run_start") {
        // The run-up: with the stick its root motion follows the stick's
        // heading itself, the yaw lagging behind it.
        if (in.moving) s.yaw = turnToward(s.yaw, in.heading, tuning.runUpTurnRate * dt);
        const float along = in.moving ? in.heading : s.yaw;
        moveGrounded(glm::vec2(rotateByYaw(along, advanceClip(dt))), dt);
        if (s.state == ps::kJumpPrep && 30.0f * s.jumpPrepTime >= tuning.runUpTakeoffFrames - 0.001f) {
            if (in.moving) s.yaw = in.heading;
            takeOff(kRunUpJump, tuning.runUpJumpSpeed, tuning.runUpJumpUpSpeed);
        }
        return;
    }
    advanceClip(dt);
    if (!clipDone()) return;
    if (s.jumpFromBeam && in.moving) {
        s.yaw = in.heading;
        takeOff(kRunUpJump, tuning.runUpJumpSpeed, tuning.runUpJumpUpSpeed);
    } else {
        takeOff(kStandingJump, 0.0f, tuning.jumpUpSpeed);
    }
}

void Player::takeOff(int kind, float horizontal, float vertical) {
    PlayerState& s = current;
    s.state = ps::kJump;
    s.velocity = headingVector(s.yaw) * horizontal + glm::vec3(0.0f, 0.0f, vertical);
    s.fallStartZ = s.position.z;
    bool found = false;
    if (kind == kRunningJump)
        found = attachFromJump(false, true, {90.25f, 42.54f}, 300.0f, kHalfPi);
    else if (kind == kRunUpJump)
        found = attachFromJump(false, false, {40.0f, 50.0f}, 0.0f, kHalfPi);
    else
        found = attachFromJump(true, false, {0.0f, 48.04f}, 300.0f, kTwoPi / 3.0f);
    bool aimed = found;
    if (!found) {
        const glm::vec2 before(s.velocity);
        aimJumpLanding();
        aimed = glm::vec2(s.velocity) != before;
    }
    s.launchAimed = aimed;
    playClip(kind == kRunningJump ? "NG_InAir_Feet_Forward_stage1" : "NG_InAir_Feet_Forward_stage1_standing", false,
             false, 1.0f);
    if (s.state == ps::kHangJump) return;
    if (kind == kStandingJump && s.grabCooldown <= 0.0f && standingLedgeGrab()) return;
    catchPoleInFlight();
}

bool Player::standingLedgeGrab() {
    PlayerState& s = current;
    const glm::vec3 p = s.position;
    LedgeGrabQuery q;
    q.start = p + glm::vec3(0.0f, 0.0f, 300.0f);
    q.grab1 = p + glm::vec3(0.0f, 0.0f, 505.69f);
    q.grab2 = p;
    q.vel = {0.0f, 0.0f, 48.04f};
    q.ref = p;
    q.dir = glm::vec2(headingVector(s.yaw));
    q.horizon = 40.0f;
    q.minT = 1.0f;
    q.angle = 2.0944f;
    q.dist = 20.0f;
    q.descending = true;
    q.classOn = true;
    q.mode = 1;
    q.context = 0;
    q.minZ = p.z + 635.27185f;
    q.lineOfSight = false;
    const LedgeGrabResult r = findLedgeGrab(q);
    if (r.markupIndex < 0 || !markupItem(r.markupIndex)) return false;
    const std::optional<HangPoseResult> pose = hangPose(r.markupIndex, r.segment, false, r.distance, r.side);
    if (!pose) return false;
    s.attachMarkup = r.markupIndex;
    s.attachSegment = r.segment;
    s.attachParam = r.distance;
    s.attachDir = r.side;
    s.attachFlag = false;
    s.state = ps::kHangJump;
    s.flightTime = kHangJumpFlight;
    s.velocity = (pose->position - p) / kHangJumpFlight;
    return true;
}

void Player::advanceAirClips(const TickInputs& in) {
    PlayerState& s = current;
    if (turnsInAir(s.clip))
        advanceClipTurning(in.dt);
    else
        advanceClip(in.dt);
    const bool jumping = s.state == ps::kJump;
    if (jumping && in.dropPressed && s.velocity.z > 0.0f && glm::length(glm::vec2(s.velocity)) > 1.0f &&
        s.clip.starts_with("NG_InAir_Feet_Forward") && findClip("ng_inair_swan_stage1") &&
        findClip("ng_inair_swan_stage3")) {
        playClip("ng_inair_swan_stage1", false, false, 1.0f);
    }
    if (s.clip.starts_with("ng_inair_swan_stage")) {
        if (!clipDone()) return;
        if (s.clip == "ng_inair_swan_stage1" && findClip("ng_inair_swan_stage2"))
            playClip("ng_inair_swan_stage2", false, false, 1.0f);
        else
            playClip("ng_inair_swan_stage3", true, false, 1.0f);
    } else if (clipDone()) {
        if (!jumping || s.clip == "NG_InAir_Feet_Forward_stage2")
            playClip("NG_InAir_Feet_Forward_stage3", true, false, 1.0f);
        else
            playClip("NG_InAir_Feet_Forward_stage2", false, false, 1.0f);
    }
}

void Player::steerInAir(const TickInputs& in) {
    PlayerState& s = current;
    const glm::vec2 facing(headingVector(s.yaw));
    const float m = glm::length(in.moveDirection);
    if (s.airTime == 0.0f) {
        s.launchVelocity = glm::vec2(s.velocity);
        s.launchInput = m > 0.01f ? glm::dot(in.moveDirection, facing) / m : 0.0f;
        if (glm::length(s.launchVelocity) < 1.0f) s.launchAimed = true;
    }
    s.airTime += in.dt;
    if (s.launchAimed || m < 0.01f) return;
    const float f = glm::dot(in.moveDirection, facing) / m;
    const float brake = tuning.airBrakeInput;
    if (f < brake && std::fabs(f - s.launchInput) > 0.05f) {
        const float k = std::clamp((brake - f) / (brake + 1.0f), 0.0f, 1.0f);
        const glm::vec2 v = s.launchVelocity * (1.0f - k * tuning.airBrakeFactor);
        s.velocity.x = v.x;
        s.velocity.y = v.y;
    }
}

void Player::tickAir(const TickInputs& in) {
    PlayerState& s = current;
    const bool jumping = s.state == ps::kJump;
    if (jumping && isDetachJumpClip(s.clip) && !clipDone()) {
        s.position += advanceClipTurning(in.dt);
        return;
    }
    advanceAirClips(in);
    if (jumping && s.clip.starts_with("NG_InAir") && catchPoleInFlight()) return;
    if (jumping) steerInAir(in);
    moveAirborne(in.dt, in.moveDirection);
    if (s.state == ps::kJump && !s.launchAimed && attachToWallJump()) return;
    if ((s.state == ps::kJump || s.state == ps::kFall) && s.velocity.z <= 0.0f) enterWater();
}

void Player::landFromAir(glm::vec2 moveDirection) {
    PlayerState& s = current;
    s.fallDrop = s.fallStartZ - s.position.z;
    if (mountBeam("bbeam_jumpland", true)) return;
    if (s.clip.size() > 18 && s.clip.starts_with("ng_inair_swan_stage") && findClip("ng_swan_land")) {
        s.velocity = glm::vec3(0.0f);
        const bool wading = isWading() && findClip("swim_land_swan_wading");
        switchTo(ps::kRoll, wading ? "swim_land_swan_wading" : "ng_swan_land", false);
        return;
    }
    s.velocity = glm::vec3(0.0f);
    s.landTime = 0.0f;
    const float speed = glm::length(moveDirection);
    const bool moving = speed > 0.1f;
    const float ahead = moving ? glm::dot(moveDirection, glm::vec2(headingVector(s.yaw))) / speed : 0.0f;
    const bool forward = moving && ahead > kCosHalfQuarter;
    const bool backward = moving && ahead < -kCosHalfQuarter;
    const ButtonState& drop = s.dropButton;
    if (isWading() && findClip("swim_land_wading")) {
        switchTo(ps::kLand, "swim_land_wading", false);
    } else if (drop.down && 30.0f * drop.heldTime <= tuning.buttonHoldFrames && forward && !s.encumbered &&
               findClip("ng_land_rolling")) {
        switchTo(ps::kRoll, "ng_land_rolling", false);
    } else if (s.fallDrop >= tuning.hardLandDrop && findClip("ng_land_hard")) {
        switchTo(ps::kLand, "ng_land_hard", false);
    } else if (moving && !backward && s.fallDrop >= tuning.stumbleDrop && findClip("ng_running_land_stumble")) {
        switchTo(ps::kRun, "ng_running_land_stumble", false);
    } else if (moving && !backward && speed >= 0.5f && !walkHeld) {
        switchTo(ps::kRun, "ng_running_land", false);
    } else {
        switchTo(ps::kLand, "ng_generic_land_forwards", false);
    }
}

} // namespace qz::game
