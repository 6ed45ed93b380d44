#pragma once

#include <cstdint>

namespace qz::app {

/// The kinds of device events the input handler and the input recording know.
enum class InputEventType : uint8_t {
    None = 0,          ///< not an input event (never recorded, changes nothing)
    KeyDown,           ///< `scancode`, `repeat`
    KeyUp,             ///< `scancode`
    MouseMotion,       ///< `xrel`, `yrel`
    MouseButtonDown,   ///< `mouseButton`
    MouseButtonUp,     ///< `mouseButton`
    GamepadAxis,       ///< `gamepad`, `axis`, `value`
    GamepadButtonDown, ///< `gamepad`, `button`
    GamepadButtonUp,   ///< `gamepad`, `button`
    GamepadAdded,      ///< `gamepad`
    GamepadRemoved,    ///< `gamepad`
};

/// One keyboard, mouse or gamepad event in the project's own form, filled
/// from the platform's events by the SDL wrapper or read back from an input
/// recording. Only the members of its type are meaningful; the others stay 0.
///
/// Gamepads are named by their record id: the platform's joystick instance
/// id + 1, so that 0 always means "no gamepad" (the platform numbers its
/// instances from 0).
struct InputEvent {
    InputEventType type = InputEventType::None;
    int32_t scancode = 0;    ///< key: the scancode (USB usage number), 1..511 when valid
    bool down = false;       ///< key, mouse button, gamepad button: pressed (true) or released
    bool repeat = false;     ///< key down: a key repeat rather than a fresh press
    int32_t mouseButton = 0; ///< mouse button number, 1 left, 2 middle, 3 right, up to 32
    float xrel = 0.0f;       ///< mouse motion, pixels, +x right
    float yrel = 0.0f;       ///< mouse motion, pixels, +y down
    uint32_t gamepad = 0;    ///< gamepad record id (instance id + 1); 0 = none
    int32_t axis = 0;        ///< gamepad axis 0..5 (4 and 5 the triggers)
    int32_t value = 0;       ///< gamepad axis value, -32768..32767
    int32_t button = 0;      ///< gamepad button 0..25 (the platform gives 0..20)

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

} // namespace qz::app
