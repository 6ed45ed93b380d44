// The root's turn of a clip, unwrapped over its frames.
#include "formats/anim/Clip.h"

#include "base/Angles.h"

#include <algorithm>
#include <cmath>

namespace qz::anim {
namespace {

constexpr double kTicksPerSecond = 3000.0;

/// `angle` wrapped into [-pi, pi).
float wrap(float angle) {
    float r = std::fmod(angle + kPi, kTwoPi);
    if (r < 0.0f) r += kTwoPi;
    return r - kPi;
}

} // namespace

float Clip::rootYawAt(double seconds) const {
    if (tracks.empty() || frameTicks == 0) return 0.0f;
    const std::vector<float>& curve = tracks[0].channels[2];
    if (curve.empty()) return 0.0f;
    std::vector<float> unwrapped(curve.size());
    unwrapped[0] = curve[0];
    for (size_t i = 1; i < curve.size(); ++i) unwrapped[i] = unwrapped[i - 1] + wrap(curve[i] - curve[i - 1]);
    const double t = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, duration());
    const double p = t * kTicksPerSecond / double(frameTicks);
    const double i = std::floor(p);
    if (i >= double(unwrapped.size())) return unwrapped.back();
    const size_t k = size_t(i);
    const float before = k < 1 ? unwrapped[0] : unwrapped[k - 1];
    return before + (unwrapped[k] - before) * float(p - i);
}

} // namespace qz::anim
