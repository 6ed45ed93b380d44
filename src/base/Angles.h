#pragma once

// The circle constants of the engine's maths, defined once. The float forms
// are the ones the float paths compute with; a file that works in double
// takes kPiDouble instead of widening kPi.

#include <numbers>

namespace qz {

/// Pi, the float nearest to it.
inline constexpr float kPi = std::numbers::pi_v<float>;

/// Two pi in float (exactly 2 * kPi).
inline constexpr float kTwoPi = 2.0f * kPi;

/// Half pi in float (exactly kPi / 2).
inline constexpr float kHalfPi = kPi / 2.0f;

/// Pi, the double nearest to it.
inline constexpr double kPiDouble = std::numbers::pi;

/// Radians per degree in float: the float nearest to pi / 180 (and the same
/// float as kPi / 180.0f).
inline constexpr float kDegToRad = 0.017453292f;

/// Degrees per radian in float: the float nearest to 180 / pi. One unit in
/// the last place above 180.0f / kPi, which rounds the float pi.
inline constexpr float kRadToDeg = 57.29578f;

static_assert(kDegToRad == kPi / 180.0f);
static_assert(kRadToDeg == float(180.0 / std::numbers::pi));

} // namespace qz
