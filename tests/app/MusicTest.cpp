// The music slots over the offline mixer with a fake loader: requests,
// queues, fades measured in mixed 800-frame blocks, scripts, and the log
// lines word for word; the music loader over a synthetic install.
#include "app/Music.h"
#include "app/MusicLoader.h"
#include "audio/Mixer.h"
#include "vrx/BigfileSet.h"

#include "support/archive/Archive.h"
#include "support/audio/AudioMul.h"
#include "support/audio/AudioMus.h"
#include "support/sample/SampleAudio.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace qz::app::test {
namespace {

using Lines = std::vector<std::string>;

constexpr float kLevel = 16384.0f / 32768; ///< the pieces' sample value at full scale

std::shared_ptr<const audio::Pcm> piece(size_t frames, bool looping, uint16_t channels = 2) {
    auto p = std::make_shared<audio::Pcm>();
    p->sampleRate = 48000;
    p->channels = channels;
    p->samples.assign(frames * channels, 16384);
    p->loopStart = looping ? 0 : -1;
    return p;
}

/// A script of two stems: stem 1 silent, then (variable 0x7B = 1) section 1
/// where stem 0 drops to 64/127.
std::shared_ptr<const audio::MusFile> script() {
    auto f = std::make_shared<audio::MusFile>();
    f->bpmClock = 120;
    audio::MusSequence s;
    s.tempo = 500000;
    s.ppqnWord = 480;
    const auto meta = [](uint32_t position, uint32_t delta, uint8_t type, std::vector<uint8_t> data) {
        return audio::MusEvent{position, delta, 0xFF, type, std::move(data)};
    };
    s.tracks = {{meta(0, 0, '`', {1, 0}), meta(10, 0, '9', {0x7B, 1, 1}), meta(20, 48, '2', {0}),
                 meta(30, 0, '`', {0, 64}), meta(40, 0, 'D', {})}};
    f->sequences.push_back(s);
    audio::MusStem stem;
    stem.w24 = 500;
    stem.w28 = stem.w32 = stem.w52 = 0x3F800000;
    f->stems = {stem, stem};
    f->labels = {0, 30};
    return f;
}

class MusicSlots : public ::testing::Test {
protected:
    void SetUp() override {
        music.mixer = &mixer;
        music.load = [this](const std::string& name) -> std::optional<audio::LoadedMusic> {
            loads.push_back(name);
            const auto it = pieces.find(name);
            if (it == pieces.end()) return std::nullopt;
            return it->second;
        };
        music.log = [this](const std::string& line) { log.push_back(line); };
        pieces["x"] = {piece(48000 * 20, true), nullptr};
        pieces["y"] = {piece(48000 * 20, true), nullptr};
        pieces["short"] = {piece(1200, false), nullptr};
        pieces["scripted"] = {piece(48000 * 20, true, 4), script()};
        auto empty = std::make_shared<audio::MusFile>();
        pieces["unsequenced"] = {piece(48000 * 20, true), empty};
        pieces["silent"] = {piece(0, true), nullptr};
    }

    /// One game tick and its 800 mixed frames; returns the block's mean left
    /// level relative to the pieces' full level.
    double tick() {
        music.tick(vars.data());
        std::vector<float> out(1600);
        mixer.mix(out.data(), 800);
        double sum = 0;
        for (size_t i = 0; i < 800; ++i) sum += out[2 * i];
        return sum / 800 / kLevel;
    }
    double ticks(int n) {
        double level = 0;
        for (int i = 0; i < n; ++i) level = tick();
        return level;
    }
    Lines take() { return std::exchange(log, {}); }

    audio::Mixer mixer;
    Music music;
    std::map<std::string, audio::LoadedMusic> pieces;
    std::array<uint8_t, 256> vars{};
    Lines loads;
    Lines log;
};

TEST_F(MusicSlots, FadeInRisesLinearlyAndReportsEveryThirtyTicks) {
    music.request(0, "x", 0, 30, true);
    EXPECT_EQ(take(), Lines{"music slot 0 plays x (fade in 1.00 s)"});
    for (int k = 1; k <= 60; ++k) {
        // The block ramps from the last tick's gain to this one's.
        const double level = tick();
        ASSERT_NEAR(level, (k - 0.5) / 60, 2e-3) << "tick " << k;
        if (k == 30) EXPECT_EQ(take(), Lines{"music masters: slot 0 x 0.500 (in)"});
    }
    EXPECT_EQ(take(), Lines{"music masters: slot 0 x 1.000"});
    EXPECT_NEAR(tick(), 1.0, 1e-6);
    EXPECT_TRUE(take().empty()); // the fade is over: no more reports
}

TEST_F(MusicSlots, StopFadesOutThenClears) {
    music.request(0, "x", 0, 0, true);
    EXPECT_EQ(take(), Lines{"music slot 0 plays x (at once)"});
    EXPECT_NEAR(tick(), 1.0, 1e-6);
    music.request(0, "", 60, 0, false);
    EXPECT_EQ(take(), Lines{"music slot 0 x fades out (2.00 s)"});
    for (int k = 1; k <= 120; ++k) ASSERT_NEAR(tick(), 1 - (k - 0.5) / 120, 2e-3) << k;
    EXPECT_TRUE(music.slots[0].fadedOut);
    take();
    EXPECT_EQ(tick(), 0.0);
    EXPECT_EQ(take(), Lines{"music slot 0 x faded out"});
    EXPECT_FALSE(music.slots[0].loaded);
    EXPECT_TRUE(music.slots[0].name.empty());
    EXPECT_TRUE(mixer.voices.empty());
}

TEST_F(MusicSlots, SamePieceDuringTheFadeStaysLoadedOrFadesBackIn) {
    music.request(0, "x", 0, 0, true);
    music.request(0, "", 30, 0, false);
    music.request(0, "X", 0, 0, false); // another case, the same piece
    take();
    ticks(60); // 30 units of 1/30 s
    EXPECT_TRUE(music.slots[0].fadedOut);
    take();
    tick();
    EXPECT_EQ(take(), Lines{"music slot 0 x faded out, stays loaded"});
    EXPECT_TRUE(music.slots[0].loaded);
    EXPECT_FALSE(music.slots[0].voiceActive);
    EXPECT_FALSE(music.slots[0].fadingOut);
    EXPECT_EQ(tick(), 0.0);
    music.request(0, "x", 0, 0, true);
    EXPECT_EQ(take(), Lines{"music slot 0 plays x (fade in 0.00 s)"});
    EXPECT_NEAR(tick(), 1.0, 1e-6);

    music.request(0, "", 60, 0, false);
    ticks(30);
    take();
    music.request(0, "x", 0, 15, true);
    EXPECT_EQ(take(), Lines{"music slot 0 x fades back in (0.50 s)"});
    const double from = tick();
    EXPECT_GT(ticks(30), from);
    EXPECT_NEAR(tick(), 1.0, 1e-6);
    EXPECT_EQ(loads, Lines{"x"}); // loaded once throughout
}

TEST_F(MusicSlots, AnotherPieceWaitsForTheFadeOut) {
    music.request(0, "x", 0, 0, true);
    take();
    music.request(0, "y", 30, 0, true);
    EXPECT_EQ(take(), Lines{"music slot 0 x fades out (1.00 s), then y"});
    ticks(61);
    EXPECT_EQ(take(), (Lines{"music masters: slot 0 x 0.500 (out)", "music masters: slot 0 x 0.000",
                             "music slot 0 x faded out"}));
    EXPECT_EQ(tick(), 1.0); // y starts at once
    EXPECT_EQ(take(), Lines{"music slot 0 plays y (at once)"});
    EXPECT_EQ(music.slots[0].name, "y");

    // A loaded piece that is not playing stops at once for another one.
    music.request(1, "x", 0, 0, false);
    EXPECT_EQ(take(), Lines{"music slot 1 loads x"});
    music.request(1, "y", 30, 0, false);
    EXPECT_EQ(take(), (Lines{"music slot 1 x stops", "music slot 1 loads y"}));
}

TEST_F(MusicSlots, IgnoredRequestsFailuresAndEndings) {
    music.request(8, "x", 0, 0, true);
    music.request(-1, "x", 0, 0, true);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(loads.empty());

    music.request(2, "missing", 0, 0, true);
    music.request(3, "silent", 0, 0, true); // no whole frame
    EXPECT_EQ(take(), (Lines{"music slot 2: cannot load 'missing'", "music slot 3: cannot load 'silent'"}));
    EXPECT_EQ(music.slots[2].name, "missing");
    tick();
    EXPECT_TRUE(music.slots[2].name.empty());

    music.load = nullptr;
    music.request(4, "x", 0, 0, true);
    EXPECT_EQ(take(), Lines{"music slot 4: cannot load 'x'"});
    SetUp();

    // A voice that ends by itself counts as a completed fade-out.
    music.request(5, "short", 0, 0, true); // 1.5 blocks: gone after the second mix
    take();
    ticks(3); // the third tick finds the voice gone
    EXPECT_TRUE(music.slots[5].fadedOut);
    EXPECT_TRUE(take().empty());
    tick();
    EXPECT_EQ(take(), Lines{"music slot 5 short faded out"});
}

TEST_F(MusicSlots, ClearSlotKeepsTheQueue) {
    music.request(0, "x", 0, 0, true);
    music.request(0, "y", 30, 0, true);
    music.clearSlot(0);
    EXPECT_TRUE(mixer.voices.empty() || mixer.voices[0].finished);
    EXPECT_EQ(music.slots[0].pendingName, "y");
    take();
    tick();
    EXPECT_EQ(take(), Lines{"music slot 0 plays y (at once)"});
}

TEST_F(MusicSlots, ScriptSectionsAndStemGains) {
    music.request(0, "scripted", 0, 0, true);
    EXPECT_EQ(take(), Lines{"music slot 0 plays scripted (at once)"});
    tick();
    EXPECT_EQ(take(), Lines{"music slot 0 scripted beat 0.00: section L-1 (vars 7B=0 7C=0 7D=0 0D=0), stem gains "
                            "1.000 0.000"});
    ASSERT_EQ(mixer.voices.size(), 1u);
    EXPECT_EQ(mixer.voices[0].stemGains, (std::vector<float>{1.0f, 0.0f}));
    ticks(20);
    // The jump (after 48 ticks, 50 ms) is reached by the fifth tick: 66 ms
    // of stream, 61 sequence ticks.
    EXPECT_EQ(take(), Lines{"music slot 0 scripted beat 0.13: section L0 (vars 7B=0 7C=0 7D=0 0D=0), stem gains "
                            "1.000 0.000"});
    vars[0x7B] = 1;
    vars[0x0D] = 9;
    ticks(20);
    const Lines lines = take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].find(": section")),
              ": section L1 (vars 7B=1 7C=0 7D=0 0D=9), stem gains 1.000 0.000");
    tick(); // the jump ended the track's work; the next tick runs section 1's first event
    EXPECT_NEAR(mixer.voices[0].stemGains[0], 64.0f / 127, 1e-6);

    // A script without sequences plays as a piece without a script.
    music.request(1, "unsequenced", 0, 0, true);
    take();
    tick();
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(music.slots[1].sequencer);
    EXPECT_TRUE(music.slots[1].voiceActive);
}

TEST_F(MusicSlots, DestructionStopsTheVoices) {
    {
        Music other;
        other.mixer = &mixer;
        other.load = music.load;
        other.request(0, "x", 0, 0, true);
        other.request(1, "y", 0, 0, true);
        EXPECT_EQ(mixer.voices.size(), 2u);
    }
    for (const audio::Mixer::Voice& v : mixer.voices) EXPECT_TRUE(v.finished);
}

TEST(MusicLoader, ReadsThePieceAndReportsFailures) {
    testkit::TempDir game;
    testkit::SampleInstall install;
    testkit::addSampleAudio(install);
    testkit::MusFileSpec v275;
    v275.version = 275;
    testkit::MulHeaderSpec h;
    h.channels = 2;
    const std::vector<uint8_t> mul = testkit::writeMul(h, {});
    install.bigfile.push_back({"pc-w\\music\\nomus\\nomus.mul", mul});
    install.bigfile.push_back({"pc-w\\music\\bad\\bad.mul", mul});
    install.bigfile.push_back({"pc-w\\music\\bad\\bad.mus", testkit::writeMus(v275)});
    install.bigfile.push_back({"pc-w\\music\\broken\\broken.mul", std::vector<uint8_t>(100)});
    testkit::writeInstall(game.path(), install);
    const vrx::BigfileSet archives(game.path(), 1);
    Lines lines;
    const MusicDiagnostics diag = [&](const std::string& line) { lines.push_back(line); };

    const std::optional<audio::LoadedMusic> theme = loadMusic(archives, testkit::sample::kMusicName, diag);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->pcm->channels, 4);
    EXPECT_EQ(theme->pcm->frames(), 44100u);
    ASSERT_TRUE(theme->mus);
    EXPECT_EQ(theme->mus->stems.size(), 2u);
    EXPECT_TRUE(lines.empty());

    const std::optional<audio::LoadedMusic> nomus = loadMusic(archives, "nomus", diag);
    ASSERT_TRUE(nomus);
    EXPECT_FALSE(nomus->mus);
    EXPECT_FALSE(loadMusic(archives, "nothing", diag));
    EXPECT_FALSE(loadMusic(archives, "bad", diag));
    EXPECT_FALSE(loadMusic(archives, "broken", diag));
    EXPECT_EQ(lines, (Lines{"qz-game: music nomus: no .mus\n",
                            "qz-game: music nothing: pc-w\\music\\nothing\\nothing.mul not in bigfile\n",
                            "qz-game: music bad: mus: unsupported version\n",
                            "qz-game: music broken: mul: truncated header\n"}));

    // attach installs this loader.
    audio::Mixer mixer;
    Music music;
    Lines log;
    music.attach(mixer, archives, [&](const std::string& line) { log.push_back(line); });
    music.request(0, testkit::sample::kMusicName, 0, 0, true);
    EXPECT_EQ(log, Lines{"music slot 0 plays sample_theme (at once)"});
    std::array<uint8_t, 256> vars{};
    music.tick(vars.data());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "music slot 0 sample_theme beat 0.00: section L-1 (vars 7B=0 7C=0 7D=0 0D=0), stem gains 1.000 0.000");
}

} // namespace
} // namespace qz::app::test
