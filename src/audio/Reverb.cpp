#include "audio/Reverb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
    lowpassCoefficient = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * cutoff / float(sampleRate));

    allpassFeedback = std::clamp(p[10], 0.0f, 100.0f) * 0.5f / 100.0f;
    earlyTap = tapSamples(p[7], sampleRate);
    lateTap = tapSamples(p[7] + p[9], sampleRate);
}

void Reverb::process(const float* send, float* out, size_t frames) {
    // In chunks: the input of every frame of a chunk first, then each comb
    // over the whole chunk on local copies of its state, then each side's
    // all-pass chain. A frame's sums are added in the same order as frame
    // by frame would add them.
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
        for (size_t c = 0; c < combs.size(); ++c) {
            Comb& comb = combs[c];
            float* line = comb.buffer.data();
            const size_t length = comb.buffer.size();
            size_t index = size_t(comb.index);
            float store = comb.store;
            const float feedback = comb.feedback, damp = comb.damp;
            float* total = sum[c < 8 ? 0 : 1];
            for (size_t i = 0; i < n; ++i) {
                const float y = line[index];
                store = (1 - damp) * y + damp * store;
                line[index] = store * feedback + input[i];
                if (++index == length) index = 0;
                total[i] += y;
            }
            comb.index = index;
            comb.store = store;
        }
        for (size_t side = 0; side < 2; ++side)
            for (size_t i = 0; i < n; ++i) {
                float a = sum[side][i];
                for (size_t k = 0; k < 4; ++k) {
                    Allpass& ap = allpasses[side * 4 + k];
                    const float b = ap.buffer[ap.index];
                    ap.buffer[ap.index] = allpassFeedback * b + a;
                    a = b - a;
                    if (++ap.index == ap.buffer.size()) ap.index = 0;
                }
                to[2 * i + side] += a * 3.0f * lateGain + early[i] * earlyGain;
            }
    }
}

} // namespace qz::audio
