#pragma once

// The player's flashlight: on or off, toggled by the light action with a
// short lockout between toggles.
//
// Reads: nothing of the other parts (the tick hands in the light action and
// whether the player lives). Changes: its own state only.

#include <algorithm>

namespace qz::game {

/// The flashlight of one World; only `on` is saved.
class Flashlight {
public:
    /// Seconds after a toggle before the light may toggle again.
    static constexpr float kLockout = 0.13333334f;

    /// The light is on.
    bool on() const { return flashlight_; }

    /// One step of `dt` seconds: the lockout runs down; a fresh press of
    /// `light` toggles the light when the lockout is over and `alive`.
    void tick(bool light, bool alive, float dt) {
        lightLockout_ = std::max(0.0f, lightLockout_ - dt);
        if (light && !lightHeld_ && lightLockout_ <= 0.0f && alive) {
            lightLockout_ = kLockout;
            flashlight_ = !flashlight_;
        }
        lightHeld_ = light;
    }
    /// Switches the light on or off (a save's or a snapshot's state).
    void set(bool on) { flashlight_ = on; }

private:
    bool flashlight_ = false;
    float lightLockout_ = 0.0f; ///< seconds before the light may toggle again
    bool lightHeld_ = false;    ///< last tick's light action
};

} // namespace qz::game
