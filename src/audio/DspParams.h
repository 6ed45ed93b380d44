#pragma once

#include <array>
#include <cstdint>

namespace qz::audio {

/// Effect types the mixer builds a filter for (the low byte of
/// `DspParams::type`).
namespace dsptype {
inline constexpr uint32_t kPeaking = 5;  ///< peaking equaliser: frequency, bandwidth (octaves), linear gain
inline constexpr uint32_t kHighPass = 7; ///< high-pass: frequency, Q
inline constexpr uint32_t kLowPass = 8;  ///< low-pass: frequency, Q
} // namespace dsptype

/// One effect description as the sound data carries it. Only types 5, 7 and 8
/// build filters; every other type is carried and builds nothing.
struct DspParams {
    uint32_t type = 0;                 ///< 1 to 11; 0 = none; the mixer reads the low byte
    std::array<float, 8> params{};     ///< entry 0 frequency (Hz), 1 bandwidth or Q, 2 gain; others per type
    friend bool operator==(const DspParams&, const DspParams&) = default;
};

} // namespace qz::audio
