#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace qz::app {

/// One world tick in seconds: the double nearest 1/60.
inline constexpr double kTickSeconds = 1.0 / 60.0;

/// llround(seconds / (1/60)), halves away from zero; nothing when the tick
/// count has no 64-bit value (NaN, infinite, or 2^63 ticks and beyond), where
/// llround's result would be unspecified.
inline std::optional<int64_t> ticksOfSeconds(double seconds) {
    const double ticks = seconds / kTickSeconds;
    if (!(std::fabs(ticks) < 0x1p63)) return std::nullopt;
    return std::llround(ticks);
}

} // namespace qz::app
