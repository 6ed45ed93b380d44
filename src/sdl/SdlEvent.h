#pragma once

// The platform layer's event queue and keyboard state (see SdlSession.h),
// as plain records.

#include <cstdint>
#include <span>

namespace qz::app::sdl {

/// Scancodes (positions on the keyboard, the USB usage numbers the platform
/// uses) of the keys the programs test directly.
namespace scancode {
inline constexpr int32_t kA = 4;
inline constexpr int32_t kC = 6;
inline constexpr int32_t kD = 7;
inline constexpr int32_t kE = 8;
inline constexpr int32_t kG = 10;
inline constexpr int32_t kH = 11;
inline constexpr int32_t kL = 15;
inline constexpr int32_t kQ = 20;
inline constexpr int32_t kS = 22;
inline constexpr int32_t kV = 25;
inline constexpr int32_t kW = 26;
inline constexpr int32_t kEscape = 41;
inline constexpr int32_t kF1 = 58;
inline constexpr int32_t kLeftShift = 225;
inline constexpr int32_t kRightShift = 229;
} // namespace scancode

/// Gamepad button numbers the programs test directly.
namespace gamepad_button {
inline constexpr int32_t kStart = 6;
} // namespace gamepad_button

/// Mouse button numbers.
inline constexpr int32_t kMouseLeft = 1;
inline constexpr int32_t kMouseMiddle = 2;
inline constexpr int32_t kMouseRight = 3;

/// One event of the queue. Only the members of its kind are meaningful.
struct Event {
    enum class Kind {
        Other,            ///< an event the programs do not look at
        Quit,             ///< the user asked to close the program (also SIGINT or SIGTERM, see QuitSignals)
        PixelSizeChanged, ///< a window's drawable size changed: `width`, `height`
        KeyDown,          ///< `scancode`, `repeat`
        MouseButton,      ///< `button`, `down`
        MouseMotion,      ///< `dx`, `dy`
        MouseWheel,       ///< `wheel`
        GamepadAdded,     ///< `device`: what SdlGamepad::open takes
        GamepadRemoved,   ///< `device`: the instance id of the removed gamepad
        GamepadButton,    ///< `device` (instance id of an opened gamepad), `button`, `down`
    };
    Kind kind = Kind::Other;
    int32_t width = 0;    ///< pixels
    int32_t height = 0;   ///< pixels
    int32_t scancode = 0; ///< 1..511
    bool repeat = false;  ///< a key repeat rather than a fresh press
    int32_t button = 0;   ///< kMouseLeft, kMouseMiddle, kMouseRight, ...; or a gamepad button
    bool down = false;    ///< pressed (true) or released
    float dx = 0.0f;      ///< relative motion, pixels, +x right
    float dy = 0.0f;      ///< relative motion, pixels, +y down
    float wheel = 0.0f;   ///< vertical wheel amount, steps, positive away from the user
    int32_t device = 0;
};

/// Takes the next event off the queue into `event`; false when the queue
/// is empty (`event` unchanged).
bool pollEvent(Event& event);

/// The keyboard's current state: one entry per scancode (512), 1 while the
/// key is down. Valid while the session lives; updated by pollEvent.
std::span<const uint8_t> keyboardState();

} // namespace qz::app::sdl
