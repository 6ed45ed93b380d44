#include "audio/Dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qz::audio {
namespace {

/// A second-order section in transposed direct form II, with one state pair
/// per channel. The coefficients are already divided by a0.
class Biquad final : public Dsp {
public:
    Biquad(float b0, float b1, float b2, float a1, float a2) : b0(b0), b1(b1), b2(b2), a1(a1), a2(a2) {}

    void process(float* frames, size_t frameCount) override {
        for (size_t i = 0; i < frameCount; ++i) {
            frames[2 * i] = step(frames[2 * i], z1L, z2L);
            frames[2 * i + 1] = step(frames[2 * i + 1], z1R, z2R);
        }
    }

private:
    float step(float x, float& z1, float& z2) const {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    float b0, b1, b2, a1, a2;
    float z1L = 0, z2L = 0, z1R = 0, z2R = 0;
};

} // namespace

std::unique_ptr<Dsp> makeFilter(const DspParams& d, uint32_t sampleRate) {
    const uint32_t type = d.type & 0xFF;
    if (type != dsptype::kPeaking && type != dsptype::kHighPass && type != dsptype::kLowPass) return nullptr;
    const float rate = float(sampleRate);
    float f = std::max(d.params[0], 10.0f);
    f = std::min(0.49f * rate, f);
    const float w0 = 2.0f * std::numbers::pi_v<float> * f / rate;
    const float c = std::cos(w0);
    const float s = std::sin(w0);
    float b0, b1, b2, a0, a1, a2;
    if (type == dsptype::kPeaking) {
        const float A = std::sqrt(std::max(d.params[2], 0.001f));
        const float bw = std::max(d.params[1], 0.05f);
        const float alpha = s * std::sinh(0.3465736f * bw * w0 / s);
        b0 = 1 + alpha * A;
        b1 = -2 * c;
        b2 = 1 - alpha * A;
        a0 = 1 + alpha / A;
        a1 = -2 * c;
        a2 = 1 - alpha / A;
    } else {
        const float q = std::max(d.params[1], 0.1f);
        const float alpha = s / (2 * q);
        if (type == dsptype::kHighPass) {
            b0 = b2 = (1 + c) / 2;
            b1 = -(1 + c);
        } else {
            b0 = b2 = (1 - c) / 2;
            b1 = 1 - c;
        }
        a0 = 1 + alpha;
        a1 = -2 * c;
        a2 = 1 - alpha;
    }
    const float k[5] = {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    if (!std::all_of(std::begin(k), std::end(k), [](float v) { return std::isfinite(v); })) return nullptr;
    return std::make_unique<Biquad>(k[0], k[1], k[2], k[3], k[4]);
}

} // namespace qz::audio
