// Ground locomotion: the handler of idle, walk, run, stop, turn and land.
// It chooses states, clips and the yaw; the clips' root motion carries the
// speed through moveGrounded.
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "formats/anim/Clip.h"
#include "game/world/player/ClipTransition.h"
#include "game/world/player/Heading.h"
#include "game/world/player/TraversalProbes.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <functional>
#include <optional>

namespace qz::game {
namespace ps = player_state;
using formats::MarkupNearest;
namespace {

constexpr float kTurnStart = 1.75f;      ///< radians of stick away from the facing that start a turn
constexpr float kCosHalfQuarter = 0.70710677f;
constexpr uint8_t kLedgeKind = 1;
constexpr uint8_t kBeamKind = 14;

bool isWalkingGait(int s) { return s >= ps::kIdle && s <= ps::kStop; }

bool isRunLanding(std::string_view clip) { return clip == "ng_running_land" || clip == "ng_running_land_stumble"; }

} // namespace

void Player::crouch() {
    switchTo(ps::kCrouch, "crouch_idleToCrouch", false);
}

void Player::tickGround(const TickInputs& in) {
    if (enterWater()) return;
    if (moveEncumbered(in.jumpPressed, in.moveDirection, in.dt)) return;
    PlayerState& s = current;
    const float turnAngle = std::fabs(wrapAngle(in.heading - s.yaw));
    bool endTick = false;
    if (s.state == ps::kLand) {
        // True when the land rules handled the buttons and the per-state rule.
        if (landRules(in, turnAngle, endTick)) {
            if (!endTick) {
                locomotionStep(in);
                handOffs(in);
            }
            return;
        }
    } else if (s.state == ps::kRun && isRunLanding(s.clip) && in.dropHeld) {
        if (runLandingRules(in, endTick)) return;
        stateRules(in, turnAngle);
        locomotionStep(in);
        handOffs(in);
        return;
    } else if (s.state == ps::kRun && isRunLanding(s.clip)) {
        s.landTime += in.dt;
    }
    if (buttonRules(in, turnAngle)) return;
    stateRules(in, turnAngle);
    locomotionStep(in);
    handOffs(in);
}

bool Player::landRules(const TickInputs& in, float turnAngle, bool& endTick) {
    PlayerState& s = current;
    s.landTime += in.dt;
    const bool landed = 30.0f * s.landTime >= tuning.landRecoverFrames;
    const bool earlyDrop = in.dropPressed && !landed;
    const bool hard = s.clip == "ng_land_hard";
    const glm::vec2 facing(headingVector(s.yaw));
    const float forward = in.moving ? glm::dot(in.moveDirection, facing) / in.magnitude : 0.0f;
    if (in.moving && earlyDrop && forward > kCosHalfQuarter && !s.encumbered && findClip("ng_land_rolling")) {
        switchTo(ps::kRoll, "ng_land_rolling", false);
        endTick = true;
        return true;
    }
    if (!hard && in.dropHeld && ((!in.moving && s.landTime >= tuning.landCrouchDelay) || (in.moving && landed))) {
        crouch();
        endTick = true;
        return true;
    }
    if (landed && !hard && in.moving) {
        if (!in.walking && in.sprintHeld && s.sprintTime <= tuning.sprintMaxTime - tuning.sprintRecoverMargin) {
            switchTo(ps::kRun, "sprint_loop", true);
            return false;
        }
        if (forward <= kCosHalfQuarter) {
            s.state = ps::kIdle;
            return false;
        }
    }
    if (in.jumpPressed && !hard) {
        startJump(in, turnAngle);
        endTick = true;
        return true;
    }
    if (in.dropPressed && dropToLedgeBelow()) {
        endTick = true;
        return true;
    }
    if (clipDone()) {
        switchTo(ps::kIdle, "ng_idle", true);
    }
    return true;
}

bool Player::runLandingRules(const TickInputs& in, bool& endTick) {
    PlayerState& s = current;
    s.landTime += in.dt;
    const float turnAngle = std::fabs(wrapAngle(in.heading - s.yaw));
    if (in.dropPressed) {
        if (in.jumpPressed) {
            startJump(in, turnAngle);
        } else {
            switchTo(ps::kRoll, s.clip == "sprint_loop" ? "ng_roll_front_sprinting" : "ng_roll_front", false);
        }
        endTick = true;
        return true;
    }
    if (30.0f * s.landTime >= tuning.landRecoverFrames) {
        crouch();
        endTick = true;
        return true;
    }
    if (in.jumpPressed) {
        startJump(in, turnAngle);
        endTick = true;
        return true;
    }
    return false;
}

bool Player::buttonRules(const TickInputs& in, float turnAngle) {
    PlayerState& s = current;
    if (in.jumpPressed) {
        startJump(in, turnAngle);
        return true;
    }
    if (in.dropPressed) {
        if (s.state == ps::kRun) {
            switchTo(ps::kRoll, s.clip == "sprint_loop" ? "ng_roll_front_sprinting" : "ng_roll_front", false);
            return true;
        }
        if (!dropToLedgeBelow()) crouch();
        return true;
    }
    if (in.dropHeld && s.state != ps::kRun) {
        crouch();
        return true;
    }
    return false;
}

void Player::stateRules(const TickInputs& in, float turnAngle) {
    PlayerState& s = current;
    if (isWading()) {
        if (in.moving) {
            s.yaw = turnToward(s.yaw, in.heading, tuning.walkTurnRate * in.dt);
            switchTo(ps::kWalk, "wading_walk", true);
        } else {
            switchTo(ps::kIdle, "wading_idle", true);
        }
        return;
    }
    if (s.clip.starts_with("wading_")) playClip(s.state == ps::kWalk ? "ng_walk" : "ng_idle", true, false, 1.0f);
    switch (s.state) {
    case ps::kIdle:
        if (!in.moving) return;
        if (turnAngle > kTurnStart) {
            switchTo(ps::kTurn, "ng_turn_center", true);
        } else if (in.walking) {
            switchTo(ps::kWalk, "ng_walk", true);
        } else {
            switchTo(ps::kRun, "ng_run_start", false);
        }
        return;
    case ps::kWalk:
        s.yaw = turnToward(s.yaw, in.heading, tuning.walkTurnRate * in.dt);
        if (!in.moving) {
            switchTo(ps::kIdle, "ng_idle", true);
        } else if (!in.walking) {
            switchTo(ps::kRun, "ng_run", true);
        }
        return;
    case ps::kRun: {
        const float rate = s.clip == "ng_run"        ? tuning.runTurnRate
                           : s.clip == "sprint_loop" ? tuning.sprintTurnRate
                                                     : tuning.walkTurnRate;
        s.yaw = turnToward(s.yaw, in.heading, rate * in.dt);
        s.runTime = s.clip == "ng_run" ? s.runTime + in.dt : 0.0f;
        if (in.moving && in.walking) {
            switchTo(ps::kWalk, "ng_walk", true);
        } else if (in.moving) {
            runClipRules(in);
        } else if (s.clip == "ng_run" && 30.0f * s.runTime >= tuning.runStopMinFrames) {
            switchTo(ps::kStop, "ng_running_stop", false);
        } else {
            switchTo(ps::kIdle, "ng_idle", true);
        }
        return;
    }
    case ps::kStop:
        if (in.moving && !in.walking) {
            switchTo(ps::kRun, "ng_run", true);
        } else if (clipDone()) {
            switchTo(ps::kIdle, "ng_idle", true);
        }
        return;
    case ps::kTurn:
        if (!in.moving || turnAngle < 0.2f) {
            switchTo(ps::kIdle, "ng_idle", true);
        }
        return;
    default: return;
    }
}

void Player::runClipRules(const TickInputs& in) {
    PlayerState& s = current;
    const bool maySprint = in.sprintHeld && s.sprintTime <= tuning.sprintMaxTime - tuning.sprintRecoverMargin;
    if (s.clip == "sprint_loop") {
        if (s.sprintTime >= tuning.sprintMaxTime)
            playClip("ng_sprint_to_exhaust", false, false, 1.0f);
        else if (!in.sprintHeld)
            playClip("ng_run", true, false, 1.0f);
    } else if (s.clip == "ng_sprint_to_exhaust") {
        if (clipDone()) playClip("ng_run_exhaust", false, false, 1.0f);
    } else if (s.clip == "ng_run_exhaust") {
        if (clipDone()) playClip("ng_run", true, false, 1.0f);
    } else if (maySprint) {
        if (s.clip == "ng_run" || clipDone()) playClip("sprint_loop", true, false, 1.0f);
    } else if ((s.clip == "ng_run_start" || isRunLanding(s.clip)) && clipDone()) {
        playClip("ng_run", true, false, 1.0f);
    }
}

void Player::locomotionStep(const TickInputs& in) {
    PlayerState& s = current;
    const double t0 = s.clipTime;
    const glm::vec3 delta = advanceClip(in.dt);
    if (s.state == ps::kTurn) {
        const float d = wrapAngle(in.heading - s.yaw);
        float step = tuning.walkTurnRate * in.dt;
        if (const anim::Clip* clip = findClip(s.clip))
            step = std::fabs(clip->sampleTrack(s.clipLoop, 0, s.clipTime).z - clip->sampleTrack(s.clipLoop, 0, t0).z);
        const float sign = d > 0.0f ? 1.0f : d < 0.0f ? -1.0f : 0.0f;
        s.yaw = wrapAngle(s.yaw + sign * std::min(std::fabs(d), step));
    }
    moveGrounded(glm::vec2(rotateByYaw(s.yaw, delta)), in.dt);
}

void Player::handOffs(const TickInputs& in) {
    PlayerState& s = current;
    if (isWalkingGait(s.state) && mountBeam("bbeam_walk_attach", false)) return;
    const glm::vec2 facing(headingVector(s.yaw));
    const float ahead = glm::dot(in.moveDirection, facing);
    if (isWalkingGait(s.state) && in.moving) {
        if (stepOntoWallLedge(in.moveDirection)) return;
        if (ahead > 0.5f * in.magnitude) {
            if (tryHurdleUp(false)) return;
            if ((s.state == ps::kWalk || s.state == ps::kRun) && tryHurdleDown()) return;
        }
    }
    if (in.moving && ahead > 0.5f && (attachToLadderOrPillar(false) || attachToHold(false))) return;
    if (isWalkingGait(s.state)) attachToRail(false);
}

void Player::startJump(const TickInputs& in, float turnAngle) {
    PlayerState& s = current;
    if (tryHurdleUp(true) || attachToPerch(false)) return;
    const double runStart = clipTransition("", "ng_run_start").start;
    const char* clip = nullptr;
    if (s.state == ps::kRun &&
        (s.clip != "ng_run_start" || s.clipTime >= runStart + tuning.runStartJumpFrames / 30.0 - 0.0001)) {
        s.runningJump = true;
        clip = "ng_running_jump_forwards";
    } else if (!in.moving) {
        s.runningJump = false;
        clip = "ng_standing_jump";
    } else if (turnAngle > kTurnStart) {
        s.runningJump = true;
        clip = "ng_running_jump_forwards";
        if (s.state != ps::kRun) s.yaw = in.heading;
    } else {
        s.runningJump = false;
        clip = "ng_run_start";
    }
    s.state = ps::kJumpPrep;
    s.jumpPrepTime = 0.0f;
    s.jumpFromBeam = false;
    playClip(clip, false, false, 1.0f);
}

std::optional<LedgeDrop> Player::findLedgeDrop(float reach, const std::function<std::optional<float>(glm::vec2, const MarkupNearest&)>& sideOf) const {
    if (!collision) return std::nullopt;
    const PlayerState& s = current;
    std::optional<LedgeDrop> best;
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& item = collision->markups[i];
        if (item.kind != kLedgeKind || !item.mayReach(s.position, reach, 40.0f)) continue;
        const MarkupNearest n = item.nearestPoint(glm::vec2(s.position));
        if (n.segment < 0 || n.distance > reach || !(n.distance < (best ? best->distance : 1e30f)) ||
            std::fabs(n.point.z - s.position.z) > 40.0f)
            continue;
        const std::optional<float> side = sideOf(item.segmentDirection(n.segment), n);
        if (!side || !dropBeside(int(i), n.segment, n.param, *side)) continue;
        best = LedgeDrop{int(i), n.segment, n.param, *side, n.distance};
    }
    return best;
}

bool Player::dropToLedgeBelow() {
    if (!collision) return false;
    const glm::vec2 feet(current.position);
    const collision::CollisionMesh& mesh = *collision;
    // The player stands on the top side when the feet lie left of the ledge.
    // The ledge may lie up to 250 away, so the drop must open right at its
    // edge: a ledge with ground beside it (a markup lying on a floor that
    // goes on) would hang the body inside that ground.
    const std::optional<LedgeDrop> drop =
        findLedgeDrop(250.0f, [feet, &mesh](glm::vec2 d, const MarkupNearest& n) -> std::optional<float> {
            const float c = (feet.y - n.point.y) * d.x - (feet.x - n.point.x) * d.y;
            const float side = c > 0.0f ? -1.0f : 1.0f;
            if (!dropAtEdge(mesh, n.point, d, side)) return std::nullopt;
            return side;
        });
    if (!drop) return false;
    startDropToHang(drop->markup, drop->segment, "drop_to_ledgeb", drop->param, drop->side);
    return true;
}

bool Player::dropToLedge(std::string_view clip, glm::vec2 velocity) {
    const PlayerState& s = current;
    const float speed = glm::length(velocity);
    if (s.grappleTarget != 0 || s.grabCooldown > 0.0f || !(speed >= 1.0f)) return false;
    const glm::vec2 v = velocity / speed;
    // Only a move across the ledge drops onto it, on the side it moves to.
    const std::optional<LedgeDrop> drop = findLedgeDrop(150.0f, [v](glm::vec2 d, const MarkupNearest&) {
        const float m = d.x * v.y - d.y * v.x;
        return std::fabs(m) < 0.5f ? std::nullopt : std::optional<float>(m > 0.0f ? 1.0f : -1.0f);
    });
    if (!drop) return false;
    startDropToHang(drop->markup, drop->segment, clip, drop->param, drop->side);
    return true;
}

bool Player::mountBeam(std::string_view clip, bool fromAir) {
    PlayerState& s = current;
    if (s.grabCooldown > 0.0f || !collision || collision->markups.empty()) return false;
    const glm::vec2 facing(headingVector(s.yaw));
    for (size_t i = 0; i < collision->markups.size(); ++i) {
        const formats::MarkupItem& item = collision->markups[i];
        if (item.kind != kBeamKind || !item.mayReach(s.position, tuning.beamCatchRadius, 30.0f)) continue;
        const MarkupNearest n = item.nearestPoint(glm::vec2(s.position));
        if (n.segment < 0 || n.distance > tuning.beamCatchRadius || std::fabs(s.position.z - n.point.z) > 30.0f ||
            n.projection < -30.0f || n.projection > item.segmentLength(n.segment) + 30.0f)
            continue;
        const glm::vec2 dir = item.segmentDirection(n.segment);
        const float e = glm::dot(facing, dir);
        if (!fromAir && std::fabs(e) < 0.7f) continue;
        s.attachMarkup = int(i);
        s.attachSegment = n.segment;
        s.attachParam = n.param;
        s.attachDir = e >= 0.0f ? 1.0f : -1.0f;
        s.yaw = e >= 0.0f ? std::atan2(dir.y, dir.x) : std::atan2(-dir.y, -dir.x);
        s.position = n.point;
        s.velocity = glm::vec3(0.0f);
        s.beamBalance = BeamBalance{};
        switchTo(ps::kBeam, clip, false);
        return true;
    }
    return false;
}

} // namespace qz::game
