#include "app/game/TickClock.h"

#include <algorithm>
#include <cmath>

namespace qz::app {

int32_t TickClock::advance(double frameSeconds) {
    accumulator += std::max(frameSeconds, 0.0);
    // Compared before it is converted: a frame of a tiny --render-hz holds
    // more ticks than an integer does.
    const double n = std::trunc(accumulator / kTickSeconds + 1e-9);
    if (n > kMaxTicksPerFrame) {
        accumulator = 0.0;
        return kMaxTicksPerFrame;
    }
    accumulator = std::max(accumulator - n * kTickSeconds, 0.0);
    return static_cast<int32_t>(n);
}

double frameSeconds(double renderHz, uint64_t nowNs, uint64_t previousNs) {
    if (renderHz > 0.0) return 1.0 / renderHz;
    return double(nowNs - previousNs) * 1e-9;
}

} // namespace qz::app
