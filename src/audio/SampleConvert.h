#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qz::audio {

/// A value already scaled to 16-bit range, rounded to the nearest integer
/// with halves away from zero and kept within -32768..32767. NaN gives 0.
inline int16_t toSample16(double scaled) {
    if (std::isnan(scaled)) return 0;
    return int16_t(std::lround(std::clamp(scaled, -32768.0, 32767.0)));
}

/// A mixed float sample as 16 bits: clamped to [-1, 1], times 32767,
/// rounded half away from zero. NaN gives 0.
inline int16_t mixToSample16(float value) {
    if (std::isnan(value)) return 0;
    return toSample16(double(std::clamp(value, -1.0f, 1.0f)) * 32767.0);
}

} // namespace qz::audio
