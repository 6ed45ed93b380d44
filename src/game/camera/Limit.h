#pragma once

#include <algorithm>

namespace qz::game {

/// x limited to [-r, r]; 0 when r is not positive (a rate from bad data
/// never turns the wrong way).
inline float limitTo(float x, float r) { return r > 0.0f ? std::clamp(x, -r, r) : 0.0f; }

} // namespace qz::game
