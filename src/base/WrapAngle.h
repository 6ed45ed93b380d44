#pragma once

// Angle differences wrapped into one turn around zero.

#include "base/Angles.h"

#include <cmath>

namespace qz {

/// `a` (radians) wrapped into [-pi, pi): fmod(a + pi, 2 pi), plus 2 pi when
/// negative, minus pi.
inline float wrapToPi(float a) {
    float r = std::fmod(a + kPi, kTwoPi);
    if (r < 0.0f) r += kTwoPi;
    return r - kPi;
}

} // namespace qz
