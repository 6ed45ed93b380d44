// The mix: every voice rendered into its own block, filtered, summed into
// the output and the reverb send.
#include "audio/Mixer.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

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
        const float angle = (1 + p) * std::numbers::pi_v<float> / 4;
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

/// Renders the voice's frames into `block` (cleared by the caller). Returns
/// true when the voice ended during the block. kChannels is the source's
/// channel count for the mono and stereo paths, 0 for any other count; all
/// paths do the same arithmetic in the same order.
template <unsigned kChannels>
bool renderFrames(Mixer::Voice& v, const VoiceSetup& s, float* block, size_t frames) {
    const unsigned C = kChannels ? kChannels : s.channels;
    const unsigned heard = kChannels ? kChannels : s.heard;
    const int16_t* x = v.pcm->samples.data();
    const double E = double(s.end);
    const double S = double(s.loopStart);
    for (size_t i = 0; i < frames; ++i) {
        uint64_t i0, i1;
        if (!(v.cursor >= 0)) return true; // a negative rate runs off the start
        if (v.cursor >= E) {
            if (!v.loop) return true;
            const double over = std::fmod(v.cursor - E, E - S);
            if (!std::isfinite(over)) return true;
            v.cursor = S + over;
            i0 = std::min(uint64_t(v.cursor), s.end - 1);
            i1 = i0 + 1 < s.end ? i0 + 1 : s.loopStart;
        } else {
            i0 = uint64_t(v.cursor);
            i1 = i0 + 1;
            if (i1 >= s.end) i1 = v.loop ? s.loopStart : i0;
        }
        const float f = float(v.cursor - double(i0));
        const int16_t* a = x + i0 * C;
        const int16_t* b = x + i1 * C;
        float ls = 0, rs = 0;
        for (unsigned c = 0; c < heard; ++c) {
            const float sample = (float(b[c] - a[c]) * f + float(a[c])) * kSampleScale;
            ls += s.left[c] * sample;
            rs += s.right[c] * sample;
        }
        block[2 * i] += ls * s.leftGain * v.gain;
        block[2 * i + 1] += rs * s.rightGain * v.gain;

        bool endsHere = false;
        if (v.gainStep != 0) {
            v.gain += v.gainStep;
            if ((v.gainStep > 0 && v.gain >= v.targetGain) || (v.gainStep < 0 && v.gain < v.targetGain)) {
                v.gain = v.targetGain;
                v.gainStep = 0;
                endsHere = v.stopWhenFaded && v.targetGain <= 0;
            }
        }
        v.cursor += v.step;
        v.played += v.step;
        if (endsHere) return true;
    }
    return false;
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

    float* block = voiceBuffer.data();
    std::fill(block, block + 2 * frames, 0.0f);
    bool ended;
    if (s.channels == 1)
        ended = renderFrames<1>(v, s, block, frames);
    else if (s.channels == 2)
        ended = renderFrames<2>(v, s, block, frames);
    else
        ended = renderFrames<0>(v, s, block, frames);
    if (ended) v.finished = true;

    for (const std::unique_ptr<Dsp>& effect : v.effects) effect->process(block, frames);
    for (size_t i = 0; i < 2 * frames; ++i) out[i] += block[i];
    if (reverbOn && v.world && v.bus != bus::kMusic)
        for (size_t i = 0; i < 2 * frames; ++i) sendBuffer[i] += block[i];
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
    if (reverbOn) reverb.process(sendBuffer.data(), out, frames);
    std::erase_if(voices, [](const Voice& v) { return v.finished; });
}

} // namespace qz::audio
