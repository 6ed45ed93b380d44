#include "audio/Dsp.h"

#include "base/Angles.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz::audio {
namespace {

/// A second-order section in transposed direct form II, with one state pair
/// per channel. The coefficients are already divided by a0.
class Biquad final : public Dsp {
public:
    Biquad(float b0, float b1, float b2, float a1, float a2) : b0(b0), b1(b1), b2(b2), a1(a1), a2(a2) {
        // Two steps at once: the state after the second sample from the state
        // before the first, z' = M z + (terms of the two inputs alone), with M
        // the square of the one-step matrix [[-a1, 1], [-a2, 0]] (worked out
        // in double precision, then rounded once).
        const double d0 = b0, d1 = b1, d2 = b2, e1 = a1, e2 = a2;
        m11 = float(e1 * e1 - e2);
        m12 = float(-e1);
        m21 = float(e1 * e2);
        m22 = float(-e2);
        c1 = float(d1 - e1 * d0);
        c2 = float(d2 - e2 * d0);
    }

    /// Both channels step at once, two samples at a time: the outputs of a
    /// pair and the state after it come from the state before it, so that one
    /// pair waits on the last one's state through three operations. Pairs
    /// are counted from the filter's first sample, not from the block's: a
    /// block that ends inside a pair gives its first output and keeps its
    /// input, and the next block completes the pair, so the output does not
    /// depend on where the blocks are cut.
    void process(float* frames, size_t frameCount) override {
        size_t i = 0;
#if defined(__SSE2__)
        const Lanes k = lanes();
        __m128 z1 = _mm_setr_ps(z1L, z1R, 0, 0), z2 = _mm_setr_ps(z2L, z2R, 0, 0);
        if (half && frameCount > 0) {
            const __m128 x0 = _mm_setr_ps(heldL, heldR, 0, 0);
            const __m128 y1 = k.pair(x0, loadFrame(frames), z1, z2).y1;
            _mm_store_sd(reinterpret_cast<double*>(frames), _mm_castps_pd(y1));
            half = false;
            i = 1;
        }
        for (; i + 2 <= frameCount; i += 2) {
            float* at = frames + 2 * i;
            const __m128 x = _mm_loadu_ps(at);
            const auto [y0, y1] = k.pair(x, _mm_movehl_ps(x, x), z1, z2);
            _mm_storeu_ps(at, _mm_movelh_ps(y0, y1));
        }
        if (i < frameCount) {
            // The first half of a pair: its output, its input kept.
            float* at = frames + 2 * i;
            heldL = at[0];
            heldR = at[1];
            const __m128 y0 = _mm_add_ps(_mm_mul_ps(k.b0, loadFrame(at)), z1);
            _mm_store_sd(reinterpret_cast<double*>(at), _mm_castps_pd(y0));
            half = true;
        }
        alignas(16) float state[4];
        _mm_store_ps(state, z1);
        z1L = state[0];
        z1R = state[1];
        _mm_store_ps(state, z2);
        z2L = state[0];
        z2R = state[1];
#else
        for (; i < frameCount; ++i) {
            frames[2 * i] = step(frames[2 * i], z1L, z2L);
            frames[2 * i + 1] = step(frames[2 * i + 1], z1R, z2R);
        }
#endif
    }

private:
#if defined(__SSE2__)
    /// The coefficients in every lane.
    struct Lanes {
        __m128 b0, b1, b2, a1, a2, c1, c2, m11, m12, m21, m22;

        struct Outputs {
            __m128 y0, y1;
        };
        /// Outputs of the pair (x0, x1) and the state after it.
        Outputs pair(__m128 x0, __m128 x1, __m128& z1, __m128& z2) const {
            // The second output without the state: b0 x1 + (b1 - a1 b0) x0.
            const __m128 v1 = _mm_add_ps(_mm_mul_ps(b0, x1), _mm_mul_ps(c1, x0));
            const __m128 y0 = _mm_add_ps(_mm_mul_ps(b0, x0), z1);
            const __m128 y1 = _mm_add_ps(_mm_sub_ps(z2, _mm_mul_ps(a1, z1)), v1);
            const __m128 u1 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(b1, x1), _mm_mul_ps(c2, x0)), _mm_mul_ps(a1, v1));
            const __m128 u2 = _mm_sub_ps(_mm_mul_ps(b2, x1), _mm_mul_ps(a2, v1));
            const __m128 n1 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m11, z1), _mm_mul_ps(m12, z2)), u1);
            z2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m21, z1), _mm_mul_ps(m22, z2)), u2);
            z1 = n1;
            return {y0, y1};
        }
    };
    Lanes lanes() const {
        return {_mm_set1_ps(b0),  _mm_set1_ps(b1),  _mm_set1_ps(b2),  _mm_set1_ps(a1),
                _mm_set1_ps(a2),  _mm_set1_ps(c1),  _mm_set1_ps(c2),  _mm_set1_ps(m11),
                _mm_set1_ps(m12), _mm_set1_ps(m21), _mm_set1_ps(m22)};
    }
    /// One stereo frame in the low two lanes.
    static __m128 loadFrame(const float* at) { return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(at))); }
#else
    float step(float x, float& z1, float& z2) const {
        const float y = b0 * x + z1;
        z1 = (b1 * x + z2) - a1 * y;
        z2 = b2 * x - a2 * y;
        return y;
    }
#endif

    float b0, b1, b2, a1, a2;
    float m11 = 0, m12 = 0, m21 = 0, m22 = 0; ///< the two-step state matrix
    float c1 = 0, c2 = 0;                     ///< b1 - a1 b0 and b2 - a2 b0
    float z1L = 0, z2L = 0, z1R = 0, z2R = 0; ///< the state before the pair in progress
    float heldL = 0, heldR = 0;               ///< the first input of a pair a block cut
    bool half = false;                        ///< a block ended inside a pair
};

} // namespace

std::unique_ptr<Dsp> makeFilter(const DspParams& d, uint32_t sampleRate) {
    const uint32_t type = d.type & 0xFF;
    if (type != dsptype::kPeaking && type != dsptype::kHighPass && type != dsptype::kLowPass) return nullptr;
    const float rate = float(sampleRate);
    float f = std::max(d.params[0], 10.0f);
    f = std::min(0.49f * rate, f);
    const float w0 = 2.0f * kPi * f / rate;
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
