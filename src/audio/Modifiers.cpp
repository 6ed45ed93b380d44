// The modifiers of a voice: volume envelopes (with loops and release) and
// reactions to the instance's parameters, evaluated once per tick.
#include "audio/Mixer.h"
#include "audio/SoundPlayer.h"

#include <algorithm>
#include <cmath>

namespace qz::audio {
namespace {

using Keys = std::vector<SoundEnvelope::Key>;

/// A key list evaluated at t: the first key's value; then, at the first key
/// after it whose time exceeds t, the line from the key before it; beyond
/// the last key, the last value. `first` is the key the scan starts with.
float evaluate(const SoundEnvelope::Key& first, const Keys& keys, size_t from, float t) {
    SoundEnvelope::Key previous = first;
    for (size_t i = from; i < keys.size(); ++i) {
        const SoundEnvelope::Key& k = keys[i];
        if (k.time > t) {
            if (k.time == previous.time) return k.value;
            return previous.value + (k.value - previous.value) * (t - previous.time) / (k.time - previous.time);
        }
        previous = k;
    }
    return previous.value;
}

bool noKeyAfter(const Keys& keys, float t) {
    return std::none_of(keys.begin(), keys.end(), [t](const SoundEnvelope::Key& k) { return k.time > t; });
}

/// Wraps an envelope time that reached the loop end back into the loop.
float wrap(float t, float loopStartTime, float loopEndTime) {
    return loopEndTime > loopStartTime ? loopStartTime + std::fmod(t - loopEndTime, loopEndTime - loopStartTime)
                                       : loopEndTime;
}

/// One volume envelope's value for the voice; empty when it has come to
/// its end.
std::optional<float> envelopeValue(const SoundEnvelope& e, double clock, double start, double stopTime) {
    const Keys& keys = e.keys;
    if (keys.empty()) return 1.0f;
    const auto g = float(clock - start);
    const float t0 = keys[0].time;
    // Key indices the keys cannot hold (only a node built by hand has them;
    // the parser never makes one) count as none.
    const auto n = int64_t(keys.size());
    const int32_t b = e.loopEnd >= 0 && e.loopEnd < n ? e.loopEnd : -1;
    const int32_t a = e.loopStart >= 0 && b >= e.loopStart ? e.loopStart : -1;
    const float l = std::max(float(stopTime - start), 0.0f);
    const bool released = stopTime >= 0 && g >= l && (e.narrow || a >= 0);
    if (released) {
        const size_t r = b >= 0 ? size_t(b) : keys.size() - 1;
        const float Tr = keys[r].time;
        float m = l + t0;
        float atStop;
        if (m >= Tr && a >= 0 && a == b) {
            atStop = keys[size_t(b)].value;
        } else {
            if (m >= Tr && a >= 0) m = wrap(m, keys[size_t(a)].time, Tr);
            atStop = evaluate(keys[0], keys, 1, m);
        }
        const float R = (g - l) + Tr;
        bool passes = false;
        for (size_t i = r + 1; i < keys.size(); ++i) passes = passes || keys[i].time > R;
        if (!passes) return std::nullopt;
        return evaluate({Tr, atStop}, keys, r + 1, R);
    }
    float t = g + t0;
    if (a >= 0 && t >= keys[size_t(b)].time) {
        if (a == b) return keys[size_t(b)].value; // the envelope holds
        t = wrap(t, keys[size_t(a)].time, keys[size_t(b)].time);
    }
    const float value = evaluate(keys[0], keys, 1, t);
    if (noKeyAfter(keys, t) && keys.back().value <= 0) return std::nullopt;
    return value;
}

/// One reaction's output: a volume factor (selector 0) or semitones (1).
float reactionValue(SoundPlayer& player, const SoundReaction& x, const std::array<float, 17>& parameters) {
    if (x.random) return x.randomLow + (x.randomHigh - x.randomLow) * player.unitRandom();
    float v = x.input < parameters.size() ? parameters[x.input] : 0.0f;
    if (x.magnitude) {
        if (v < 0) {
            v = -v;
        } else if (x.negate) {
            v = -v;
            if (v < 0) return 0;
        }
    } else {
        if (x.negate) v = -v;
        if (v < 0) return 0;
    }
    float n;
    if (v < x.low) {
        if (x.cutBelow || (v > x.high && x.cutAbove)) return 0;
        n = 0;
    } else if (v > x.high) {
        if (x.cutAbove) return 0;
        n = v <= x.low ? 0.0f : 1.0f;
    } else {
        n = x.high > x.low ? (v - x.low) / (x.high - x.low) : 0.0f;
    }
    if (x.keys.size() >= 2) {
        size_t i = 0;
        while (i + 2 < x.keys.size() && !(n < x.keys[i + 1].x)) ++i;
        const SoundReaction::Key& p = x.keys[i];
        const SoundReaction::Key& q = x.keys[i + 1];
        const float s = n <= p.x ? 0.0f : n >= q.x ? 1.0f : (n - p.x) / (q.x - p.x);
        n = p.y + (q.y - p.y) * s;
    }
    return x.randomLow + (x.randomHigh - x.randomLow) * n;
}

} // namespace

bool SoundPlayer::applyModifiers(Instance& instance, VoiceEntry& entry) {
    float pitch = instance.basePitch;
    bool pitchChanged = pitch != 0;
    float factor = 1;
    for (const Modifier& m : entry.modifiers) {
        for (const SoundEnvelope& e : m.node->envelopes) {
            if (e.parameter != 0) continue;
            const std::optional<float> value = envelopeValue(e, clock, m.start, instance.stopTime);
            if (!value) return false;
            factor *= std::max(*value, 0.0f);
        }
    }
    for (const Modifier& m : entry.modifiers) {
        for (const SoundReaction& x : m.node->reactions) {
            const float e = reactionValue(*this, x, instance.parameters);
            if (x.selector == 0) {
                factor *= e;
            } else if (x.selector == 1) {
                pitch += e;
                pitchChanged = true;
            }
        }
    }
    if (!mixer) return true;
    std::lock_guard lock(mixer->mutex);
    for (Mixer::Voice& v : mixer->voices) {
        if (v.id != uint32_t(entry.voice) || v.finished) continue;
        v.volume = factor * entry.baseVolume;
        if (pitchChanged) v.pitch = std::exp2(pitch / 12.0f);
        break;
    }
    return true;
}

} // namespace qz::audio
