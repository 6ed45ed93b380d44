// Sound-node playback: every kind of node turned into voices, scheduled
// starts and a duration.
#include "audio/Mixer.h"
#include "audio/SampleConvert.h"
#include "audio/SoundPlayer.h"
#include "base/Angles.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qz::audio {
namespace {

constexpr int kPlayDepth = 33;          ///< depths 0 to 32 play
constexpr float kMinDistance = 158.028f;
constexpr float kMaxDistance = 3160.56f;
constexpr double kLoopingSeconds = 1e9;
constexpr size_t kMaxCategoryVisits = 64;
constexpr size_t kShuffleLimit = 32;

/// The list with `node` joined, when it joins.
std::vector<SoundPlayer::Modifier> joined(const std::vector<SoundPlayer::Modifier>& modifiers, const SoundNode& node,
                                          bool joins, double start) {
    std::vector<SoundPlayer::Modifier> out = modifiers;
    if (joins) out.push_back({&node, start});
    return out;
}

/// The base value of a random spread: max(0, value + spread x (2U - 1)).
float spread(SoundPlayer& player, float value, float variation) {
    if (variation == 0) return value;
    return std::max(0.0f, value + variation * (2 * player.unitRandom() - 1));
}

double oscillatorPhase(size_t i, float frequency, uint32_t rate) {
    return std::fmod(double(i) * double(frequency) / double(rate), 1.0);
}

double waveform(uint8_t mode, double p, uint32_t& noise) {
    switch (mode) {
    case 0: return std::sin(2 * kPiDouble * p);
    case 1: return p < 0.5 ? 1.0 : -1.0;
    case 2: return 2 * p - 1;
    case 3: return 1 - 2 * p;
    case 4: return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    default:
        noise = uint32_t(uint64_t(noise) * 48271 % 2147483647u);
        return double(noise) / 2147483646.0 * 2 - 1;
    }
}

} // namespace

VoiceParams SoundPlayer::request(const Instance& instance, const std::vector<Modifier>& modifiers,
                                 float volume) const {
    VoiceParams p;
    p.volume = volume;
    p.pan = 0;
    p.pitch = std::exp2(instance.basePitch / 12.0f);
    p.loop = false;
    p.bus = bus::kEffects;
    p.position = instance.position;
    p.positional = instance.positional;
    p.minDistance = kMinDistance;
    p.maxDistance = kMaxDistance;
    p.world = true;
    int32_t category = 0;
    for (const Modifier& m : modifiers) {
        if (m.node->kind != SoundNode::Assignment) continue;
        if (m.node->maxDistance > 0) p.maxDistance = m.node->maxDistance;
        if (m.node->category != 0) category = int32_t(m.node->category);
    }
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        if (m->node->kind == SoundNode::Effect) p.dsp.push_back(m->node->dsp);
    for (size_t visits = 0; category >= 0 && size_t(category) < categories.size() && visits < kMaxCategoryVisits;
         ++visits) {
        const Category& c = categories[size_t(category)];
        if (c.effect.type & 0xFF) p.dsp.push_back(c.effect);
        category = c.parent;
    }
    return p;
}

void SoundPlayer::registerVoice(Instance& instance, int voice, float baseVolume,
                                const std::vector<Modifier>& modifiers) {
    if (voice == 0) return;
    instance.voices.push_back({voice, baseVolume, modifiers});
    applyModifiers(instance, instance.voices.back());
}

double SoundPlayer::playWave(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers,
                             float volume) {
    if (!mixer) return 0;
    std::shared_ptr<const Pcm> pcm;
    {
        std::lock_guard lock(mixer->mutex);
        const auto it = mixer->sounds.find(node.soundId);
        if (it != mixer->sounds.end()) pcm = it->second;
    }
    if (!pcm || pcm->sampleRate == 0) return 0;
    VoiceParams p = request(instance, modifiers, volume);
    p.loop = pcm->loopEnd > 0;
    registerVoice(instance, mixer->playSound(node.soundId, p), volume, modifiers);
    playedWaves.push_back(std::to_string(node.soundId));
    return p.loop ? kLoopingSeconds : double(pcm->frames()) / pcm->sampleRate;
}

double SoundPlayer::playStream(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers,
                               float volume) {
    if (!loadStream || !mixer) return 0;
    const std::shared_ptr<const Mul> mul = loadStream(node.name);
    if (!mul || mul->pcm.sampleRate == 0) return 0;
    VoiceParams p = request(instance, modifiers, volume * node.volume);
    p.bus = bus::kDialogue;
    // The voice shares the stream's sound (an aliasing pointer keeps the
    // stream alive) instead of holding a copy of it.
    std::shared_ptr<const Pcm> pcm(mul, &mul->pcm);
    registerVoice(instance, mixer->playPcm(std::move(pcm), p), volume * node.volume, modifiers);
    std::string caption;
    for (const MulSubtitle& frame : mul->subtitleList) {
        const auto text = std::find_if(frame.texts.begin(), frame.texts.end(),
                                       [&](const MulSubtitleText& t) { return int64_t(t.language) == language; });
        if (text != frame.texts.end()) caption += text->text;
    }
    captions.emplace_back(node.name, std::move(caption));
    return double(mul->pcm.frames()) / mul->pcm.sampleRate;
}

double SoundPlayer::playAssignment(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers,
                                   int depth, float volume, double start) {
    if (node.children.empty()) return 0;
    const float handed = spread(*this, node.volume, node.volumeVariation) * volume;
    const float delay = spread(*this, node.seconds, node.secondsVariation);
    const std::vector<Modifier> list = joined(modifiers, node, node.maxDistance > 0 || node.category != 0, start);
    if (delay > 0) {
        instance.scheduled.push_back({start + delay, &node.children[0], handed, -1, list});
        return delay;
    }
    return playNode(instance, &node.children[0], list, depth + 1, handed, start);
}

double SoundPlayer::playChoice(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers,
                               int depth, float volume, double start) {
    const auto n = uint32_t(node.children.size());
    if (n == 0) return 0;
    uint32_t& s = node.playState;
    uint32_t k = 0;
    const auto noRepeat = [&] {
        k = randomIndex(n - 1);
        if (k == s) k = (k + 1) % n;
        s = k;
    };
    if (n == 1) {
        s = 0;
    } else if (node.mode == 1 || (node.mode == 2 && n > kShuffleLimit)) {
        noRepeat();
    } else if (node.mode == 2) {
        std::vector<uint32_t> candidates;
        for (uint32_t i = 0; i < n; ++i)
            if (!(s >> i & 1)) candidates.push_back(i);
        if (candidates.empty()) {
            s = 0;
            for (uint32_t i = 0; i < n; ++i) candidates.push_back(i);
        }
        k = candidates[randomIndex(uint32_t(candidates.size()) - 1)];
        s = candidates.size() == 1 ? 0 : s | 1u << k;
    } else if (node.mode == 3) {
        k = s % n;
        s = k + 1 == n ? 0 : k + 1;
    } else {
        k = randomIndex(n - 1);
    }
    return playNode(instance, &node.children[k], modifiers, depth + 1, volume, start);
}

double SoundPlayer::playSwitch(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers,
                               int depth, float volume, double start) {
    const bool sixteen = node.kind == SoundNode::Switch16;
    const uint32_t value = sixteen ? instance.flags : 0;
    const uint32_t fallback = sixteen ? 0 : 0xFFFFFFFFu;
    const size_t count = std::min(node.keys.size(), node.children.size());
    for (uint32_t wanted : {value, fallback})
        for (size_t i = 0; i < count; ++i)
            if (node.keys[i] == wanted) return playNode(instance, &node.children[i], modifiers, depth + 1, volume, start);
    return 0;
}

double SoundPlayer::playLayers(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers,
                               int depth, float volume, double start) {
    double longest = 0;
    for (size_t i = 0; i < node.children.size(); ++i) {
        double part;
        float delay = 0;
        if (i < node.delays.size()) delay = std::max(0.0f, spread(*this, node.delays[i].delay, node.delays[i].variation));
        if (delay > 0) {
            instance.scheduled.push_back({start + delay, &node.children[i], volume, -1, modifiers});
            part = delay;
        } else {
            part = playNode(instance, &node.children[i], modifiers, depth + 1, volume, start);
        }
        longest = std::max(longest, part);
    }
    return longest;
}

double SoundPlayer::playOscillator(Instance& instance, const SoundNode& node, const std::vector<Modifier>& modifiers,
                                   float volume) {
    const float T = node.seconds, f = node.frequency;
    if (!(T > 0 && f > 0)) return 0;
    const uint32_t draw = uint32_t(random());
    const uint32_t rate = mixer ? mixer->sampleRate : 48000;
    const float frames = float(rate) * T;
    if (!(frames < kMaxOscillatorFrames)) return T; // a sample count out of reach plays nothing
    const auto N = size_t(frames);
    uint32_t noise = (draw | 1u) % 2147483647u;
    if (noise == 0) noise = 1;
    auto pcm = std::make_shared<Pcm>();
    pcm->sampleRate = rate;
    pcm->channels = 1;
    pcm->samples.resize(N);
    for (size_t i = 0; i < N; ++i)
        pcm->samples[i] = toSample16(waveform(node.mode, oscillatorPhase(i, f, rate), noise) * 32767.0);
    if (N > 0 && mixer) registerVoice(instance, mixer->playPcm(std::move(pcm), request(instance, modifiers, volume)), volume, modifiers);
    return T;
}

double SoundPlayer::playNode(Instance& instance, const SoundNode* node, const std::vector<Modifier>& modifiers,
                             int depth, float volume, double start) {
    if (!node || depth >= kPlayDepth || budget_ <= 0) return 0;
    --budget_;
    const SoundNode& n = *node;
    switch (n.kind) {
    case SoundNode::Silence: return n.seconds;
    case SoundNode::Reference: {
        const SoundNode* target = findSound ? findSound(n.soundId) : nullptr;
        return target ? playNode(instance, target, modifiers, depth + 1, volume, start) : 0;
    }
    case SoundNode::Wave: return playWave(instance, n, modifiers, volume);
    case SoundNode::Stream: return playStream(instance, n, modifiers, volume);
    case SoundNode::Assignment: return playAssignment(instance, n, modifiers, depth, volume, start);
    case SoundNode::Envelope:
    case SoundNode::Reaction:
        if (n.children.empty()) return 0;
        return playNode(instance, &n.children[0], joined(modifiers, n, !n.envelopes.empty() || !n.reactions.empty(), start),
                        depth + 1, volume, start);
    case SoundNode::Choice: return playChoice(instance, n, modifiers, depth, volume, start);
    case SoundNode::Switch16:
    case SoundNode::Switch32: return playSwitch(instance, n, modifiers, depth, volume, start);
    case SoundNode::Sequence: {
        if (n.children.empty()) return 0;
        const double d0 = playNode(instance, &n.children[0], modifiers, depth + 1, volume, start);
        if (n.children.size() > 1) instance.scheduled.push_back({start + d0, &n, volume, 1, modifiers});
        return d0;
    }
    case SoundNode::Layers: return playLayers(instance, n, modifiers, depth, volume, start);
    case SoundNode::Effect:
        if (n.children.empty()) return 0;
        return playNode(instance, &n.children[0], joined(modifiers, n, (n.dsp.type & 0xFF) != 0, start), depth + 1,
                        volume, start);
    case SoundNode::Oscillator: return playOscillator(instance, n, modifiers, volume);
    default: return 0;
    }
}

} // namespace qz::audio
