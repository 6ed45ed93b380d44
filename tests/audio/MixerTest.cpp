// The mixer against a naive double-precision mixer on random voice sets,
// its block-size independence, and the voice rules: panning, ends, loops,
// fades, holding, distance, channel limits, ids, guards.
#include "NaiveMixer.h"

#include "audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace qz::audio::test {
namespace {

std::shared_ptr<const Pcm> makePcm(uint32_t rate, uint16_t channels, std::vector<int16_t> samples,
                                   int64_t loopStart = -1, int64_t loopEnd = -1) {
    auto p = std::make_shared<Pcm>();
    p->sampleRate = rate;
    p->channels = channels;
    p->samples = std::move(samples);
    p->loopStart = loopStart;
    p->loopEnd = loopEnd;
    return p;
}

std::shared_ptr<const Pcm> constant(int16_t value, size_t frames, uint32_t rate = 48000) {
    return makePcm(rate, 1, std::vector<int16_t>(frames, value));
}

std::vector<float> mixFrames(Mixer& m, size_t frames, size_t block) {
    std::vector<float> out(2 * frames);
    for (size_t at = 0; at < frames; at += block) m.mix(out.data() + 2 * at, std::min(block, frames - at));
    return out;
}

TEST(Mixer, MatchesANaiveMixerOnRandomVoices) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1); // test-side randomness only
    for (int set = 0; set < 12; ++set) {
        Mixer m;
        NaiveMixer naive;
        m.busGain = {0.9f, 0.6f, 0.8f};
        naive.busGain[0] = 0.9f, naive.busGain[1] = 0.6f, naive.busGain[2] = 0.8f;
        m.listener.position = {1, 2, 0};
        naive.listener = {1, 2, 0};
        m.listener.forward = {0.6f, 0.8f, 0};
        naive.forward = {0.6f, 0.8f, 0};
        const int count = 1 + int(rng() % 8);
        for (int k = 0; k < count; ++k) {
            const uint16_t channels = uint16_t(1 + rng() % 4);
            const size_t frames = 100 + rng() % 3000;
            std::vector<int16_t> samples(frames * channels);
            for (int16_t& s : samples) s = int16_t(rng());
            auto pcm = std::make_shared<Pcm>();
            pcm->sampleRate = std::array<uint32_t, 4>{22050, 44100, 48000, 11025}[rng() % 4];
            pcm->channels = channels;
            pcm->samples = samples;
            if (rng() % 2) pcm->loopStart = int64_t(rng() % frames);
            if (rng() % 2) pcm->loopEnd = int64_t(rng() % frames);
            if (channels > 2 && rng() % 2)
                for (uint16_t c = 0; c < channels; ++c) {
                    pcm->volL.push_back(float(unit(rng)));
                    pcm->volR.push_back(float(unit(rng)));
                }
            VoiceParams p;
            p.volume = float(unit(rng) * 1.5);
            p.pan = float(unit(rng) * 2 - 1);
            p.pitch = float(0.5 + unit(rng) * 1.5);
            p.loop = rng() % 2;
            p.bus = uint8_t(rng() % 3);
            p.positional = rng() % 2;
            p.position = {float(unit(rng) * 40 - 20), float(unit(rng) * 40 - 20), float(unit(rng) * 4)};
            p.minDistance = float(1 + unit(rng) * 5);
            p.maxDistance = float(10 + unit(rng) * 50);
            ASSERT_NE(m.playPcm(pcm, p), 0);
            NaiveVoice n;
            n.pcm = pcm;
            n.volume = p.volume, n.pan = p.pan, n.pitch = p.pitch, n.loop = p.loop, n.bus = p.bus;
            n.positional = p.positional;
            n.position = glm::dvec3(p.position);
            n.minDistance = p.minDistance, n.maxDistance = p.maxDistance;
            naive.voices.push_back(n);
        }
        std::vector<double> reference;
        for (int block = 0; block < 6; ++block) {
            std::vector<float> out(2 * 800);
            m.mix(out.data(), 800);
            naive.mix(reference, 800);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], reference[i], 2e-4) << "set " << set << " block " << block << " value " << i;
        }
    }
}

/// A fixed scene: positional, looping, filtered voices, a fade, music with
/// stems, reverb on. With `ending`, a filtered voice ends inside the window.
void fixedScene(Mixer& m, bool ending) {
    ReverbProperties p = ReverbProperties::off();
    p[1] = -500, p[8] = -200, p[6] = -1000;
    m.reverb.setProperties(p);
    std::vector<int16_t> tone(3000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(12000 * std::sin(double(i) * 0.07));
    VoiceParams a;
    a.pitch = 1.37f;
    a.loop = true;
    a.world = true;
    a.dsp = {{dsptype::kLowPass, {3000, 0.8f}}, {dsptype::kPeaking, {500, 1, 3}}};
    m.playPcm(makePcm(44100, 1, tone, 100, 2500), a);
    VoiceParams b;
    b.positional = true;
    b.position = {5, 3, 0};
    b.world = true;
    b.dsp = {{dsptype::kHighPass, {200, 0.7f}}};
    std::vector<int16_t> stereo(ending ? 6000 : 60000);
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = int16_t((i * 7919) % 20000 - 10000);
    m.playPcm(makePcm(22050, 2, stereo), b);
    VoiceParams c;
    c.world = true;
    c.pan = 0.3f;
    const int fading = m.playPcm(makePcm(32000, 1, tone), c);
    m.stop(fading, 0.05f);
    m.playMusic(makePcm(48000, 4, std::vector<int16_t>(4 * 4000, 3000), 0), {0.5f, 1.0f}, 0.7f);
}

TEST(Mixer, RunsGiveIdenticalFloats) {
    // Every block size repeats itself exactly; a filter runs on to the end of
    // the block in which its voice ends, so the sizes differ from each other.
    for (size_t block : {480u, 800u, 1024u}) {
        Mixer first, second;
        fixedScene(first, true);
        fixedScene(second, true);
        EXPECT_EQ(mixFrames(first, 24000, block), mixFrames(second, 24000, block)) << block;
    }
    // While no filtered voice ends, the block size changes nothing, odd
    // sizes that cut the four-frame steps anywhere included.
    std::vector<std::vector<float>> results;
    for (size_t block : {480u, 800u, 1024u, 7u, 333u}) {
        Mixer m;
        fixedScene(m, false);
        results.push_back(mixFrames(m, 24000, block));
    }
    for (size_t k = 1; k < results.size(); ++k) EXPECT_EQ(results[k], results[0]) << k;
}

TEST(Mixer, PanningLaws) {
    const struct {
        uint16_t channels;
        float pan;
        float left, right;
    } cases[] = {{1, 0, 0.70710677f, 0.70710677f}, {1, -1, 1, 0}, {1, 1, 0, 1}, {2, 0, 1, 1}, {2, 0.5f, 0.5f, 1}};
    for (const auto& c : cases) {
        Mixer m;
        VoiceParams p;
        p.pan = c.pan;
        m.playPcm(makePcm(48000, c.channels, std::vector<int16_t>(c.channels * 10, 16384)), p);
        float out[2];
        m.mix(out, 1);
        EXPECT_NEAR(out[0], 0.5f * c.left, 1e-6) << c.channels << " ch pan " << c.pan;
        EXPECT_NEAR(out[1], 0.5f * c.right, 1e-6) << c.channels << " ch pan " << c.pan;
    }
}

TEST(Mixer, VoiceEndsAtItsLastFrameAndLoopsWrapToLoopStart) {
    Mixer m;
    m.playPcm(constant(16384, 100), {});
    std::vector<float> out = mixFrames(m, 128, 128);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.5f * 0.70710677f);
    EXPECT_EQ(out[2 * 100], 0.0f);
    EXPECT_TRUE(m.voices.empty());

    // A looping music voice (loopStart 0, loopEnd -1) at half speed: the last
    // frame interpolates towards frame 0.
    std::vector<int16_t> ramp = {0, 0, 0, 0, 1000, 1000, 3000, 3000};
    const int id = m.playMusic(makePcm(24000, 2, ramp, 0), {}, 1.0f);
    out = mixFrames(m, 12, 12);
    EXPECT_NEAR(out[2 * 6], 3000.0f / 32768, 1e-7);     // cursor 3
    EXPECT_NEAR(out[2 * 7], 1500.0f / 32768, 1e-7);     // cursor 3.5: halfway back to frame 0
    EXPECT_NEAR(out[2 * 8], 0.0f, 1e-7);                // wrapped to frame 0
    EXPECT_NEAR(out[2 * 11], 500.0f / 32768, 1e-7);     // cursor 5.5 after the wrap
    EXPECT_DOUBLE_EQ(*m.voiceTime(id), 6.0 / 24000);    // played keeps counting past the loop

    // loopEnd inside the sound: wraps there, to loopStart.
    Mixer n;
    VoiceParams loop;
    loop.loop = true;
    n.playPcm(makePcm(48000, 1, {100, 200, 300, 400, 500}, 1, 3), loop);
    out = mixFrames(n, 6, 6);
    const float g = 0.70710677f / 32768;
    const float expected[6] = {100, 200, 300, 200, 300, 200};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[2 * i], expected[i] * g, 1e-7) << i;
}

TEST(Mixer, StopFadesLinearlyAndEnds) {
    Mixer m;
    const int now = m.playPcm(constant(16384, 100000), {});
    m.stop(now, 0);
    float block[2 * 16];
    m.mix(block, 16);
    EXPECT_EQ(block[0], 0.0f);
    EXPECT_TRUE(m.voices.empty());

    const int fading = m.playPcm(constant(16384, 100000), {});
    m.stop(fading, 0.5f);
    EXPECT_FLOAT_EQ(m.voices[0].gainStep, -1.0f / 24000);
    std::vector<float> out(2 * 24010);
    m.mix(out.data(), 24010);
    const float full = 0.5f * 0.70710677f;
    EXPECT_NEAR(out[2 * 12000], full * 0.5f, 1e-4);
    // The frame where the gain falls below 0 is the last; later frames are silent.
    size_t last = 0;
    for (size_t i = 0; i < 24010; ++i)
        if (out[2 * i] != 0) last = i;
    EXPECT_NEAR(double(last), 24000, 2);
    EXPECT_TRUE(m.voices.empty());

    const int silent = m.playMusic(constant(100, 1000), {}, 0.0f);
    m.stop(silent, 1.0f); // gain 0: ends at once
    EXPECT_TRUE(m.voices[0].finished);
    EXPECT_FALSE(m.voiceTime(silent));
}

TEST(Mixer, HoldWorldPausesWorldVoicesOutsideDialogue) {
    Mixer m;
    ReverbProperties p = ReverbProperties::off();
    p[1] = 0, p[8] = 0;
    m.reverb.setProperties(p);
    VoiceParams effect;
    effect.world = true;
    VoiceParams dialogue = effect;
    dialogue.bus = bus::kDialogue;
    const int a = m.playPcm(constant(1000, 48000), effect);
    const int b = m.playPcm(constant(1000, 48000), dialogue);
    m.holdWorld = true;
    std::vector<float> out = mixFrames(m, 480, 480);
    EXPECT_FALSE(m.voiceTime(a).value_or(1) > 0); // kept its cursor
    EXPECT_DOUBLE_EQ(*m.voiceTime(b), 0.01);
    m.holdWorld = false;

    // Music never feeds the reverb: alone it leaves the reverb's lines silent.
    Mixer music;
    music.reverb.setProperties(p);
    music.playMusic(constant(16000, 48000), {}, 1.0f);
    mixFrames(music, 4800, 480);
    for (const Reverb::Comb& c : music.reverb.combs)
        for (float x : c.buffer) ASSERT_EQ(x, 0.0f);
    music.holdWorld = true;
    const int held = music.voices[0].id;
    mixFrames(music, 480, 480);
    EXPECT_DOUBLE_EQ(*music.voiceTime(held), 0.1); // paused too
}

TEST(Mixer, OffReverbNeitherClearsNorReadsTheSend) {
    Mixer m;
    VoiceParams world;
    world.world = true;
    m.playPcm(constant(1000, 4800), world);
    m.sendBuffer.assign(2 * 480, 7.0f);
    std::vector<float> out = mixFrames(m, 480, 480);
    for (float x : m.sendBuffer) ASSERT_EQ(x, 7.0f);
    EXPECT_NEAR(out[0], 1000.0f / 32768 * 0.70710677f, 1e-7);
}

TEST(Mixer, DistanceWithoutAndWithACurve) {
    const struct {
        float distance;
        float gain;
    } cases[] = {{1, 1}, {4, 1}, {8, 0.5f}, {16, 0.25f}, {100, 4.0f / 40}};
    for (const auto& c : cases) {
        Mixer m;
        VoiceParams p;
        p.positional = true;
        p.position = {0, c.distance, 0}; // straight ahead: no pan change
        p.minDistance = 4;
        p.maxDistance = 40;
        m.playPcm(constant(16384, 10), p);
        float out[2];
        m.mix(out, 1);
        EXPECT_NEAR(out[0], 0.5f * 0.70710677f * c.gain, 1e-6) << c.distance;
    }
    Mixer m;
    m.distanceGain = distanceRolloff;
    VoiceParams p;
    p.positional = true;
    p.position = {0, 13, 0};
    p.minDistance = 4;
    p.maxDistance = 40;
    m.playPcm(constant(16384, 10), p);
    float out[2];
    m.mix(out, 1);
    EXPECT_NEAR(out[0], 0.5f * 0.70710677f * 0.5625f, 1e-6); // ((40 - 13) / 36)^2
    EXPECT_EQ(distanceRolloff(40, 4, 40), 0.0f);
    EXPECT_EQ(distanceRolloff(4, 4, 40), 1.0f);
    EXPECT_EQ(distanceRolloff(22, 4, 40), 0.25f);

    // A voice to the listener's right pans right.
    Mixer side;
    VoiceParams r;
    r.positional = true;
    r.position = {10, 0, 0};
    side.playPcm(constant(16384, 10), r);
    side.mix(out, 1);
    EXPECT_NEAR(out[0], 0.0f, 1e-7);
    EXPECT_GT(out[1], 0.0f);
}

TEST(Mixer, OnlyTwelveChannelsAreHeard) {
    Mixer m;
    std::vector<int16_t> frame(16, 0);
    for (size_t c = 12; c < 16; ++c) frame[c] = 30000; // inaudible channels
    frame[0] = 1000;
    m.playPcm(makePcm(48000, 16, frame), {});
    float out[2];
    m.mix(out, 1);
    EXPECT_NEAR(out[0], 1000.0f / 32768, 1e-7);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(Mixer, IdsAndRefusals) {
    Mixer m;
    EXPECT_EQ(m.playSound(77, {}), 0);
    EXPECT_EQ(m.playPcm(nullptr, {}), 0);
    EXPECT_EQ(m.playPcm(makePcm(48000, 0, {}), {}), 0);
    EXPECT_EQ(m.playPcm(makePcm(48000, 2, {1}), {}), 0); // no whole frame
    EXPECT_EQ(m.nextVoiceId, 1u);                        // no id used up
    m.sounds[77] = constant(5, 10);
    EXPECT_EQ(m.playSound(77, {}), 1);
    m.nextVoiceId = 0xFFFFFFFF;
    EXPECT_EQ(uint32_t(m.playPcm(constant(5, 10), {})), 0xFFFFFFFFu);
    EXPECT_EQ(m.playPcm(constant(5, 10), {}), 1);
    m.stop(0, 0);            // no voice bears 0
    m.stopImmediately(1234); // nor 1234
    EXPECT_FALSE(m.voiceTime(1234));
    EXPECT_EQ(m.voices.size(), 3u);
    m.stopImmediately(1); // the first unfinished voice with the id
    EXPECT_TRUE(m.voices[0].finished);
    EXPECT_FALSE(m.voices[2].finished);
}

TEST(Mixer, LongRunsKeepToTheNaiveMixer) {
    // Positions far from the start (no wrap for 20 s) must not drift, and a
    // step too large for the fixed-point positions (every frame wraps) must
    // still give the naive mixer's frames.
    const struct {
        const char* what;
        uint16_t channels;
        size_t frames;
        float pitch;
        bool loop;
    } cases[] = {{"mono at 0.93", 1, 20 * 44100, 0.93f, false},
                 {"stereo at 1.37", 2, 15 * 44100, 1.37f, false},
                 {"looping at 3e6", 1, 1000, 3e6f, true}};
    for (const auto& c : cases) {
        std::vector<int16_t> samples(c.frames * c.channels);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(30000 * std::sin(double(i / c.channels) * 0.0627 + double(i % c.channels)));
        const auto pcm = makePcm(44100, c.channels, std::move(samples), c.loop ? 0 : -1);
        Mixer m;
        NaiveMixer naive;
        VoiceParams p;
        p.pitch = c.pitch;
        p.loop = c.loop;
        ASSERT_NE(m.playPcm(pcm, p), 0);
        NaiveVoice n;
        n.pcm = pcm;
        n.pitch = c.pitch;
        n.loop = c.loop;
        naive.voices.push_back(n);
        std::vector<float> out(2 * 4800);
        std::vector<double> reference;
        double worst = 0;
        for (int block = 0; block < 200; ++block) {
            m.mix(out.data(), 4800);
            naive.mix(reference, 4800);
            for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::fabs(double(out[i]) - reference[i]));
        }
        EXPECT_LT(worst, 2e-4) << c.what;
    }
}

TEST(Mixer, VoiceTimeCountsSourceSeconds) {
    Mixer m;
    VoiceParams p;
    p.pitch = 2;
    const int id = m.playPcm(constant(1, 48000 * 3), p);
    mixFrames(m, 48000, 800);
    EXPECT_DOUBLE_EQ(*m.voiceTime(id), 2.0);
}

TEST(Mixer, NonFiniteStepOrLevelEndsTheVoice) {
    const struct {
        const char* what;
        float volume, pitch, pan;
        float stemGain;
    } cases[] = {{"NaN pitch", 1, NAN, 0, 1},    {"infinite pitch", 1, INFINITY, 0, 1}, {"NaN volume", NAN, 1, 0, 1},
                 {"infinite volume", INFINITY, 1, 0, 1}, {"NaN pan", 1, 1, NAN, 1}, {"NaN stem gain", 1, 1, 0, NAN}};
    for (const auto& c : cases) {
        Mixer m;
        ReverbProperties p = ReverbProperties::off();
        p[1] = 0, p[8] = 0;
        m.reverb.setProperties(p);
        VoiceParams bad;
        bad.volume = c.volume;
        bad.pitch = c.pitch;
        bad.pan = c.pan;
        bad.world = true;
        const int id = m.playPcm(constant(10000, 48000), bad);
        m.voices[0].stemGains = {c.stemGain};
        VoiceParams good;
        good.world = true;
        m.playPcm(constant(10000, 48000), good);
        const std::vector<float> out = mixFrames(m, 4800, 480);
        for (float x : out) ASSERT_TRUE(std::isfinite(x)) << c.what;
        EXPECT_FALSE(m.voiceTime(id)) << c.what;
        EXPECT_EQ(m.voices.size(), 1u) << c.what;
    }
}

} // namespace
} // namespace qz::audio::test
