#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qz::app {

inline constexpr std::size_t kScancodeCount = 512;
inline constexpr std::size_t kGamepadButtonCount = 26;
inline constexpr std::size_t kGamepadAxisCount = 6;

/// The live state of the input devices, owned by the main loop and written
/// only by the event handler. Only one gamepad is active at a time;
/// `padButtons` and `padAxes` describe that one and are cleared whenever the
/// active gamepad changes.
struct InputState {
    std::array<uint8_t, kScancodeCount> keys{};             ///< 1 while the key with that scancode is down
    uint32_t mouseButtons = 0;                              ///< bit b-1 set while mouse button b (1..32) is down
    uint32_t activePad = 0;                                 ///< joystick instance id of the active gamepad, 0 = none
    std::array<uint8_t, kGamepadButtonCount> padButtons{};  ///< 1 while that button of the active gamepad is down
    std::array<int16_t, kGamepadAxisCount> padAxes{};       ///< last value of each axis, -32768..32767
};

} // namespace qz::app
