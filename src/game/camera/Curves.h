#pragma once

#include <array>
#include <cstdint>

namespace qz::game {

/// A 64-entry byte curve over 0 ... 1: entry i is the value at i / 63,
/// scaled by 255.
using CurveTable = std::array<uint8_t, 64>;

/// The focus follow curve of the orbit camera: how much of the allowed lag
/// a component of the focus move keeps.
extern const CurveTable kFollowCurve;
/// The stick-strength curve of the camera behaviours.
extern const CurveTable kEaseInCurve;
/// The yaw-offset curve of yaw behaviour 11: no pull near 0 and near pi.
extern const CurveTable kBumpCurve;

/// The curve at x in 0 ... 1 (clamped; NaN counts as 0): i = trunc(63x),
/// j = min(i + 1, 63), the linear value between c[i] and c[j], rounded to the
/// nearest integer with halves away from zero, divided by 255.
float curveLookup(const CurveTable& curve, float x);

} // namespace qz::game
