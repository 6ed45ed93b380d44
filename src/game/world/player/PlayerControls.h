#pragma once

// The player's controls between ticks: the buttons whose presses count only
// on the tick they go down (grapple, recenter, camera, interact), what the
// grapple button did this tick for the game's tick log, and the grapple
// pull's clock on an object that nothing moved.
//
// Reads: nothing of the other parts (the tick hands in the buttons and the
// time). Changes: its own state only.

namespace qz::game {

/// What the grapple button did this tick (for the game's tick log).
struct GrappleEvent {
    int kind = 0;            ///< 0 none, 1 thrown, 2 released, 3 no target
    int uid = 0;             ///< the object thrown at or released from; 0 for kinds 0 and 3
    bool attached = false;   ///< kind 1: the throw attached to `uid`
    bool recentered = false; ///< kind 3: the same press recentered the camera
};

/// The recenter and camera buttons' presses of one tick.
struct CameraPresses {
    bool recenter = false; ///< recenter went down this tick
    bool camera = false;   ///< camera went down this tick
};

/// The control latches of one World; not saved.
class PlayerControls {
public:
    // --- The grapple button ---
    /// Follows the grapple button (`down`, after the input filtering): true
    /// on the tick it goes down, which latches it until it is let go.
    bool takeGrapplePress(bool down) {
        if (!down) {
            grappleLatch_ = false;
            return false;
        }
        if (grappleLatch_) return false;
        grappleLatch_ = true;
        return true;
    }
    /// What the grapple button did this tick; rewritten every tick.
    const GrappleEvent& grappleEvent() const { return grappleEvent_; }
    /// Records what the grapple button did this tick (kind 0: nothing).
    void recordGrappleEvent(const GrappleEvent& event) { grappleEvent_ = event; }
    /// Notes whether this tick's throw attached to its target.
    void recordAttached(bool attached) { grappleEvent_.attached = attached; }
    /// Notes that this tick's press without a target recentered the camera.
    void recordRecentered() { grappleEvent_.recentered = true; }

    // --- Recenter, camera and interact ---
    /// The presses of `recenter` and `camera` (the tick's unedited actions)
    /// against last tick's, which they replace.
    CameraPresses takeCameraPresses(bool recenter, bool camera) {
        const CameraPresses presses{recenter && !recenterWasDown_, camera && !cameraWasDown_};
        recenterWasDown_ = recenter;
        cameraWasDown_ = camera;
        return presses;
    }
    /// The interact action (as the controls left it) of the last tick.
    bool interactWasDown() const { return interactWasDown_; }
    /// Records this tick's interact action for the next tick's press.
    void recordInteract(bool down) { interactWasDown_ = down; }

    // --- The grapple pull ---
    /// Seconds (scaled) spent pulling on an object that nothing else moved.
    float grapplePullTime() const { return grapplePullTime_; }
    /// Adds `dt` seconds of pulling; the pull time afterwards.
    float addGrapplePull(float dt) { return grapplePullTime_ += dt; }
    /// The pull is over (the player left the pull state).
    void resetGrapplePull() { grapplePullTime_ = 0.0f; }
    /// The uid whose script grapple handler the pull last started; 0 none.
    int grappleHandlerUid() const { return grappleHandlerUid_; }
    /// Records that the pull started the grapple handler of `uid`.
    void recordGrappleHandler(int uid) { grappleHandlerUid_ = uid; }

private:
    bool grappleLatch_ = false; ///< the grapple press was used and the button is still down
    GrappleEvent grappleEvent_;
    bool recenterWasDown_ = false; ///< last tick's recenter action
    bool cameraWasDown_ = false;   ///< last tick's camera action
    bool interactWasDown_ = false;
    float grapplePullTime_ = 0.0f;
    int grappleHandlerUid_ = 0;
};

} // namespace qz::game
