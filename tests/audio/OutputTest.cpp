// The output device: the platform's dummy and disk drivers run the mixer's
// callback; the disk driver's file equals an offline mix byte for byte
// (after the silence it may write before the device starts).
#include "audio/AudioOutput.h"
#include "audio/Mixer.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qz::audio::test {
namespace {

std::shared_ptr<const Pcm> tone(size_t frames) {
    auto p = std::make_shared<Pcm>();
    p->sampleRate = 44100;
    p->channels = 1;
    for (size_t i = 0; i < frames; ++i) p->samples.push_back(int16_t(9000 * std::sin(double(i) * 0.05)));
    return p;
}

VoiceParams panned() {
    VoiceParams p;
    p.pan = -0.25f;
    p.pitch = 1.1f;
    return p;
}

/// The number of whole stereo float frames of zero bytes `bytes` starts with.
size_t silentFrames(const std::vector<uint8_t>& bytes) {
    const auto first = std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
    return size_t(first - bytes.begin()) / 8;
}

/// The number of stereo float frames of `bytes` up to its last that is not silent.
size_t soundingFrames(const std::vector<uint8_t>& bytes) {
    const auto last = std::find_if(bytes.rbegin(), bytes.rend(), [](uint8_t b) { return b != 0; });
    return (size_t(bytes.rend() - last) + 7) / 8;
}

/// Waits up to `seconds` for the mixer to have no voice left.
bool drained(Mixer& m, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard lock(m.mutex);
            if (m.voices.empty()) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(AudioOutput, CallbackRendersWholeFramesAndZeroesTheRest) {
    Mixer m;
    m.playPcm(tone(100), {});
    uint8_t bytes[20];
    std::memset(bytes, 0xAB, sizeof bytes);
    Mixer::audioCallback(&m, bytes, 7); // under one frame: silence, nothing mixed
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(*m.voiceTime(1), 0.0);
    Mixer::audioCallback(&m, bytes, 20); // two frames and four spare bytes
    float frames[4];
    std::memcpy(frames, bytes, 16);
    EXPECT_EQ(frames[0], 0.0f);
    EXPECT_NE(frames[2], 0.0f);
    for (int i = 16; i < 20; ++i) EXPECT_EQ(bytes[i], 0);
    EXPECT_NEAR(*m.voiceTime(1), 2 * 44100.0 / 48000 / 44100, 1e-12);
}

TEST(AudioOutput, UnavailableDriverReportsThePlatformText) {
    setenv("SDL_AUDIODRIVER", "qz-no-such-driver", 1);
    Mixer m;
    try {
        startAudioOutput(m);
        FAIL() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("SDL audio: ", 0), 0u) << e.what();
        EXPECT_GT(std::strlen(e.what()), std::strlen("SDL audio: "));
    }
    EXPECT_EQ(m.stream, 0u);
    unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioOutput, DummyDriverPullsTheMix) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        Mixer m;
        m.playPcm(tone(4410), {});
        startAudioOutput(m);
        EXPECT_NE(m.stream, 0u);
        const uint32_t device = m.stream;
        startAudioOutput(m); // already open: unchanged
        EXPECT_EQ(m.stream, device);
        EXPECT_EQ(audioDriverName(), "dummy");
        EXPECT_TRUE(drained(m, 5.0));
    } // the destructor closes the device and quits the subsystem
    EXPECT_EQ(audioDriverName(), "");
    unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioOutput, DiskDriverFileEqualsAnOfflineMix) {
    testkit::TempDir dir;
    const std::string file = (dir / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    {
        Mixer m;
        m.playPcm(tone(9000), panned());
        startAudioOutput(m);
        EXPECT_EQ(audioDriverName(), "disk");
        EXPECT_TRUE(drained(m, 10.0));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");

    const std::vector<uint8_t> written = testkit::readFile(file);
    ASSERT_GT(written.size(), 9000u * 8 * 48000 / 44100 / 1.1);
    ASSERT_EQ(written.size() % 8, 0u);
    const size_t frames = written.size() / 8;
    Mixer offline;
    offline.playPcm(tone(9000), panned());
    std::vector<float> mixed(frames * 2);
    offline.mix(mixed.data(), frames);
    std::vector<uint8_t> mix(written.size());
    std::memcpy(mix.data(), mixed.data(), mix.size());
    // The platform's audio thread plays silence while a device is paused,
    // and a device opens paused: when that thread runs before the device is
    // started, the file begins with a buffer of silence or more, then the mix
    // (as many buffers as that thread wrote before the test's thread, which
    // a busy machine may hold up for any time, started the device).
    const size_t lead = silentFrames(written) - std::min(silentFrames(written), silentFrames(mix));
    ASSERT_LE(lead + soundingFrames(mix), frames) << "the whole mix follows the " << lead << " frames of silence";
    std::vector<uint8_t> expected(lead * 8, 0);
    expected.insert(expected.end(), mix.begin(), mix.end() - std::ptrdiff_t(lead * 8));
    EXPECT_TRUE(written == expected) << lead << " frames of silence first";
}

} // namespace
} // namespace qz::audio::test
