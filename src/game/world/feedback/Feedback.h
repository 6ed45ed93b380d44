#pragma once

// The World's feedback: the gamepad rumble and the camera shake, with the
// rumble handle each padshock script instance started last.
//
// Reads: nothing of the other parts. Changes: its own state only; the tick
// ticks it, the scripts' feedback members and the program's effects start
// patterns, pulses and shakes on it.

#include "game/feedback/CameraShaker.h"
#include "game/feedback/Rumble.h"
#include "game/feedback/ScriptFeedback.h"

#include <cstdint>
#include <map>

namespace qz::game {

/// The rumble and the camera shake of one World; not saved.
class Feedback {
public:
    /// Ticked with 1/60 s whatever the time scale; the frame loop sends its
    /// motors to the gamepads (RumbleDelivery).
    Rumble& rumble() { return rumble_; }
    const Rumble& rumble() const { return rumble_; }
    /// Ticked with 1/60 s; the frame loop shakes the drawn camera with it
    /// (applyCameraShake). The noise state starts at its seed.
    CameraShaker& shaker() { return shaker_; }
    const CameraShaker& shaker() const { return shaker_; }
    /// Per padshock script instance (uid << 32 | slot) the rumble handle it
    /// started last; entries stay for the World's life.
    const std::map<uint64_t, uint32_t>& rumbleHandles() const { return rumbleHandles_; }

    /// Advances the rumble, then the shake, by `seconds` (the tick's fixed step).
    void tick(float seconds) {
        rumble_.tick(seconds);
        shaker_.tick(seconds);
    }
    /// What the scripts' feedback members act on: the rumble, the shaker and
    /// the instances' handles (live references into this part).
    ScriptFeedback scriptFeedback() { return {rumble_, shaker_, rumbleHandles_}; }

private:
    Rumble rumble_;
    CameraShaker shaker_;
    std::map<uint64_t, uint32_t> rumbleHandles_;
};

} // namespace qz::game
