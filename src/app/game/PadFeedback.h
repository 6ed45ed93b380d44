#pragma once

// The effects runtime's pad feedback commands: rumble patterns and the two
// gamepad motors.

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>

namespace qz::app {

/// One pad feedback command as the effects runtime hands it over: its
/// 16-bit fields from byte 0, its two 64-bit words at bytes 8 and 16 and its
/// floats at bytes 40 and 44 (the rumble pattern of type 13), and where it
/// happens.
struct PadCommand {
    std::array<uint16_t, 4> fields{}; ///< type, strength or flag, duration (1/30 s), gate
    uint64_t word8 = 0;
    uint64_t word16 = 0;
    float float40 = 0.0f;
    float float44 = 0.0f;
    glm::vec3 position{0.0f}; ///< world units
};

/// The owner value that is never gated.
inline constexpr int32_t kUngatedOwner = -2;

/// What a pad feedback command acts on.
struct PadFeedbackTarget {
    /// Sets motor 0 (left, low frequency) or 1 (right, high frequency) to
    /// `level` for `seconds` (the rumble's pulse).
    std::function<void(int motor, float seconds, float level)> pulse;
    glm::vec3 player{0.0f};            ///< the player's position, world units
    bool playerWeaponEffects = false;  ///< the effects of the player's weapon run now
    /// Plays a rumble pattern (name words at bytes 16 and 8, floats at 40 and 44).
    std::function<void(uint64_t, uint64_t, float, float)> playRumble;
};

/// A duration field in seconds: float(d x 4096) x 8.138021e-6, that is d / 30.
float padSeconds(uint16_t d);

/// Applies one command (types 13 to 16; others do nothing), gated to the
/// player's weapon effects unless the owner is kUngatedOwner.
void applyPadCommand(const PadCommand& command, int32_t owner, PadFeedbackTarget& target);

} // namespace qz::app
