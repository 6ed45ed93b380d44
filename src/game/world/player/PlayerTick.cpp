// The player's movement machine: the frame every state shares, the
// dispatch to the state handlers, the reset and the attachment queries.
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

/// One button's record after a tick whose action is `v`.
void updateButton(ButtonState& b, bool v, float dt, float bufferTime) {
    b.changed = v != b.down;
    b.heldTime = b.changed ? 0.0f : b.heldTime + dt;
    b.buffer = v && !b.down ? bufferTime : std::max(0.0f, b.buffer - dt);
    b.down = v;
}

bool holdsAttachment(int s) {
    return (s >= ps::kHang && s <= ps::kClimbUp) || (s >= ps::kBeam && s <= ps::kPoleHang) ||
           (s >= ps::kLadder && s <= ps::kPillar);
}

/// The states that hang from a ledge or a pole.
bool hangsFromLedge(int s) { return s == ps::kHang || s == ps::kShimmy || s == ps::kClimbUp || s == ps::kPoleHang; }

} // namespace

const formats::MarkupItem* Player::markupItem(int index) const {
    if (!collision || index < 0 || size_t(index) >= collision->markups.size()) return nullptr;
    return &collision->markups[size_t(index)];
}

void Player::updateButtons(const Actions& actions, float dt) {
    const float t = tuning.inputBufferTime;
    updateButton(current.jumpButton, actions.jump, dt, t);
    updateButton(current.interactButton, actions.interact, dt, t);
    updateButton(current.dropButton, actions.drop, dt, t);
    updateButton(current.grappleButton, actions.grapple, dt, t);
}

void Player::tick(const Actions& actions, glm::vec2 moveDirection, float dt, GrappleStep* grapple) {
    PlayerState& s = current;
    walkHeld = actions.walk;
    if (s.state != ps::kHang) s.hangTime = -1.0f;
    TickInputs in;
    in.jumpPressed = actions.jump && !s.jumpButton.down;
    in.dropPressed = actions.drop && !s.dropButton.down;
    in.dropHeld = actions.drop;
    in.sprintHeld = actions.sprint;
    in.dt = dt;
    in.grapple = grapple;
    updateButtons(actions, dt);
    if (s.state != ps::kFall) s.releasedPoleMarkup = -1;
    s.fallDrop = 0.0f;
    if (s.clip == "sprint_loop" || isSprintClip(s.clip))
        s.sprintTime += dt;
    else if (!(s.clip == "ng_sprint_to_exhaust" || s.clip == "ng_run_exhaust" || isExhaustedClip(s.clip)))
        s.sprintTime = std::max(0.0f, s.sprintTime - dt);
    s.grabCooldown = std::max(0.0f, s.grabCooldown - dt);
    if (s.state != ps::kJump) {
        s.takeoffPosition = s.position;
        s.airTime = 0.0f;
        s.launchAimed = false;
        if (s.state != ps::kJumpPrep && s.state != ps::kHangJump && s.state != ps::kWallJump) {
            s.wallJumpCount = 0;
            const formats::MarkupItem* item = markupItem(s.attachMarkup);
            if ((s.state == ps::kHang || s.state == ps::kShimmy) && item && s.attachSegment >= 0 &&
                size_t(s.attachSegment) + 1 < item->points.size()) {
                s.lastHangPoint = item->pointAlong(s.attachSegment, s.attachParam);
                s.lastHangPointValid = true;
            } else {
                s.lastHangPoint = glm::vec3(0.0f);
                s.lastHangPointValid = false;
            }
        }
    }
    const float m = glm::length(moveDirection);
    in.moveDirection = moveDirection;
    in.magnitude = std::min(m, 1.0f);
    in.heading = m > 0.1f ? std::atan2(moveDirection.y, moveDirection.x) : s.yaw;
    in.walking = walkHeld || in.magnitude < 0.5f;
    in.moving = in.magnitude > 0.1f;
    if (s.state < 0 || s.state > ps::kKnocked) return;
    dispatch(actions, in);
}

void Player::dispatch(const Actions& actions, const TickInputs& in) {
    const int s = current.state;
    const bool jp = in.jumpPressed;
    const bool dp = in.dropPressed;
    const glm::vec2 d = in.moveDirection;
    const float dt = in.dt;
    switch (s) {
    case ps::kIdle: case ps::kWalk: case ps::kRun: case ps::kStop: case ps::kTurn: case ps::kLand:
        tickGround(in);
        return;
    case ps::kJumpPrep: tickJumpPrep(in); return;
    case ps::kJump: case ps::kFall: tickAir(in); return;
    case ps::kHang: case ps::kShimmy: tickHang(in); return;
    case ps::kClimbUp: tickClimbUp(in); return;
    case ps::kDropToHang: tickDropToHang(dt); return;
    case ps::kHangJump: tickHangJump(dt); return;
    case ps::kSwimSplash: case ps::kSwimTread: case ps::kSwimSurface: case ps::kSwimDive: case ps::kSwimUnder:
    case ps::kSurfacing: case ps::kSwimClimbOut: case ps::kSwimDodge:
        tickSwimming(actions, jp, dp, d, dt);
        return;
    case ps::kDead: case ps::kBlock: advanceClip(dt); return;
    case ps::kCrouch: tickCrouch(in); return;
    case ps::kRoll: tickRoll(in); return;
    case ps::kSlide: tickSlide(in); return;
    case ps::kBeam: tickBeam(jp, dp, d, dt); return;
    case ps::kPoleHang: tickPoleHang(jp, dp, d, dt); return;
    case ps::kClimb: {
        const glm::vec2 raw = d != glm::vec2(0.0f) ? glm::vec2(actions.right, actions.forward) : glm::vec2(0.0f);
        climb(jp, dp, raw, dt);
        return;
    }
    case ps::kLadder: climbLadder(jp, dp, d, dt); return;
    case ps::kPerch: {
        const formats::MarkupItem* item = markupItem(current.attachMarkup);
        if (item && (item->kind == 4 || item->kind == 6))
            tickPolePerch(jp, dp, d, dt);
        else
            perch(jp, dp, d, dt);
        return;
    }
    case ps::kPillar: climbPillar(jp, dp, d, glm::vec2(actions.right, actions.forward), dt); return;
    case ps::kGrappleThrow: case ps::kGrappleSwing: case ps::kGrapplePull: case ps::kGrappleRappel:
        if (in.grapple)
            in.grapple->step(actions, d, dt);
        else
            tickGrapple(actions, jp, dp, d, dt);
        grappleWaterCheck();
        return;
    case ps::kHit: tickHit(dt); return;
    case ps::kRailSlide: tickRailSlide(in); return;
    case ps::kUse: tickUse(dt); return;
    case ps::kMelee: tickMelee(dt); return;
    case ps::kKnocked: tickKnocked(dt); return;
    case ps::kVehicle: return;
    case ps::kWallHug: wallHug(jp, dp, d, dt); return;
    case ps::kWallJump: wallJump(jp, dt); return;
    default: return;
    }
}

void Player::resetAt(glm::vec2 xy, float z, float yaw) {
    current = PlayerState{};
    current.yaw = yaw;
    current.position = glm::vec3(xy, z);
    if (collision) {
        const collision::CollisionHit hit = collision->raycastDefault(glm::vec3(xy, z + tuning.stepHeight),
                                                                      {0.0f, 0.0f, -1.0f}, tuning.stepHeight + 1000.0f);
        if (hit.hit) current.position.z = hit.point.z;
    }
    current.fallStartZ = current.position.z;
    playClip("ng_idle", true, false, 1.0f);
    resetFlag = true;
}

int Player::attachedMarkup() const {
    const int s = current.state;
    int index = -1;
    if (holdsAttachment(s))
        index = current.attachMarkup;
    else if (s == ps::kClimb)
        index = current.climbMarkup;
    return markupItem(index) ? index : -1;
}

void Player::reattachLedge(int markup) {
    current.attachMarkup = markup;
    if (markup < 0 && hangsFromLedge(current.state)) current.state = ps::kFall;
}

void Player::snapToHang() {
    const PlayerState& s = current;
    if (const std::optional<HangPoseResult> pose =
            hangPose(s.attachMarkup, s.attachSegment, s.attachFlag, s.attachParam, s.attachDir)) {
        current.position = pose->position;
        current.yaw = pose->yaw;
    }
}

} // namespace qz::game
