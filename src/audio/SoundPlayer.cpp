#include "audio/SoundPlayer.h"

#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::audio {
namespace {

/// A voice entry whose modifiers hold a volume envelope that sustains: a
/// narrow parameter word or a loop. Such voices go into their release at
/// the first stop instead of fading.
bool sustains(const SoundPlayer::VoiceEntry& entry) {
    for (const SoundPlayer::Modifier& m : entry.modifiers)
        for (const SoundEnvelope& e : m.node->envelopes)
            if (e.parameter == 0 && (e.narrow || e.loopStart >= 0)) return true;
    return false;
}

} // namespace

SoundPlayer::SoundPlayer(Mixer* m) : mixer(m) {}

float SoundPlayer::unitRandom() {
    const float u = (float(random()) + 0.0f) * 0x1p-32f;
    return u >= 1.0f ? std::nextafter(1.0f, 0.0f) : u;
}

uint32_t SoundPlayer::randomIndex(uint32_t k) {
    if (k == 0xFFFFFFFFu) return uint32_t(random());
    const uint64_t r = uint64_t(k) + 1;
    const auto threshold = uint32_t((uint64_t(1) << 32) - r) % uint32_t(r);
    uint64_t m = uint64_t(uint32_t(random())) * r;
    while (uint32_t(m) < threshold) m = uint64_t(uint32_t(random())) * r;
    return uint32_t(m >> 32);
}

SoundPlayer::Started SoundPlayer::play(const SoundNode* root, Placement placement, uint16_t flags) {
    return play(root, placement, flags, Variation{});
}

SoundPlayer::Started SoundPlayer::play(const SoundNode* root, Placement placement, uint16_t flags,
                                       Variation variation) {
    budget_ = kNodeBudget;
    const uint32_t handle = nextHandle++;
    Instance& instance = instances[handle];
    instance.position = placement.position;
    instance.positional = placement.positional;
    instance.flags = flags;
    instance.basePitch = variation.semitones;
    double end = clock + variation.delay;
    if (variation.delay > 0)
        instance.scheduled.push_back({end, root, variation.volume, -1, {}});
    else
        end = clock + playNode(instance, root, {}, 0, variation.volume, clock);
    if (instance.voices.empty() && instance.scheduled.empty()) {
        instances.erase(handle);
        if (clock >= end) return {0, clock};
    }
    double& stored = endTimes[handle];
    stored = std::max(stored, end);
    return {handle, stored};
}

void SoundPlayer::stop(uint32_t handle) { fadeOut(handle, 0.2f); }

void SoundPlayer::fadeOut(uint32_t handle, float seconds) {
    if (const auto end = endTimes.find(handle); end != endTimes.end()) end->second = std::min(end->second, clock);
    const auto it = instances.find(handle);
    if (it == instances.end()) return;
    Instance& instance = it->second;
    if (instance.stopTime < 0) {
        instance.stopTime = clock;
        instance.scheduled.clear();
        std::vector<VoiceEntry> kept;
        for (VoiceEntry& entry : instance.voices) {
            if (sustains(entry))
                kept.push_back(std::move(entry));
            else if (mixer)
                mixer->stop(entry.voice, seconds);
        }
        instance.voices = std::move(kept);
        if (instance.voices.empty()) instances.erase(it);
        return;
    }
    if (mixer)
        for (const VoiceEntry& entry : instance.voices) mixer->stop(entry.voice, seconds);
    instances.erase(it);
}

void SoundPlayer::moveTo(uint32_t handle, glm::vec3 position) {
    const auto it = instances.find(handle);
    if (it == instances.end() || !it->second.positional) return;
    it->second.position = position;
    if (!mixer) return;
    for (const VoiceEntry& entry : it->second.voices) {
        std::lock_guard lock(mixer->mutex);
        for (Mixer::Voice& v : mixer->voices) {
            if (v.id != uint32_t(entry.voice) || v.finished) continue;
            v.position = position;
            v.positional = true;
            break;
        }
    }
}

bool SoundPlayer::voiceEnded(Instance& instance, VoiceEntry& entry) {
    if (!mixer) return true;
    {
        std::lock_guard lock(mixer->mutex);
        const bool live = std::any_of(mixer->voices.begin(), mixer->voices.end(), [&](const Mixer::Voice& v) {
            return v.id == uint32_t(entry.voice) && !v.finished;
        });
        if (!live) return true;
    }
    if (entry.modifiers.empty() || applyModifiers(instance, entry)) return false;
    mixer->stop(entry.voice, 0.02f);
    return true;
}

void SoundPlayer::runScheduled(uint32_t handle, Instance& instance) {
    for (;;) {
        const auto due = std::find_if(instance.scheduled.begin(), instance.scheduled.end(),
                                      [&](const Scheduled& s) { return s.time <= clock; });
        if (due == instance.scheduled.end()) return;
        const Scheduled s = std::move(*due);
        instance.scheduled.erase(due);
        double& end = endTimes[handle];
        if (s.index < 0) {
            const double d = playNode(instance, s.node, s.modifiers, 0, s.volume, s.time);
            end = std::max(end, s.time + d);
            continue;
        }
        const auto k = size_t(s.index);
        const double d = playNode(instance, &s.node->children[k], s.modifiers, 0, s.volume, s.time);
        end = std::max(end, s.time + d);
        if (k + 1 < s.node->children.size())
            instance.scheduled.push_back({s.time + d, s.node, s.volume, int64_t(k + 1), s.modifiers});
    }
}

void SoundPlayer::update(double dt) {
    clock += dt;
    budget_ = kNodeBudget;
    for (auto it = instances.begin(); it != instances.end();) {
        Instance& instance = it->second;
        runScheduled(it->first, instance);
        size_t kept = 0;
        for (size_t i = 0; i < instance.voices.size(); ++i) {
            if (voiceEnded(instance, instance.voices[i])) continue;
            if (kept != i) instance.voices[kept] = std::move(instance.voices[i]);
            ++kept;
        }
        instance.voices.resize(kept);
        if (instance.voices.empty() && instance.scheduled.empty())
            it = instances.erase(it);
        else
            ++it;
    }
    for (auto it = endTimes.begin(); it != endTimes.end();) {
        if (it->second < clock - 1.0 && !instances.contains(it->first))
            it = endTimes.erase(it);
        else
            ++it;
    }
}

} // namespace qz::audio
