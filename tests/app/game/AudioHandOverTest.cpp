#include "app/game/AudioHandOver.h"

#include "app/Music.h"
#include "audio/Mixer.h"
#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"
#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"

#include <gtest/gtest.h>

#include <memory>

namespace qz::app {
namespace {

/// A 1 s looping theme at 22050 Hz.
std::vector<uint8_t> themeMul() {
    testkit::MulHeaderSpec h;
    h.sampleRate = 22050;
    h.numSamples = 22050;
    h.loopStart = 0;
    const auto blocks = {testkit::imaEncode(testkit::ImaCoding::Mul, testkit::sineSamples(22050, 220, 22050, 6000))};
    return testkit::writeMul(h, testkit::mulSoundPackets(blocks, 64));
}

class AudioHandOverTest : public testing::Test {
protected:
    void make(bool withTheme) {
        files = std::make_unique<fixtures::Install>(
            withTheme ? fixtures::Install::files({{kTitleTheme, themeMul()}}) : fixtures::Install::files({}));
        owners.mixer = &mixer;
        owners.world = world.get();
        owners.archives = &files->set();
        owners.musicTick = &musicTick;
        owners.audio = true;
        world->ticks = 42;
        handOver = std::make_unique<AudioHandOver>(owners);
    }
    size_t unfinished() {
        std::lock_guard<std::mutex> lock(mixer.mutex);
        size_t n = 0;
        for (const audio::Mixer::Voice& v : mixer.voices) n += v.finished ? 0 : 1;
        return n;
    }
    std::string run(const std::function<void()>& call) {
        testing::internal::CaptureStderr();
        call();
        return testing::internal::GetCapturedStderr();
    }

    audio::Mixer mixer;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    std::unique_ptr<fixtures::Install> files;
    uint64_t musicTick = 0;
    AudioOwners owners;
    std::unique_ptr<AudioHandOver> handOver;
};

TEST_F(AudioHandOverTest, TitleMusicStartsOnceAndFadesOut) {
    make(true);
    EXPECT_EQ(run([&] { handOver->setTitleMusic(true, "main menu"); }), "qz-game: tick 42 music title (main menu)\n");
    const int voice = handOver->titleVoice();
    EXPECT_NE(voice, 0);
    EXPECT_EQ(run([&] { handOver->setTitleMusic(true, "main menu"); }), "");
    EXPECT_EQ(handOver->titleVoice(), voice);
    EXPECT_EQ(unfinished(), 1u);
    EXPECT_EQ(run([&] { handOver->setTitleMusic(false, "game starts"); }),
              "qz-game: tick 42 music title stops (game starts, 1.05 s fade)\n");
    EXPECT_EQ(handOver->titleVoice(), 0);
    EXPECT_EQ(run([&] { handOver->setTitleMusic(false, "game starts"); }), "");
}

TEST_F(AudioHandOverTest, TitleMusicFailuresAndNoAudio) {
    make(false);
    EXPECT_EQ(run([&] { handOver->setTitleMusic(true, "main menu"); }),
              "qz-game: title music: pc-w\\audio\\streams\\music\\cairnrunner_deepmarch_main_theme.mul not in "
              "bigfile\n");
    EXPECT_EQ(handOver->titleVoice(), 0);
    owners.audio = false;
    handOver->setOwners(owners);
    EXPECT_EQ(run([&] { handOver->setTitleMusic(true, "main menu"); }), "");
}

TEST_F(AudioHandOverTest, ResetSilencesTheWorldAndForgetsTheSavedRequests) {
    make(true);
    auto pcm = std::make_shared<audio::Pcm>();
    pcm->sampleRate = 22050;
    pcm->channels = 1;
    pcm->samples.assign(22050, 100);
    audio::VoiceParams worldVoice;
    worldVoice.world = true;
    worldVoice.loop = true;
    audio::VoiceParams menuVoice;
    menuVoice.loop = true;
    mixer.playPcm(pcm, worldVoice);
    mixer.playPcm(pcm, menuVoice);
    script::GameState& saved = world->script.gameState();
    saved.musicSlots[2] = {"l1_mus_01", true};
    saved.reverbUnit = "l1";
    saved.musicRequests.push_back({});
    world->ticks = 50;
    EXPECT_EQ(run([&] { handOver->resetAudio("quit to menu"); }),
              "qz-game: tick 50 audio reset (quit to menu): 1 voices left\n");
    EXPECT_EQ(unfinished(), 1u); // the menu sound plays on
    EXPECT_EQ(musicTick, 50u);
    EXPECT_TRUE(saved.musicSlots[2].track.empty());
    EXPECT_FALSE(saved.musicSlots[2].playing);
    EXPECT_TRUE(saved.reverbUnit.empty());
    EXPECT_TRUE(saved.musicRequests.empty());

    // Without audio only the saved requests go.
    saved.musicSlots[1] = {"x", false};
    owners.audio = false;
    handOver->setOwners(owners);
    EXPECT_EQ(run([&] { handOver->resetAudio("load"); }), "");
    EXPECT_TRUE(saved.musicSlots[1].track.empty());
}

TEST_F(AudioHandOverTest, SavedMusicIsRequestedAgain) {
    make(true);
    Music music;
    music.attach(mixer, files->set(), [](const std::string&) {});
    owners.music = &music;
    handOver->setOwners(owners);
    script::GameState& saved = world->script.gameState();
    saved.musicSlots[3] = {"l1_mus_01", true};
    saved.musicSlots[5] = {"l1_mus_02", false};
    world->ticks = 7;
    const std::string log = run([&] { handOver->resumeSavedMusic("respawn"); });
    // Each saved slot is logged and reaches the music manager, whose loader
    // then looks for the piece (not in this install).
    EXPECT_EQ(log.find("qz-game: tick 7 music slot 3 l1_mus_01 (respawn, saved request)\n"), 0u);
    EXPECT_NE(log.find("qz-game: music l1_mus_01: "), std::string::npos);
    EXPECT_NE(log.find("qz-game: tick 7 music slot 5 l1_mus_02 (respawn, saved request)\n"), std::string::npos);
    EXPECT_NE(log.find("qz-game: music l1_mus_02: "), std::string::npos);
    EXPECT_EQ(log.find("slot 0"), std::string::npos);
    EXPECT_EQ(musicTick, 7u);
}

} // namespace
} // namespace qz::app
