// The mixer against the tests' naive double-precision mixer and against a
// plain copy of the same PCM (the floor); the two IMA decoders against the
// test kit's reference decoder and a copy. Rates are counted in
// voice-seconds and frames per CPU second. A counting allocator checks that
// the mixer allocates nothing in steady state.
#include "NaiveMixer.h"

#include "audio/Fsb4.h"
#include "audio/Mixer.h"
#include "audio/Mul.h"

#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

namespace {
std::atomic<uint64_t> gAllocations{0};
} // namespace

// Counting replacements of the global allocation functions (plain forms;
// the aligned forms keep their defaults).
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The no-throw forms too (std::stable_sort's buffer uses them): otherwise
// the default no-throw new would not pair with the free() above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace qz;

constexpr size_t kBlock = 480;        ///< frames per mix call (10 ms)
constexpr uint32_t kRate = 48000;

/// A set of voices: half mono, half stereo, 2 s looping sounds at 44100 and
/// 22050 Hz, pitches between 0.8 and 1.25, a biquad on every fourth voice.
struct VoiceSet {
    explicit VoiceSet(int count) {
        std::mt19937 rng{uint32_t(count)};
        for (int k = 0; k < count; ++k) {
            auto pcm = std::make_shared<audio::Pcm>();
            pcm->channels = uint16_t(1 + k % 2);
            pcm->sampleRate = k % 3 ? 44100 : 22050;
            pcm->samples.resize(size_t(pcm->sampleRate) * 2 * pcm->channels);
            for (int16_t& s : pcm->samples) s = int16_t(rng() % 20000 - 10000);
            pcm->loopStart = 0;
            audio::VoiceParams p;
            p.volume = 0.05f;
            p.pan = float(int(rng() % 200) - 100) / 100;
            p.pitch = 0.8f + float(rng() % 45) / 100;
            p.loop = true;
            p.world = true;
            if (k % 4 == 0) p.dsp = {{audio::dsptype::kLowPass, {4000, 0.7f}}};
            pcms.push_back(pcm);
            params.push_back(p);
        }
    }
    std::vector<std::shared_ptr<const audio::Pcm>> pcms;
    std::vector<audio::VoiceParams> params;
};

void setCounters(benchmark::State& state, int voices) {
    state.counters["voice_seconds_per_s"] = benchmark::Counter(
        double(state.iterations()) * voices * double(kBlock) / kRate, benchmark::Counter::kIsRate);
}

void runMixer(benchmark::State& state) {
    const int count = int(state.range(0));
    const VoiceSet set(count);
    audio::Mixer mixer;
    audio::ReverbProperties room = audio::ReverbProperties::off();
    room[1] = -1000, room[8] = -500, room[6] = -2000;
    mixer.reverb.setProperties(room);
    for (int k = 0; k < count; ++k) mixer.playPcm(set.pcms[size_t(k)], set.params[size_t(k)]);
    std::vector<float> out(2 * kBlock);
    mixer.mix(out.data(), kBlock); // the blocks grow once
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        mixer.mix(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    const uint64_t allocations = gAllocations.load() - before;
    state.counters["allocations"] = double(allocations);
    if (allocations != 0) state.SkipWithError("the mixer allocated in steady state");
    setCounters(state, count);
}

void runNaive(benchmark::State& state) {
    const int count = int(state.range(0));
    const VoiceSet set(count);
    audio::test::NaiveMixer naive;
    for (int k = 0; k < count; ++k) {
        audio::test::NaiveVoice v;
        v.pcm = set.pcms[size_t(k)];
        v.volume = set.params[size_t(k)].volume;
        v.pan = set.params[size_t(k)].pan;
        v.pitch = set.params[size_t(k)].pitch;
        v.loop = true;
        naive.voices.push_back(v);
    }
    std::vector<double> out;
    for (auto _ : state) {
        naive.mix(out, kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state, count);
}

/// The floor: copying each voice's source frames of one block.
void runCopy(benchmark::State& state) {
    const int count = int(state.range(0));
    const VoiceSet set(count);
    std::vector<int16_t> scratch(2 * kBlock * 2);
    size_t offset = 0;
    for (auto _ : state) {
        for (const auto& pcm : set.pcms) {
            const size_t values = kBlock * pcm->channels;
            std::memcpy(scratch.data(), pcm->samples.data() + offset % (pcm->samples.size() - values), values * 2);
            benchmark::DoNotOptimize(scratch.data());
        }
        offset += kBlock * 2;
    }
    setCounters(state, count);
}

void BM_MixerMix(benchmark::State& state) { runMixer(state); }
BENCHMARK(BM_MixerMix)->Arg(32)->Arg(128)->Arg(256);
void BM_MixerMix_baseline(benchmark::State& state) { runNaive(state); }
BENCHMARK(BM_MixerMix_baseline)->Arg(32)->Arg(128)->Arg(256);
void BM_MixerMixFloor(benchmark::State& state) { runMixer(state); }
BENCHMARK(BM_MixerMixFloor)->Arg(32)->Arg(128)->Arg(256);
void BM_MixerMixFloor_baseline(benchmark::State& state) { runCopy(state); }
BENCHMARK(BM_MixerMixFloor_baseline)->Arg(32)->Arg(128)->Arg(256);

constexpr size_t kDecodeFrames = 64 * 4096;

const std::vector<uint8_t>& fsbBank() {
    static const std::vector<uint8_t> bank = [] {
        testkit::FsbSampleSpec s;
        s.lengthSamples = uint32_t(kDecodeFrames);
        s.data = testkit::imaEncode(testkit::ImaCoding::Fsb4, testkit::sineSamples(kDecodeFrames, 440, 22050, 12000));
        s.mode = testkit::kFsbImaAdpcm;
        return testkit::writeFsb4({.samples = {s}});
    }();
    return bank;
}

const std::vector<uint8_t>& mulFile() {
    static const std::vector<uint8_t> file = [] {
        const std::vector<uint8_t> blocks =
            testkit::imaEncode(testkit::ImaCoding::Mul, testkit::sineSamples(kDecodeFrames, 440, 22050, 12000));
        testkit::MulHeaderSpec h;
        h.sampleRate = 22050;
        h.channels = 1;
        h.numSamples = uint32_t(kDecodeFrames);
        return testkit::writeMul(h, testkit::mulSoundPackets({blocks}, 256));
    }();
    return file;
}

void decodedFrames(benchmark::State& state) {
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()) * kDecodeFrames, benchmark::Counter::kIsRate);
}

void runFsbDecode(benchmark::State& state) {
    const std::vector<uint8_t>& bank = fsbBank();
    for (auto _ : state) {
        const std::vector<audio::FsbSample> samples = audio::parseFsb4(bank.data(), bank.size());
        const audio::Pcm pcm = audio::decodeFsbSample(bank.data(), bank.size(), samples[0]);
        benchmark::DoNotOptimize(pcm.samples.data());
    }
    decodedFrames(state);
}

void runMulDecode(benchmark::State& state) {
    const std::vector<uint8_t>& file = mulFile();
    for (auto _ : state) {
        const audio::Mul mul = audio::Mul::parse(file.data(), file.size());
        benchmark::DoNotOptimize(mul.pcm.samples.data());
    }
    decodedFrames(state);
}

/// A copy of the decoded size: 2 bytes per frame out of the coded bytes.
void runDecodeCopy(benchmark::State& state) {
    const std::vector<uint8_t>& bank = fsbBank();
    for (auto _ : state) {
        std::vector<int16_t> out(kDecodeFrames);
        std::memcpy(out.data(), bank.data(), std::min(bank.size(), out.size() * 2));
        benchmark::DoNotOptimize(out.data());
    }
    decodedFrames(state);
}

void BM_Fsb4ImaDecode(benchmark::State& state) { runFsbDecode(state); }
BENCHMARK(BM_Fsb4ImaDecode);
void BM_Fsb4ImaDecode_baseline(benchmark::State& state) {
    const std::vector<uint8_t>& bank = fsbBank();
    const std::vector<uint8_t> coded(bank.begin() + 48 + 80, bank.end());
    for (auto _ : state) {
        const std::vector<int16_t> pcm = testkit::imaDecode(testkit::ImaCoding::Fsb4, coded);
        benchmark::DoNotOptimize(pcm.data());
    }
    decodedFrames(state);
}
BENCHMARK(BM_Fsb4ImaDecode_baseline);
void BM_Fsb4ImaDecodeFloor(benchmark::State& state) { runFsbDecode(state); }
BENCHMARK(BM_Fsb4ImaDecodeFloor);
void BM_Fsb4ImaDecodeFloor_baseline(benchmark::State& state) { runDecodeCopy(state); }
BENCHMARK(BM_Fsb4ImaDecodeFloor_baseline);

void BM_MulDecode(benchmark::State& state) { runMulDecode(state); }
BENCHMARK(BM_MulDecode);
void BM_MulDecode_baseline(benchmark::State& state) {
    const std::vector<uint8_t>& file = mulFile();
    std::vector<uint8_t> coded; // the blocks of every sound packet, in order
    for (size_t at = 2048; at + 16 <= file.size();) {
        const uint32_t size = uint32_t(file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | file[at + 7] << 24);
        coded.insert(coded.end(), file.begin() + long(at + 32), file.begin() + long(at + 16 + size));
        at += 16 + size;
    }
    for (auto _ : state) {
        const std::vector<int16_t> pcm = testkit::imaDecode(testkit::ImaCoding::Mul, coded);
        benchmark::DoNotOptimize(pcm.data());
    }
    decodedFrames(state);
}
BENCHMARK(BM_MulDecode_baseline);
void BM_MulDecodeFloor(benchmark::State& state) { runMulDecode(state); }
BENCHMARK(BM_MulDecodeFloor);
void BM_MulDecodeFloor_baseline(benchmark::State& state) { runDecodeCopy(state); }
BENCHMARK(BM_MulDecodeFloor_baseline);

} // namespace
