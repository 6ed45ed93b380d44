#pragma once

#include <cstdint>

namespace qz::app {

/// The device class of a bound input.
enum class InputKind : int32_t {
    Key = 0,           ///< keyboard key
    MouseButton = 1,   ///< mouse button
    GamepadButton = 2, ///< gamepad button
    GamepadAxis = 3,   ///< gamepad axis (only the two triggers are ever bound)
};

/// One parsed input name.
struct InputRef {
    InputKind kind = InputKind::Key;
    /// Key: the scancode (1..511). Mouse button: 1 left, 2 middle, 3 right.
    /// Gamepad button: the button number (0..25). Gamepad axis: 4 left
    /// trigger, 5 right trigger.
    int32_t code = 0;

    friend bool operator==(const InputRef&, const InputRef&) = default;
};

/// Gamepad axis numbers of the two triggers.
inline constexpr int32_t kLeftTriggerAxis = 4;
inline constexpr int32_t kRightTriggerAxis = 5;

} // namespace qz::app
