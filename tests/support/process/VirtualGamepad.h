#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qz::testkit {

/// A virtual game controller of the platform layer (SDL 2's virtual
/// joystick in game-controller form: 6 axes, 15 buttons), connected while
/// the object lives. The program's gamepad subsystem must be running. Each
/// change is pushed through the joystick update, so its events are queued
/// for the next poll.
class VirtualGamepad {
public:
    /// Connects a pad named `name` (empty: a pad without a name). With
    /// `openAsGamepad` false the kit does not open it as a game controller
    /// itself, so its button events reach only programs that open it, and
    /// setAxis returns 0.
    explicit VirtualGamepad(const std::string& name, bool openAsGamepad = true);
    ~VirtualGamepad();
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    /// Presses (`down`) or releases gamepad button `button`.
    void setButton(int button, bool down);

    /// Moves gamepad axis `axis` (4 and 5 the triggers, 0..32767; the
    /// sticks -32768..32767) to `value` as the gamepad reports it, and
    /// returns the value the platform now reports.
    int setAxis(int axis, int value);

    /// The motor levels the platform last handed the pad's rumble (low,
    /// high frequency), {0, 0} before any; `calls` counts the hand-overs.
    struct Rumble {
        uint16_t low = 0;
        uint16_t high = 0;
        int calls = 0;
    };
    Rumble rumble() const;

private:
    struct Device;
    std::unique_ptr<Device> device_;
};

} // namespace qz::testkit
