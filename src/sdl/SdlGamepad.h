#pragma once

// One gamepad of the platform layer (see SdlSession.h).

#include <cstdint>
#include <memory>

namespace qz::app::sdl {

/// Gamepad axis numbers: the two sticks (x right, y down) and the triggers.
namespace gamepad_axis {
inline constexpr int32_t kLeftX = 0;
inline constexpr int32_t kLeftY = 1;
inline constexpr int32_t kRightX = 2;
inline constexpr int32_t kRightY = 3;
inline constexpr int32_t kLeftTrigger = 4;
inline constexpr int32_t kRightTrigger = 5;
} // namespace gamepad_axis

/// An open gamepad, closed with the object. Needs a live SdlSession.
class SdlGamepad {
public:
    /// Opens the gamepad that an Event::Kind::GamepadAdded event named by
    /// its `device`; null when it cannot be opened.
    static std::unique_ptr<SdlGamepad> open(int32_t device);

    ~SdlGamepad();
    SdlGamepad(const SdlGamepad&) = delete;
    SdlGamepad& operator=(const SdlGamepad&) = delete;

    /// The instance id that an Event::Kind::GamepadRemoved event names.
    int32_t instanceId() const;

    /// The current value of `axis` (gamepad_axis), -32768..32767 (triggers
    /// 0..32767); 0 for an unknown axis.
    int16_t axis(int32_t axis) const;

private:
    explicit SdlGamepad(void* controller) : controller_(controller) {}
    void* controller_ = nullptr; ///< the platform's controller handle
};

} // namespace qz::app::sdl
