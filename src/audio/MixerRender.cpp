// The mix: every voice rendered into its own block, filtered, summed into
// the output or, when the reverb hears it, the reverb send, which joins the
// output before the reverb runs.
#include "audio/Mixer.h"
#include "base/Angles.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz::audio {
namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;

/// What one voice needs for its block, computed once per block.
struct VoiceSetup {
    unsigned channels = 0;                       ///< source channels C
    unsigned heard = 0;                          ///< min(C, 12)
    std::array<float, Mixer::kHeardChannels> left{};  ///< channel matrix into the left output
    std::array<float, Mixer::kHeardChannels> right{}; ///< and into the right output
    float leftGain = 0, rightGain = 0;           ///< level and pan
    uint64_t end = 0;                            ///< E: where the voice ends or wraps
    uint64_t loopStart = 0;                      ///< S: where a looping voice restarts
};

void channelMatrix(const Mixer::Voice& v, VoiceSetup& s) {
    const Pcm& pcm = *v.pcm;
    for (unsigned c = 0; c < s.heard; ++c) {
        const bool mono = s.channels == 1;
        float l = c < pcm.volL.size() ? pcm.volL[c] : (mono || c % 2 == 0) ? 1.0f : 0.0f;
        float r = c < pcm.volR.size() ? pcm.volR[c] : (mono || c % 2 == 1) ? 1.0f : 0.0f;
        if (c / 2 < v.stemGains.size()) {
            l *= v.stemGains[c / 2];
            r *= v.stemGains[c / 2];
        }
        s.left[c] = l;
        s.right[c] = r;
    }
}

/// Level and pan of the voice: bus gain, distance law and panning.
void levels(const Mixer& m, const Mixer::Voice& v, const glm::vec3& right, VoiceSetup& s) {
    float g = v.volume * (v.bus < m.busGain.size() ? m.busGain[v.bus] : 1.0f);
    float p = v.pan;
    if (v.positional) {
        const glm::vec3 offset = v.position - m.listener.position;
        const float d = glm::length(offset);
        if (m.distanceGain) {
            g *= m.distanceGain(d, v.minDistance, v.maxDistance);
        } else {
            const float M = std::max(v.minDistance, v.maxDistance);
            float D = std::clamp(d, v.minDistance, M);
            if (D < 1e-6f) D = M < 1e-6f ? M : 1e-6f;
            g *= D == 0 ? 0.0f : v.minDistance / D;
        }
        if (d > 1e-4f) p += glm::dot(offset / d, right);
    }
    p = std::clamp(p, -1.0f, 1.0f);
    if (s.channels == 1) {
        const float angle = (1 + p) * kPi / 4;
        s.leftGain = g * std::cos(angle);
        s.rightGain = g * std::sin(angle);
    } else {
        s.leftGain = g * std::min(1 - p, 1.0f);
        s.rightGain = g * std::min(1 + p, 1.0f);
    }
}

bool finiteSetup(const Mixer::Voice& v, const VoiceSetup& s) {
    bool ok = std::isfinite(v.step) && std::isfinite(s.leftGain) && std::isfinite(s.rightGain) &&
              std::isfinite(v.gain) && std::isfinite(v.gainStep) && std::isfinite(v.cursor);
    for (unsigned c = 0; c < s.heard; ++c) ok = ok && std::isfinite(s.left[c]) && std::isfinite(s.right[c]);
    return ok;
}

/// A count of frames as a double: exact below 2^53, converted as a signed
/// number (one instruction; a count never reaches 2^63).
inline double count(uint64_t n) { return double(int64_t(n)); }

/// Where the frames after a voice's anchor lie: frame k at anchor + k * step.
/// While the source is shorter than 2^31 frames and the step is below 2^20,
/// in 32.32 fixed point: a + k * s is exact however the sums are cut, and
/// a frame's index and fraction are its high and low bits. Otherwise in
/// double precision. Both depend on nothing but the anchor, the step and
/// k, so a frame's position does not depend on how the output is cut into
/// blocks.
struct Positions {
    Positions(double anchor, double step, uint64_t end) : anchor(anchor), step(step) {
        constexpr double kOne = 4294967296.0; // 2^32
        fixed = anchor >= 0 && anchor < 2147483648.0 && step > 0 && step < 1048576.0 && end <= (uint64_t(1) << 31);
        if (fixed) {
            a = uint64_t(anchor * kOne);
            s = uint64_t(step * kOne + 0.5);
            fixed = s > 0;
            insideFixed = (end - 1) << 32;
        }
    }
    /// Frame k's position in fixed point (fixed only).
    uint64_t at(uint64_t k) const { return a + k * s; }
    /// Frame k's position in source frames.
    double cursor(uint64_t k) const { return fixed ? double(at(k)) * 0x1p-32 : anchor + count(k) * step; }
    /// Frame k lies in [0, inside): both frames of its interpolation are in
    /// the source and no wrap comes first.
    bool steady(uint64_t k, double inside) const {
        if (fixed) return at(k) < insideFixed;
        const double c = cursor(k);
        return c >= 0 && c < inside;
    }

    bool fixed = false;
    uint64_t a = 0, s = 0;       ///< the anchor and the step, in fixed point
    uint64_t insideFixed = 0;    ///< E - 1 in fixed point
    double anchor = 0, step = 0; ///< the same, in double precision
};

/// The interpolation weight of a fixed-point position: its fraction to 24
/// bits, exact as a float.
inline float fraction(uint64_t at) { return float(uint32_t(at) >> 8) * 0x1p-24f; }

/// The frame of source position `cursor` between frames `i0` and `i1`,
/// through the channel matrix: adds its left and right sums to `ls`, `rs`.
template <unsigned kChannels>
inline void interpolate(const VoiceSetup& s, const int16_t* x, unsigned C, unsigned heard, double cursor, uint64_t i0,
                        uint64_t i1, float& ls, float& rs) {
    const float f = float(cursor - double(i0));
    const int16_t* a = x + i0 * C;
    const int16_t* b = x + i1 * C;
    for (unsigned c = 0; c < (kChannels ? kChannels : heard); ++c) {
        const float sample = (float(b[c] - a[c]) * f + float(a[c])) * kSampleScale;
        ls += s.left[c] * sample;
        rs += s.right[c] * sample;
    }
}

/// Where a voice's frames go: written into its block (which its filters run
/// on afterwards), or, for a voice without filters, added straight into the
/// output or the reverb send. Either way the sums come out as adding the
/// block would make them.
template <bool kAdd>
struct Sink {
    float* to; ///< the block, the output or the send

    /// Frame `i`'s left and right values.
    void put(size_t i, float l, float r) const {
        if constexpr (kAdd) {
            to[2 * i] += l;
            to[2 * i + 1] += r;
        } else {
            to[2 * i] = l;
            to[2 * i + 1] = r;
        }
    }
#if defined(__SSE2__)
    /// Frames i .. i + 3, interleaved in `lo` (the first two) and `hi`.
    void put4(size_t i, __m128 lo, __m128 hi) const {
        float* at = to + 2 * i;
        if constexpr (kAdd) {
            _mm_storeu_ps(at, _mm_add_ps(_mm_loadu_ps(at), lo));
            _mm_storeu_ps(at + 4, _mm_add_ps(_mm_loadu_ps(at + 4), hi));
        } else {
            _mm_storeu_ps(at, lo);
            _mm_storeu_ps(at + 4, hi);
        }
    }
#endif
};

#if defined(__SSE2__)
/// Frames `i` .. of the steady run, four at a time, while the fourth frame
/// of a step lies before `inside`: the first at fixed-point position `p`,
/// each next one `s` further. Returns the frames done. The same arithmetic
/// as the scalar loop of renderFrames, lane by lane, so both give the same
/// bits; a frame inside has its next frame in the source. A diagonal
/// stereo matrix (each channel on its own side alone, as stereo sounds play
/// unless they give their own gains) skips the cross terms, which are zeros.
template <unsigned kChannels, bool kDiagonal, bool kAdd>
[[gnu::noinline]] size_t renderFours(const int16_t* x, uint64_t p, uint64_t s, uint64_t inside, const float* kl, const float* kr,
                                     Sink<kAdd> sink, size_t i, size_t frames) {
    // The fractions of the four frames: the low halves of their positions,
    // which move on by the low half of 4 s (modulo 2^32, as the positions do).
    __m128i fractions = _mm_setr_epi32(int32_t(uint32_t(p)), int32_t(uint32_t(p + s)), int32_t(uint32_t(p + 2 * s)),
                                       int32_t(uint32_t(p + 3 * s)));
    const __m128i steps = _mm_set1_epi32(int32_t(uint32_t(4 * s)));
    // Mono: the factors of frames (l, r, l, r). Stereo: lanes (l, r) of a
    // frame take kl[0] s0 + kl[1] s1 and kr[1] s1 + kr[0] s0 (the same sums,
    // the terms of the right side swapped), from the frame's samples
    // (s0, s1) and the same samples swapped.
    const __m128 own = kChannels == 1 ? _mm_setr_ps(kl[0], kr[0], kl[0], kr[0]) : _mm_setr_ps(kl[0], kr[1], kl[0], kr[1]);
    const __m128 other = kChannels == 1 ? _mm_setzero_ps() : _mm_setr_ps(kl[1], kr[0], kl[1], kr[0]);
    size_t done = i;
    for (; done + 4 <= frames; done += 4) {
        // Positions rise, so the fourth frame inside means all four are.
        const uint64_t last = p + 3 * s;
        if (!(last < inside)) break;
        const size_t at0 = size_t(p >> 32), at1 = size_t((p + s) >> 32), at2 = size_t((p + 2 * s) >> 32),
                     at3 = size_t(last >> 32);
        const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 8)), _mm_set1_ps(0x1p-24f));
        fractions = _mm_add_epi32(fractions, steps);
        p += 4 * s;
        // The interpolated samples of integer vectors a and b: (b - a) * f + a.
        const auto lerp = [](__m128i a, __m128i b, __m128 f) {
            return _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(b, a)), f), _mm_cvtepi32_ps(a));
        };
        __m128 lo, hi;
        if constexpr (kChannels == 1) {
            // Each frame's sample and the next one's, as one 32-bit word.
            const auto word = [x](size_t at) {
                int32_t w;
                std::memcpy(&w, x + at, 4);
                return _mm_cvtsi32_si128(w);
            };
            const __m128i words = _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(at0), word(at1)),
                                                     _mm_unpacklo_epi32(word(at2), word(at3)));
            const __m128 sample = lerp(_mm_srai_epi32(_mm_slli_epi32(words, 16), 16), _mm_srai_epi32(words, 16), f);
            lo = _mm_mul_ps(_mm_unpacklo_ps(sample, sample), own);
            hi = _mm_mul_ps(_mm_unpackhi_ps(sample, sample), own);
        } else {
            // Per frame its two samples and the next frame's two (64 bits);
            // two frames' make (a0 a1 a0' a1' b0 b1 b0' b1'), widened to the
            // samples a and the next ones b of both frames.
            const auto two = [&](size_t at, size_t next, __m128 fj) {
                const __m128i q0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + 2 * at));
                const __m128i q1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + 2 * next));
                const __m128i t = _mm_unpacklo_epi32(q0, q1);
                const __m128 sample = lerp(_mm_srai_epi32(_mm_unpacklo_epi16(t, t), 16),
                                           _mm_srai_epi32(_mm_unpackhi_epi16(t, t), 16), fj);
                if constexpr (kDiagonal) return _mm_mul_ps(own, sample);
                const __m128 swapped = _mm_shuffle_ps(sample, sample, _MM_SHUFFLE(2, 3, 0, 1));
                return _mm_add_ps(_mm_mul_ps(own, sample), _mm_mul_ps(other, swapped));
            };
            lo = two(at0, at1, _mm_unpacklo_ps(f, f));
            hi = two(at2, at3, _mm_unpackhi_ps(f, f));
        }
        sink.put4(done, lo, hi);
    }
    return done;
}
#endif

/// Renders the voice's frames into `block`, putting each frame it renders.
/// Returns the number of frames rendered: `frames`, or fewer when the voice
/// ended during the block (the rest of a block is the caller's to clear). kChannels is the
/// source's channel count for the mono and stereo paths, 0 for any other
/// count; all paths do the same arithmetic in the same order.
///
/// Most frames lie inside the source with a steady gain: those run in a
/// tight loop on local copies of the cursor and gain; a frame at the end of
/// the source (a wrap, the last frame, the end of a voice) or under a fade
/// takes the general step, one frame at a time.
template <unsigned kChannels, bool kAdd>
size_t renderFrames(Mixer::Voice& v, const VoiceSetup& s, const Sink<kAdd>& block, size_t frames) {
    const unsigned C = kChannels ? kChannels : s.channels;
    const unsigned heard = kChannels ? kChannels : s.heard;
    const int16_t* x = v.pcm->samples.data();
    const double E = double(s.end);
    const double S = double(s.loopStart);
    // Inside [0, E - 1) both frames of the interpolation are in the source
    // and no wrap happens.
    const double inside = E - 1;
    const double step = v.step;
    const bool forward = step > 0;
    // Positions are counted from an anchor (see Positions). A new step (the
    // pitch or the rate changed) or a wrap sets a new anchor.
    if (v.anchorStep != step) {
        v.anchor = v.cursor;
        v.sinceAnchor = 0;
        v.anchorStep = step;
    }
    Positions at(v.anchor, step, s.end);
    size_t i = 0;
    while (i < frames) {
        if (forward && v.gainStep == 0 && at.steady(v.sinceAnchor, inside)) {
            // The channel matrix, the sample scale, the level and the gain
            // are folded into one factor per channel and side.
            std::array<float, Mixer::kHeardChannels> kl{}, kr{};
            for (unsigned c = 0; c < heard; ++c) {
                kl[c] = s.left[c] * kSampleScale * s.leftGain * v.gain;
                kr[c] = s.right[c] * kSampleScale * s.rightGain * v.gain;
            }
            const auto frame = [&](size_t i, uint64_t i0, float f) {
                const int16_t* a = x + i0 * C;
                float ls = 0, rs = 0;
                for (unsigned c = 0; c < heard; ++c) {
                    const float sample = float(a[C + c] - a[c]) * f + float(a[c]);
                    ls += kl[c] * sample;
                    rs += kr[c] * sample;
                }
                block.put(i, ls, rs);
            };
            uint64_t k = v.sinceAnchor;
            const uint64_t first = k;
            if (at.fixed) {
#if defined(__SSE2__)
                if constexpr (kChannels == 1 || kChannels == 2) {
                    const size_t from = i;
                    if (kChannels == 2 && kl[1] == 0 && kr[0] == 0)
                        i = renderFours<kChannels, true>(x, at.at(k), at.s, at.insideFixed, kl.data(), kr.data(), block, i, frames);
                    else
                        i = renderFours<kChannels, false>(x, at.at(k), at.s, at.insideFixed, kl.data(), kr.data(), block, i, frames);
                    k += i - from;
                }
#endif
                for (; i < frames; ++i, ++k) {
                    const uint64_t p = at.at(k);
                    if (!(p < at.insideFixed)) break;
                    frame(i, p >> 32, fraction(p));
                }
            } else {
                for (; i < frames; ++i, ++k) {
                    const double cursor = at.cursor(k);
                    if (!(cursor < inside)) break;
                    const uint64_t i0 = uint64_t(cursor);
                    frame(i, i0, float(cursor - double(i0)));
                }
            }
            v.sinceAnchor = k;
            v.cursor = at.cursor(k);
            v.played += count(k - first) * step;
            continue;
        }
        uint64_t i0, i1;
        if (!(v.cursor >= 0)) return i; // a negative rate runs off the start
        if (v.cursor >= E) {
            if (!v.loop) return i;
            const double over = std::fmod(v.cursor - E, E - S);
            if (!std::isfinite(over)) return i;
            v.cursor = S + over;
            v.anchor = v.cursor;
            v.sinceAnchor = 0;
            at = Positions(v.anchor, step, s.end);
            i0 = std::min(uint64_t(v.cursor), s.end - 1);
            i1 = i0 + 1 < s.end ? i0 + 1 : s.loopStart;
        } else {
            i0 = uint64_t(v.cursor);
            i1 = i0 + 1;
            if (i1 >= s.end) i1 = v.loop ? s.loopStart : i0;
        }
        float ls = 0, rs = 0;
        interpolate<kChannels>(s, x, C, heard, v.cursor, i0, i1, ls, rs);
        block.put(i, ls * s.leftGain * v.gain, rs * s.rightGain * v.gain);
        ++i;

        bool endsHere = false;
        if (v.gainStep != 0) {
            v.gain += v.gainStep;
            if ((v.gainStep > 0 && v.gain >= v.targetGain) || (v.gainStep < 0 && v.gain < v.targetGain)) {
                v.gain = v.targetGain;
                v.gainStep = 0;
                endsHere = v.stopWhenFaded && v.targetGain <= 0;
            }
        }
        v.cursor = at.cursor(++v.sinceAnchor);
        v.played += step;
        if (endsHere) return i;
    }
    return frames;
}

/// renderFrames on the path of the source's channel count.
template <bool kAdd>
size_t renderAll(Mixer::Voice& v, const VoiceSetup& s, const Sink<kAdd>& sink, size_t frames) {
    if (s.channels == 1) return renderFrames<1>(v, s, sink, frames);
    if (s.channels == 2) return renderFrames<2>(v, s, sink, frames);
    return renderFrames<0>(v, s, sink, frames);
}

/// to[i] += from[i] for the first `n` floats.
void addInto(float* to, const float* from, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_ps(to + i, _mm_add_ps(_mm_loadu_ps(to + i), _mm_loadu_ps(from + i)));
        _mm_storeu_ps(to + i + 4, _mm_add_ps(_mm_loadu_ps(to + i + 4), _mm_loadu_ps(from + i + 4)));
    }
#endif
    for (; i < n; ++i) to[i] += from[i];
}

} // namespace

void Mixer::renderVoice(Voice& v, float* out, size_t frames, const glm::vec3& right, bool reverbOn) {
    const Pcm* pcm = v.pcm.get();
    if (!pcm || pcm->channels == 0 || pcm->samples.size() < pcm->channels || v.finished) {
        v.finished = true;
        return;
    }
    if (holdWorld && v.world && v.bus != bus::kDialogue) return;

    VoiceSetup s;
    s.channels = pcm->channels;
    s.heard = std::min(s.channels, kHeardChannels);
    channelMatrix(v, s);
    levels(*this, v, right, s);
    v.step = double(pcm->sampleRate) * double(v.pitch) / double(sampleRate);
    if (!finiteSetup(v, s)) {
        v.finished = true;
        return;
    }
    const uint64_t N = pcm->samples.size() / s.channels;
    s.end = N;
    if (v.loop && pcm->loopEnd > 0 && uint64_t(pcm->loopEnd) < N) s.end = uint64_t(pcm->loopEnd);
    s.loopStart = pcm->loopStart >= 0 && uint64_t(pcm->loopStart) < s.end ? uint64_t(pcm->loopStart) : 0;

    // A voice heard through the reverb goes into the send alone: the mix
    // adds the send into the output once, after every voice.
    const bool sent = reverbOn && v.world && v.bus != bus::kMusic;
    float* to = sent ? sendBuffer.data() : out;
    if (v.effects.empty()) {
        // No filter: the frames go straight into the output or the send.
        if (renderAll(v, s, Sink<true>{to}, frames) < frames) v.finished = true;
        return;
    }
    float* block = voiceBuffer.data();
    const size_t rendered = renderAll(v, s, Sink<false>{block}, frames);
    if (rendered < frames) {
        v.finished = true;
        std::fill(block + 2 * rendered, block + 2 * frames, 0.0f);
    }
    for (const std::unique_ptr<Dsp>& effect : v.effects) effect->process(block, frames);
    addInto(to, block, 2 * frames);
}

void Mixer::mix(float* out, size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    std::lock_guard lock(mutex);
    glm::vec3 right = glm::cross(listener.forward, listener.up);
    const float length = glm::length(right);
    right = length > 1e-6f ? right / length : glm::vec3(1, 0, 0);

    const bool reverbOn = reverb.active();
    if (voiceBuffer.size() < 2 * frames) voiceBuffer.resize(2 * frames);
    if (sendBuffer.size() < 2 * frames) sendBuffer.resize(2 * frames);
    if (reverbOn) std::fill(sendBuffer.begin(), sendBuffer.begin() + std::ptrdiff_t(2 * frames), 0.0f);

    for (Voice& v : voices) renderVoice(v, out, frames, right, reverbOn);
    if (reverbOn) {
        addInto(out, sendBuffer.data(), 2 * frames);
        reverb.process(sendBuffer.data(), out, frames);
    }
    std::erase_if(voices, [](const Voice& v) { return v.finished; });
}

} // namespace qz::audio
