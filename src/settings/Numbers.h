#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace qz::app {

// Conversions of numbers read from the user (settings file, command line)
// into the records' member types, defined for every input.

/// `value` truncated toward zero, saturated to the int32 range (a NaN gives 0).
inline int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

/// `value` saturated to the int32 range.
inline int32_t clampToInt32(long long value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

/// The nearest float to `value`; magnitudes beyond the float range become
/// infinite, NaN stays NaN.
inline float narrowToFloat(double value) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(value) > double(std::numeric_limits<float>::max())) return value > 0 ? kInfinity : -kInfinity;
    return float(value);
}

/// A decimal integer as command lines write it: leading white space and a
/// sign allowed, reading stops at the first character that does not fit,
/// text without a number is 0; saturated to the int32 range.
inline int32_t integerValue(const char* text) { return clampToInt32(std::strtoll(text, nullptr, 10)); }

/// A real in the syntax of strtod; text without a number is 0.
inline double realValue(const char* text) { return std::strtod(text, nullptr); }

} // namespace qz::app
