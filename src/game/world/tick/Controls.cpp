// The player-control rules at the start of the tick: input filtering while
// riding or using, the grapple button, recenter and the direct-look zoom,
// the movement direction, the grapple throw and the grapple pull.

#include "game/world/World.h"
#include "game/world/objects/uber/UberMath.h"
#include "game/world/tick/TickFrame.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qz::game::tick {
namespace {

constexpr float kRopeRaise = 400.0f;  ///< the rope is measured from this far above the feet
constexpr float kPullRate = 240.0f;   ///< units per second a pulled object moves at most
constexpr float kPullHandlerTime = 1.0f;

bool headShotRunning(const World& w) { return w.combat().state().headShot.time >= 0.0f; }

void recenter(World& w) { w.cameras().aim(w.player().current.yaw, kRestPitch); }

/// Starts the grapple throw at the offered target.
void throwGrapple(World& w, const GrapplePoint& target) {
    PlayerState& p = w.player().current;
    p.grappleTarget = target.uid;
    p.grappleAnchor = target.position;
    p.grappleKind = target.kind;
    p.ropeLimit = target.ropeLimit;
    p.ropeLength = glm::distance(p.position + glm::vec3(0, 0, kRopeRaise), target.position);
    p.velocity = glm::vec3(0.0f);
    p.ropeBendCount = 0;
    p.ropeBends = {};
    p.ropeBendClearTicks = {};
    p.flightTime = 0.0f;
    p.badAttachTime = 0.0f;
    p.ropeTurnTime = 0.0f;
    p.attachMarkup = -1;
    p.state = player_state::kGrappleThrow;
    const char* clip = "grapple_rappel_free_jumpon";
    if (target.kind == 3) {
        const float above = target.position.z - p.position.z;
        clip = above > kRopeRaise    ? "grapple_pull_up_light_begin"
               : above < -kRopeRaise ? "grapple_pull_down_light_begin"
                                     : "grapple_pull_mid_light_begin";
    }
    w.player().playClip(clip, false, false, 1.0f);
    w.controls().recordAttached(p.grappleTarget == target.uid);
}

} // namespace

void filterInput(World& w, TickFrame& f) {
    Actions& a = f.local;
    bool& held = w.combat().melee().interactHeld;
    f.interactNewlyDown = a.interact && !held;
    held = a.interact;
    if (f.isRiding) {
        a.right = a.forward = 0.0f;
        a.jump = a.drop = a.interact = a.grapple = false;
    }
    if (w.player().current.state == player_state::kUse) {
        a.right = a.forward = 0.0f;
        a.jump = a.drop = a.interact = a.draw = a.grapple = false;
        if (!headShotRunning(w)) a.fire = a.aim = false;
    }
    if (!f.isRiding) w.handleCarried(a);
    f.interactPressed = a.interact && !w.controls().interactWasDown();
}

void applyGrappleAndCamera(World& w, const Actions& actions, TickFrame& f) {
    Actions& a = f.local;
    PlayerControls& controls = w.controls();
    const CameraPresses presses = controls.takeCameraPresses(actions.recenter, actions.camera);
    const bool recenterDown = presses.recenter;
    const bool cameraDown = presses.camera;

    // The grapple button.
    controls.recordGrappleEvent({});
    bool recentered = false;
    const bool grapplePressed = controls.takeGrapplePress(a.grapple);
    w.combat().state().headShotRequest = false;
    if (grapplePressed && !w.cameras().zoom()) {
        w.combat().state().headShotRequest = w.canHeadShot();
        if (!w.combat().state().headShotRequest) {
            if (w.player().current.grappleTarget != 0) {
                controls.recordGrappleEvent({2, w.player().current.grappleTarget, false, false});
                f.grappleAction = true;
            } else if ((f.offered = w.offeredGrappleTarget())) {
                controls.recordGrappleEvent({1, f.offered->uid, false, false});
                f.grappleAction = true;
            } else {
                controls.recordGrappleEvent({3, 0, false, false});
                if (recenterDown && !w.cameras().splineCamera()) {
                    recenter(w);
                    recentered = true;
                    controls.recordRecentered();
                }
            }
        }
    }

    // Recenter and the zoom.
    Cameras& cameras = w.cameras();
    if (recenterDown && !recentered && !f.grappleAction && !cameras.zoom() && !cameras.splineCamera()) recenter(w);
    const int s = w.player().current.state;
    const bool zoomAllowed = w.combat().health().health > 0.0f && !cameras.splineCamera() && !f.isRiding &&
                             s >= player_state::kIdle && s <= player_state::kTurn;
    if (zoomAllowed) {
        if (cameraDown) {
            if (!cameras.zoom())
                cameras.startZoom(w.player().current.yaw);
            else
                cameras.stopZoom(kRestPitch);
        }
    } else {
        if (cameras.zoom())
            cameras.stopZoom(kRestPitch);
        else if (cameraDown)
            cameras.tilt(kRestPitch);
    }
    if (cameras.zoom()) {
        cameras.moveZoom(f.dt * a.forward);
        Actions kept;
        kept.lookX = a.lookX;
        kept.lookY = a.lookY;
        a = kept;
    }

    // The movement direction.
    const float sy = std::sin(cameras.camera().yaw), cy = std::cos(cameras.camera().yaw);
    glm::vec2 move = a.forward * glm::vec2(cy, sy) + a.right * glm::vec2(sy, -cy);
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    if (w.interaction().pushDirection() != glm::vec3(0.0f) || headShotRunning(w) || !w.script().gameState().control)
        move = glm::vec2(0.0f);
    f.moveDirection = move;
    if (w.combat().state().aimHeld()) {
        a.walk = true;
        a.sprint = false;
    }

    // The grapple action.
    if (!f.grappleAction) return;
    if (w.player().current.grappleTarget != 0)
        w.player().releaseGrapple(false);
    else if (f.offered)
        throwGrapple(w, *f.offered);
}

void grapplePull(World& w, TickFrame& f) {
    const int uid = w.player().current.grappleTarget;
    if (w.uber().uberGrappleOff(uid)) {
        w.player().releaseGrapple(false);
        return;
    }
    if (!f.local.interact || !std::as_const(w.script()).findObject(uid)) return;
    if (const glm::vec3* root = w.uber().uberRootOffset(uid)) {
        const script::Object& object = *std::as_const(w.script()).findObject(uid);
        const glm::vec2 d = glm::vec2(w.player().current.position) - (glm::vec2(object.position) + glm::vec2(*root));
        const auto [mass, resistance] = w.uber().uberRootResistance(uid);
        const auto [speed, force] = grapplePullRate(std::max(1.0f, mass), w.script().playerFloat(), resistance);
        const float length = glm::length(d);
        if (length > 1.0f && speed > 0.0f) {
            const float k = std::min(length, kPullRate * f.dt) / length / f.dt / 30.0f;
            w.uber().driveUberRoot(uid, glm::vec4(d.x * k, d.y * k, 0.0f, force));
        }
        return;
    }
    if (w.grapplePullOnObject(true)) return;
    if (w.controls().addGrapplePull(f.dt) >= kPullHandlerTime) {
        if (w.script().startGrappleHandler(uid)) w.controls().recordGrappleHandler(uid);
        w.player().releaseGrapple(false);
    }
}

} // namespace qz::game::tick
