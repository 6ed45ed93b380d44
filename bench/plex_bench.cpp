// Sound definitions: an offline render of a busy definition (Layers of 64
// enveloped, reacting, looping waves; 10 s in 10 ms blocks, as qz-audio
// render drives it) beside mixing the same 64 voices without the player; and
// the sound table's parse of a 1000-node tree beside building the
// relocation map of its section alone.
#include "audio/Mixer.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundTable.h"
#include "vrx/Drm.h"

#include "support/audio/AudioPlex.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

using namespace qz;

constexpr size_t kBlock = 480;
constexpr double kRenderSeconds = 10;
constexpr int kLayers = 64;

/// Four looping 2 s sounds at 44100 and 22050 Hz, mono and stereo.
void registerSounds(audio::Mixer& mixer) {
    std::mt19937 rng{7};
    for (uint32_t id = 1; id <= 4; ++id) {
        auto pcm = std::make_shared<audio::Pcm>();
        pcm->channels = uint16_t(1 + id % 2);
        pcm->sampleRate = id % 3 ? 44100 : 22050;
        pcm->samples.resize(size_t(pcm->sampleRate) * 2 * pcm->channels);
        for (int16_t& s : pcm->samples) s = int16_t(rng() % 20000 - 10000);
        pcm->loopEnd = int64_t(pcm->frames());
        mixer.sounds[id] = pcm;
    }
}

/// Layers of 64 branches: a reaction (random volume and a pitch from
/// parameter 2) over a looping volume envelope over a looping wave.
audio::SoundNode busyDefinition() {
    audio::SoundNode layers;
    layers.kind = audio::SoundNode::Layers;
    for (int k = 0; k < kLayers; ++k) {
        audio::SoundNode wave;
        wave.kind = audio::SoundNode::Wave;
        wave.soundId = uint32_t(1 + k % 4);
        audio::SoundNode envelope;
        envelope.kind = audio::SoundNode::Envelope;
        envelope.envelopes.push_back({0, true, 1, 3, {{0, 0}, {0.05f, 1}, {0.5f, 0.6f}, {1.0f, 0.9f}, {1.5f, 0}}});
        envelope.children.push_back(std::move(wave));
        audio::SoundNode reaction;
        reaction.kind = audio::SoundNode::Reaction;
        audio::SoundReaction wobble;
        wobble.random = true;
        wobble.randomLow = 0.02f;
        wobble.randomHigh = 0.03f;
        audio::SoundReaction pitch;
        pitch.input = 2;
        pitch.selector = 1;
        pitch.magnitude = true;
        pitch.high = 1;
        pitch.randomLow = -2;
        pitch.randomHigh = 2;
        pitch.keys = {{0, 0}, {0.5f, 0.7f}, {1, 1}};
        reaction.reactions = {wobble, pitch};
        reaction.children.push_back(std::move(envelope));
        layers.children.push_back(std::move(reaction));
    }
    return layers;
}

void setRealTime(benchmark::State& state) {
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()) * kRenderSeconds, benchmark::Counter::kIsRate);
}

void BM_PlexRender(benchmark::State& state) {
    const audio::SoundNode root = busyDefinition();
    std::vector<float> block(2 * kBlock);
    for (auto _ : state) {
        audio::Mixer mixer;
        registerSounds(mixer);
        audio::SoundPlayer player(&mixer);
        const uint32_t handle = player.play(&root, {}, 0).handle;
        for (size_t at = 0; at < size_t(48000 * kRenderSeconds); at += kBlock) {
            player.instances.at(handle).parameters[2] = float(at % 48000) / 48000;
            player.update(double(kBlock) / 48000);
            mixer.mix(block.data(), kBlock);
        }
        benchmark::DoNotOptimize(block.data());
    }
    setRealTime(state);
}
BENCHMARK(BM_PlexRender)->Unit(benchmark::kMillisecond);

/// The same 64 voices started directly and mixed for as long.
void BM_PlexRender_baseline(benchmark::State& state) {
    std::vector<float> block(2 * kBlock);
    for (auto _ : state) {
        audio::Mixer mixer;
        registerSounds(mixer);
        audio::VoiceParams p;
        p.loop = true;
        p.world = true;
        p.volume = 0.025f;
        for (int k = 0; k < kLayers; ++k) mixer.playSound(uint32_t(1 + k % 4), p);
        for (size_t at = 0; at < size_t(48000 * kRenderSeconds); at += kBlock) mixer.mix(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
    }
    setRealTime(state);
}
BENCHMARK(BM_PlexRender_baseline)->Unit(benchmark::kMillisecond);

/// A dtpdata section holding a Sequence of 10 Layers of 99 waves each:
/// 1001 nodes.
std::shared_ptr<const vrx::Drm> thousandNodes() {
    testkit::PlexBuilder b;
    std::vector<uint32_t> layers;
    for (int l = 0; l < 10; ++l) {
        std::vector<uint32_t> waves;
        for (int w = 0; w < 99; ++w) waves.push_back(b.wave(uint32_t(100 * l + w)));
        layers.push_back(b.layers(waves));
    }
    testkit::DrmFile file;
    file.sections.push_back(b.section(1, b.sequence(layers)));
    return std::make_shared<const vrx::Drm>(vrx::parseDrm(testkit::writeDrm(file)));
}

void BM_SoundTableFind(benchmark::State& state) {
    const std::shared_ptr<const vrx::Drm> drm = thousandNodes();
    for (auto _ : state) {
        audio::SoundTable table;
        table.addDrm(drm);
        const audio::SoundNode* root = table.find(1);
        if (!root || root->children.size() != 10) state.SkipWithError("the tree did not parse");
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_SoundTableFind);

void BM_SoundTableFind_baseline(benchmark::State& state) {
    const std::shared_ptr<const vrx::Drm> drm = thousandNodes();
    for (auto _ : state) {
        auto map = drm->relocations(0);
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_SoundTableFind_baseline);

} // namespace
