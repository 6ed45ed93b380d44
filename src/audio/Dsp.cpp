#include "audio/Dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz::audio {
namespace {

/// A second-order section in transposed direct form II, with one state pair
/// per channel. The coefficients are already divided by a0.
class Biquad final : public Dsp {
public:
    Biquad(float b0, float b1, float b2, float a1, float a2) : b0(b0), b1(b1), b2(b2), a1(a1), a2(a2) {}

    /// Both channels step at once; within a step the terms that do not wait
    /// for the output are summed first, so that one sample's output waits
    /// on the last one's through three operations rather than four.
    void process(float* frames, size_t frameCount) override {
#if defined(__SSE2__)
        const __m128 kb0 = _mm_set1_ps(b0), kb1 = _mm_set1_ps(b1), kb2 = _mm_set1_ps(b2);
        const __m128 ka1 = _mm_set1_ps(a1), ka2 = _mm_set1_ps(a2);
        __m128 z1 = _mm_setr_ps(z1L, z1R, 0, 0), z2 = _mm_setr_ps(z2L, z2R, 0, 0);
        for (size_t i = 0; i < frameCount; ++i) {
            float* at = frames + 2 * i;
            const __m128 x = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(at)));
            const __m128 y = _mm_add_ps(_mm_mul_ps(kb0, x), z1);
            z1 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(kb1, x), z2), _mm_mul_ps(ka1, y));
            z2 = _mm_sub_ps(_mm_mul_ps(kb2, x), _mm_mul_ps(ka2, y));
            _mm_store_sd(reinterpret_cast<double*>(at), _mm_castps_pd(y));
        }
        alignas(16) float state[4];
        _mm_store_ps(state, z1);
        z1L = state[0];
        z1R = state[1];
        _mm_store_ps(state, z2);
        z2L = state[0];
        z2R = state[1];
#else
        for (size_t i = 0; i < frameCount; ++i) {
            frames[2 * i] = step(frames[2 * i], z1L, z2L);
            frames[2 * i + 1] = step(frames[2 * i + 1], z1R, z2R);
        }
#endif
    }

private:
    float step(float x, float& z1, float& z2) const {
        const float y = b0 * x + z1;
        z1 = (b1 * x + z2) - a1 * y;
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
