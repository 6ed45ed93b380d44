#pragma once

// The effects runtime's pad feedback commands: rumble patterns and the two
// gamepad motors, reached through the effects view's command hook.

#include "fx/Event.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <string_view>

namespace qz::app {

/// The owner value that is never gated.
inline constexpr int32_t kUngatedOwner = -2;

/// What a pad feedback command acts on.
struct PadFeedbackTarget {
    /// Sets motor 0 (left, low frequency) or 1 (right, high frequency) to
    /// `level` for `seconds` (the rumble's pulse).
    std::function<void(int motor, float seconds, float level)> pulse;
    glm::vec3 player{0.0f};            ///< the player's position, world units
    bool playerWeaponEffects = false;  ///< the effects of the player's weapon run now
    /// Plays the rumble pattern `name` at `rate` and `strength`.
    std::function<void(std::string_view name, float rate, float strength)> playRumble;
};

/// A duration field in seconds: float(d x 4096) x 8.138021e-6, that is d / 30.
float padSeconds(uint16_t d);

/// Applies one command (types 13 to 16; others do nothing) that happens at
/// `position`, gated to the player's weapon effects unless the owner is
/// kUngatedOwner. The command's 16-bit fields after the type are `index`
/// (strength or flag), `segment` (duration, 1/30 s) and `count` (the gate);
/// type 13 plays the pattern `name` with `values` as rate and strength.
void applyPadCommand(const fx::Command& command, int32_t owner, glm::vec3 position, PadFeedbackTarget& target);

} // namespace qz::app
