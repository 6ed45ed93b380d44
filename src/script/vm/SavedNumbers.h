#pragma once

// Bounded readers of the numbers in saved script state. A saved number may
// be a boolean, a signed or unsigned integer or a floating value, converted
// as C converts it; a floating value outside the target's range (or NaN)
// saturates instead of being undefined. Every other JSON type raises the
// library's type error ("type must be number, but is ...").

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace qz::script::vm {

/// Throws the JSON library's type error for a value that is not a number or a boolean.
inline void requireNumber(const nlohmann::json& j) {
    if (!j.is_number() && !j.is_boolean())
        throw nlohmann::json::type_error::create(302, std::string("type must be number, but is ") + j.type_name(), &j);
}

/// The value as a signed 64-bit integer: floats truncated toward zero and
/// saturated (NaN gives 0), unsigned integers wrapped.
inline int64_t savedInt64(const nlohmann::json& j) {
    requireNumber(j);
    if (j.is_boolean()) return j.get<bool>() ? 1 : 0;
    if (j.is_number_unsigned()) return int64_t(j.get<uint64_t>());
    if (j.is_number_integer()) return j.get<int64_t>();
    const double d = j.get<double>();
    if (std::isnan(d)) return 0;
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return int64_t(d);
}

/// The value as an unsigned 64-bit integer: negative integers wrapped, floats
/// truncated and saturated (a negative float goes through savedInt64).
inline uint64_t savedUint64(const nlohmann::json& j) {
    requireNumber(j);
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (d >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
        if (d >= 0.0) return uint64_t(d);
    }
    if (j.is_number_unsigned()) return j.get<uint64_t>();
    return uint64_t(savedInt64(j));
}

/// The value cut to the integer type T (its low bits, as C keeps them).
template <typename T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
T savedInt(const nlohmann::json& j) {
    if constexpr (std::is_signed_v<T>) return T(savedInt64(j));
    else return T(savedUint64(j));
}

/// The value as a float (a double outside the float range becomes infinite).
inline float savedFloat(const nlohmann::json& j) {
    requireNumber(j);
    return float(j.get<double>());
}

/// The value as a double.
inline double savedDouble(const nlohmann::json& j) {
    requireNumber(j);
    return j.get<double>();
}

/// The value as a boolean; any other JSON type raises the type error
/// ("type must be boolean, but is ...").
inline bool savedBool(const nlohmann::json& j) { return j.get<bool>(); }

} // namespace qz::script::vm
