#include "audio/Mixer.h"

#include "audio/AudioOutput.h"
#include "audio/WaveSection.h"
#include "vrx/Drm.h"

#include <algorithm>
#include <cstring>

namespace qz::audio {

Mixer::Mixer() = default;

Mixer::~Mixer() {
    if (stream != 0) {
        closeAudioOutput(stream);
        stream = 0;
    }
}

int Mixer::startVoice(std::shared_ptr<const Pcm> pcm, const VoiceParams& params) {
    if (!pcm || pcm->channels == 0 || pcm->samples.size() < pcm->channels) return 0;
    Voice v;
    v.id = nextVoiceId;
    if (++nextVoiceId == 0) nextVoiceId = 1;
    for (const DspParams& d : params.dsp)
        if (std::unique_ptr<Dsp> filter = makeFilter(d, sampleRate)) v.effects.push_back(std::move(filter));
    v.dsp = params.dsp;
    v.pcm = std::move(pcm);
    v.volume = params.volume;
    v.pan = params.pan;
    v.pitch = params.pitch;
    v.loop = params.loop;
    v.bus = params.bus;
    v.position = params.position;
    v.positional = params.positional;
    v.minDistance = params.minDistance;
    v.maxDistance = params.maxDistance;
    v.world = params.world;
    voices.push_back(std::move(v));
    return int(voices.back().id);
}

Mixer::Voice* Mixer::findLive(int voice) {
    for (Voice& v : voices)
        if (v.id == uint32_t(voice) && !v.finished) return &v;
    return nullptr;
}

int Mixer::playSound(uint32_t soundId, const VoiceParams& params) {
    std::lock_guard lock(mutex);
    const auto it = sounds.find(soundId);
    if (it == sounds.end()) return 0;
    return startVoice(it->second, params);
}

int Mixer::playPcm(std::shared_ptr<const Pcm> pcm, const VoiceParams& params) {
    std::lock_guard lock(mutex);
    return startVoice(std::move(pcm), params);
}

int Mixer::playMusic(std::shared_ptr<const Pcm> pcm, std::vector<float> stemGains, float gain) {
    VoiceParams params;
    params.volume = 1.0f;
    params.pan = 0.0f;
    params.pitch = 1.0f;
    params.bus = bus::kMusic;
    params.positional = false;
    params.minDistance = 1.0f;
    params.maxDistance = 10000.0f;
    params.world = true;
    params.loop = pcm && pcm->loopStart >= 0;
    std::lock_guard lock(mutex);
    const int id = startVoice(std::move(pcm), params);
    if (id != 0) {
        Voice& v = voices.back();
        v.gain = gain;
        v.targetGain = gain;
        v.stemGains = std::move(stemGains);
    }
    return id;
}

void Mixer::stop(int voice, float seconds) {
    std::lock_guard lock(mutex);
    Voice* v = findLive(voice);
    if (!v) return;
    v->stopWhenFaded = true;
    v->targetGain = 0;
    if (seconds > 0 && v->gain != 0) {
        v->gainStep = -v->gain / (float(sampleRate) * seconds);
    } else {
        v->gain = 0;
        v->gainStep = 0;
        v->finished = true;
    }
}

void Mixer::stopImmediately(int voice) {
    std::lock_guard lock(mutex);
    Voice* v = findLive(voice);
    if (!v) return;
    v->gain = v->targetGain = v->gainStep = 0;
    v->stopWhenFaded = true;
    v->finished = true;
}

std::optional<double> Mixer::voiceTime(int voice) {
    std::lock_guard lock(mutex);
    const Voice* v = findLive(voice);
    if (!v || v->pcm->sampleRate == 0) return std::nullopt;
    return v->played / v->pcm->sampleRate;
}

void Mixer::audioCallback(void* mixer, uint8_t* stream, int len) {
    if (len < 8) {
        if (len > 0) std::memset(stream, 0, size_t(len));
        return;
    }
    Mixer& m = *static_cast<Mixer*>(mixer);
    const size_t frames = size_t(len) / 8;
    if (m.outBuffer.size() < 2 * frames) m.outBuffer.resize(2 * frames, 0.0f);
    m.mix(m.outBuffer.data(), frames);
    std::memcpy(stream, m.outBuffer.data(), frames * 8);
    std::memset(stream + frames * 8, 0, size_t(len) - frames * 8);
}

void Mixer::loadBank(const vrx::Drm& drm) {
    for (const vrx::Drm::Section& section : drm.sections) {
        if (section.type != vrx::section::kWave) continue;
        auto pcm = std::make_shared<const Pcm>(decodeWave(section.data.data, section.data.size));
        std::lock_guard lock(mutex);
        sounds[section.id] = std::move(pcm);
    }
}

float distanceRolloff(float distance, float minDistance, float maxDistance) {
    if (distance >= maxDistance) return 0.0f;
    if (distance <= minDistance) return 1.0f;
    const float t = (maxDistance - distance) / (maxDistance - minDistance);
    return t * t;
}

} // namespace qz::audio
