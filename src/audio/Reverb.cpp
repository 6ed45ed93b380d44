#include "audio/Reverb.h"

#include "base/Angles.h"

#include <algorithm>
#include <cmath>

namespace qz::audio {
namespace {

constexpr unsigned kCombTunings[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr unsigned kAllpassTunings[4] = {556, 441, 341, 225};
constexpr unsigned kStereoSpread = 23;

size_t delayLength(unsigned tuning) { return size_t(std::floor(tuning * (48000.0 / 44100.0))) + 1; }

/// A level in millibels as a linear gain; -10000 mB or less is silence.
/// The gain of a level in millibels; levels above +2000 mB (the loudest a
/// reverb level goes, gain 10) count as +2000, so that a stray value from a
/// file cannot make the mix infinite.
float levelGain(float mB) { return mB <= -10000 ? 0.0f : std::pow(10.0f, std::min(mB, 2000.0f) / 2000.0f); }

/// Whole samples of a delay in seconds (single precision, as the product of
/// the stored float and the rate), kept inside the pre-delay line.
uint64_t tapSamples(float seconds, uint32_t rate) {
    const float samples = std::floor(std::max(seconds, 0.0f) * float(rate));
    return uint64_t(std::clamp(samples, 1.0f, float(Reverb::kPreDelay - 1)));
}

} // namespace

ReverbProperties ReverbProperties::off() {
    return {{-10000, -10000, 0, 10, 1.0f, 0.5f, -10000, 0.02f, 0, 0.04f, 100, 100, 5000}};
}

Reverb::Reverb() : preDelay(kPreDelay, 0.0f) {
    for (unsigned i = 0; i < 8; ++i) {
        combs[i].buffer.assign(delayLength(kCombTunings[i]), 0.0f);
        combs[i + 8].buffer.assign(delayLength(kCombTunings[i] + kStereoSpread), 0.0f);
    }
    for (unsigned i = 0; i < 4; ++i) {
        allpasses[i].buffer.assign(delayLength(kAllpassTunings[i]), 0.0f);
        allpasses[i + 4].buffer.assign(delayLength(kAllpassTunings[i] + kStereoSpread), 0.0f);
    }
    setProperties(ReverbProperties::off());
}

void Reverb::setProperties(const ReverbProperties& given) {
    properties = given;
    ReverbProperties p = given;
    const ReverbProperties preset = ReverbProperties::off();
    for (size_t i = 0; i < p.values.size(); ++i)
        if (!std::isfinite(p[i])) p[i] = preset[i];

    const float room = levelGain(p[1]);
    lateGain = room * levelGain(p[8]);
    earlyGain = room * levelGain(p[6]);

    const float decay = std::max(p[4], 0.1f);
    const float hfDecay = std::min(std::max(p[5], 0.1f), 2.0f) * decay;
    for (Comb& comb : combs) {
        const float t = (float(comb.buffer.size()) / float(sampleRate)) * -3.0f;
        comb.feedback = std::pow(10.0f, t / decay);
        const float h = std::pow(10.0f, t / hfDecay);
        comb.damp = std::min(std::max(0.0f, 1.0f - h / comb.feedback), 0.95f);
    }

    const float nyquistCut = 0.49f * float(sampleRate);
    float cutoff = nyquistCut;
    float w = 999.99945f;
    bool filtered = true;
    if (p[2] > -10000) {
        const float b = std::clamp(std::pow(10.0f, p[2] / 2000.0f), 0.001f, 1.0f);
        if (b >= 0.999f)
            filtered = false;
        else
            w = std::sqrt(1.0f / (b * b) - 1.0f);
    }
    if (filtered) cutoff = std::min(std::clamp(p[12], 1000.0f, 20000.0f) / w, nyquistCut);
    lowpassCoefficient = 1.0f - std::exp(-2.0f * kPi * cutoff / float(sampleRate));

    allpassFeedback = std::clamp(p[10], 0.0f, 100.0f) * 0.5f / 100.0f;
    earlyTap = tapSamples(p[7], sampleRate);
    lateTap = tapSamples(p[7] + p[9], sampleRate);
}

namespace {

/// The frames until the first of `lines` wraps, at most `n`.
template <typename Line, size_t kCount>
size_t untilWrap(const std::array<Line*, kCount>& lines, size_t n) {
    for (const Line* l : lines) n = std::min(n, l->buffer.size() - size_t(l->index));
    return n;
}

/// Moves each line's index on by `n` frames, back to 0 at its end.
template <typename Line, size_t kCount>
void advance(const std::array<Line*, kCount>& lines, size_t n) {
    for (Line* l : lines) {
        l->index += n;
        if (l->index == l->buffer.size()) l->index = 0;
    }
}

/// Each line's buffer at its index.
template <typename Line, size_t kCount>
std::array<float*, kCount> heads(const std::array<Line*, kCount>& lines) {
    std::array<float*, kCount> at;
    for (size_t k = 0; k < kCount; ++k) at[k] = lines[k]->buffer.data() + lines[k]->index;
    return at;
}

/// Four combs of one side over `n` frames of `input`, adding their outputs
/// to `total` in comb order. Each comb's damping filter is a chain of its
/// own; running four side by side lets them overlap.
void runCombs(const std::array<Reverb::Comb*, 4>& combs, const float* input, float* total, size_t n) {
    float store[4], keep[4], damp[4], feedback[4];
    for (size_t k = 0; k < 4; ++k) {
        store[k] = combs[k]->store;
        damp[k] = combs[k]->damp;
        keep[k] = 1 - damp[k];
        feedback[k] = combs[k]->feedback;
    }
    for (size_t i = 0; i < n;) {
        const size_t m = untilWrap(combs, n - i);
        const auto [l0, l1, l2, l3] = heads(combs);
        const float* in = input + i;
        float* t = total + i;
        for (size_t j = 0; j < m; ++j) {
            const float y0 = l0[j], y1 = l1[j], y2 = l2[j], y3 = l3[j];
            store[0] = keep[0] * y0 + damp[0] * store[0];
            store[1] = keep[1] * y1 + damp[1] * store[1];
            store[2] = keep[2] * y2 + damp[2] * store[2];
            store[3] = keep[3] * y3 + damp[3] * store[3];
            l0[j] = store[0] * feedback[0] + in[j];
            l1[j] = store[1] * feedback[1] + in[j];
            l2[j] = store[2] * feedback[2] + in[j];
            l3[j] = store[3] * feedback[3] + in[j];
            t[j] = t[j] + y0 + y1 + y2 + y3;
        }
        advance(combs, m);
        i += m;
    }
    for (size_t k = 0; k < 4; ++k) combs[k]->store = store[k];
}

/// One side's chain of four all-passes over `n` frames, in place.
void runAllpasses(const std::array<Reverb::Allpass*, 4>& chain, float feedback, float* io, size_t n) {
    for (size_t i = 0; i < n;) {
        const size_t m = untilWrap(chain, n - i);
        const auto [b0, b1, b2, b3] = heads(chain);
        float* a = io + i;
        for (size_t j = 0; j < m; ++j) {
            float x = a[j];
            float b = b0[j];
            b0[j] = feedback * b + x;
            x = b - x;
            b = b1[j];
            b1[j] = feedback * b + x;
            x = b - x;
            b = b2[j];
            b2[j] = feedback * b + x;
            x = b - x;
            b = b3[j];
            b3[j] = feedback * b + x;
            a[j] = b - x;
        }
        advance(chain, m);
        i += m;
    }
}

} // namespace

void Reverb::process(const float* send, float* out, size_t frames) {
    // In chunks: the input of every frame of a chunk first, then the combs
    // four at a time over the whole chunk, then each side's all-pass chain.
    // A frame's sums are added in the same order as frame by frame would
    // add them, and every line still reads and writes frame after frame.
    constexpr size_t kChunk = 256;
    const size_t P = kPreDelay;
    for (size_t first = 0; first < frames; first += kChunk) {
        const size_t n = std::min(kChunk, frames - first);
        const float* in = send + 2 * first;
        float* to = out + 2 * first;
        float input[kChunk], early[kChunk], sum[2][kChunk] = {};
        for (size_t i = 0; i < n; ++i) {
            const float x = (in[2 * i] + in[2 * i + 1]) * 0.5f;
            lowpassState = (x - lowpassState) * lowpassCoefficient + lowpassState;
            preDelay[writeIndex] = lowpassState;
            early[i] = preDelay[(writeIndex + P - earlyTap) % P];
            const float late = preDelay[(writeIndex + P - lateTap) % P];
            writeIndex = (writeIndex + 1) % P;
            input[i] = late * 0.015f * 2.0f;
        }
        for (size_t g = 0; g < combs.size(); g += 4)
            runCombs({&combs[g], &combs[g + 1], &combs[g + 2], &combs[g + 3]}, input, sum[g < 8 ? 0 : 1], n);
        for (size_t side = 0; side < 2; ++side) {
            Allpass* chain = &allpasses[side * 4];
            runAllpasses({chain, chain + 1, chain + 2, chain + 3}, allpassFeedback, sum[side], n);
            for (size_t i = 0; i < n; ++i) to[2 * i + side] += sum[side][i] * 3.0f * lateGain + early[i] * earlyGain;
        }
    }
}

} // namespace qz::audio
