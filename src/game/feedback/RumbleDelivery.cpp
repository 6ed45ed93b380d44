#include "game/feedback/RumbleDelivery.h"

#include <cmath>

namespace qz::game {

uint16_t motorLevel(float strength) {
    if (!(strength > 0.0f)) return 0;
    if (strength >= 1.0f) return 65535;
    return uint16_t(std::lroundf(strength * 65535.0f));
}

std::optional<RumbleSend> RumbleDelivery::update(std::array<float, 2> motors, bool vibration,
                                                 bool pointerScreenOnTop, uint64_t nowMs) {
    const bool quiet = !vibration || pointerScreenOnTop;
    const uint16_t low = quiet ? 0 : motorLevel(motors[0]);
    const uint16_t high = quiet ? 0 : motorLevel(motors[1]);
    const uint32_t packed = uint32_t(high) << 16 | low;
    const bool refresh = packed != 0 && nowMs - lastSendMs_ > kRefreshMs;
    if (packed == lastPacked_ && !refresh) return std::nullopt;
    lastPacked_ = packed;
    lastSendMs_ = nowMs;
    return RumbleSend{low, high, packed != 0 ? kDurationMs : 0};
}

} // namespace qz::game
