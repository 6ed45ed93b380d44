#pragma once

// When and what the frame loop sends to the gamepads' rumble motors.

#include <array>
#include <cstdint>
#include <optional>

namespace qz::game {

/// One rumble command for every open gamepad.
struct RumbleSend {
    uint16_t low = 0;         ///< low-frequency motor, 0..65535
    uint16_t high = 0;        ///< high-frequency motor, 0..65535
    uint32_t durationMs = 0;  ///< 250 while rumbling, 0 for the stop
    friend bool operator==(const RumbleSend&, const RumbleSend&) = default;
};

/// The delivery rule, a plain function of its inputs and the frame clock:
/// both levels are 0 with vibration off or with a screen on top that frees
/// the mouse pointer, else the motor strengths x 65535 rounded; a send goes
/// out when the packed levels differ from the last ones sent, or when they
/// are not 0 and more than 100 ms have passed since the last send (SDL's
/// rumble runs out after its duration, so a steady level is refreshed).
class RumbleDelivery {
public:
    static constexpr uint32_t kDurationMs = 250;
    static constexpr uint64_t kRefreshMs = 100;

    /// The frame's send, if any; `nowMs` is the frame clock in milliseconds.
    /// Motor strengths outside 0..1 are clamped to the motors' range.
    std::optional<RumbleSend> update(std::array<float, 2> motors, bool vibration, bool pointerScreenOnTop,
                                     uint64_t nowMs);

private:
    uint32_t lastPacked_ = 0; ///< high << 16 | low of the last send; 0 before any
    uint64_t lastSendMs_ = 0;
};

/// The 16-bit level of a motor strength: lroundf(strength x 65535) within
/// 0..65535 (NaN gives 0).
uint16_t motorLevel(float strength);

} // namespace qz::game
