#pragma once

// The angle reductions of the enemy code, in float as it computes them.

#include "base/Angles.h"

#include <cmath>

namespace qz::game::ai {

/// `a` reduced to [0, 2 pi): the remainder of the division by 2 pi, plus
/// 2 pi when negative. NaN stays NaN.
inline float wrapTwoPi(float a) {
    float r = std::fmod(a, kTwoPi);
    if (r < 0.0f) r += kTwoPi;
    return r;
}

/// `a` reduced to [-pi, pi): wrapTwoPi(a + pi) - pi.
inline float wrapPi(float a) { return wrapTwoPi(a + kPi) - kPi; }

} // namespace qz::game::ai
