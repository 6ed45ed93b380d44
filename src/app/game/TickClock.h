#pragma once

#include <cstdint>

namespace qz::app {

/// One simulated tick, seconds.
inline constexpr double kTickSeconds = 1.0 / 60.0;
/// The most ticks one frame runs; time beyond them is dropped.
inline constexpr int32_t kMaxTicksPerFrame = 8;

/// The fixed-tick clock of the frame loop: simulated seconds not yet turned
/// into ticks. The simulation never advances by a fraction of a tick; what
/// is left over serves the drawing as an interpolation factor.
struct TickClock {
    double accumulator = 0.0; ///< seconds, >= 0

    /// Adds one frame's simulated duration (negative counts as 0) and
    /// returns the number of ticks to run now, 0..8: n = trunc(accumulator
    /// / (1/60) + 1e-9). Above 8, runs 8 and empties the accumulator;
    /// otherwise keeps the remainder (never below 0).
    int32_t advance(double frameSeconds);

    /// The drawing's interpolation factor between the previous and the
    /// current tick: accumulator / (1/60), in [0, 1) after `advance`.
    double alpha() const { return accumulator / kTickSeconds; }
};

/// The frame's simulated duration: 1 / renderHz when renderHz > 0, else the
/// measured time between two clock readings in nanoseconds (taken as an
/// unsigned difference).
double frameSeconds(double renderHz, uint64_t nowNs, uint64_t previousNs);

} // namespace qz::app
