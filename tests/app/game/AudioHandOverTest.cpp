#include "app/game/AudioHandOver.h"

#include "app/Music.h"
#include "audio/Mixer.h"
#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"
#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/archive/Archive.h"
#include "support/cine/Bink.h"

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
        world->setTicks(42);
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
    script::GameState& saved = world->script().gameState();
    saved.musicSlots[2] = {"l1_mus_01", true};
    saved.reverbUnit = "l1";
    saved.musicRequests.push_back({});
    world->setTicks(50);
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
    script::GameState& saved = world->script().gameState();
    saved.musicSlots[3] = {"l1_mus_01", true};
    saved.musicSlots[5] = {"l1_mus_02", false};
    world->setTicks(7);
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


/// The hand-over with a running menu movie: 2 s (60 frames at 30 fps) with
/// a stereo track.
class MenuSoundTest : public AudioHandOverTest {
protected:
    void SetUp() override {
        testkit::BinkSpec spec;
        spec.frames = 60;
        spec.tracks = {{.sampleRate = 22050, .stereo = true, .id = 0}};
        testkit::writeFile(movieDir.path() / "Movies" / "medsea_loop.bik", testkit::writeBink(spec));
        startMenuMovie(movie, movieDir.path(), false, 0);
        ASSERT_TRUE(movie && movie->sound);
        make(true);
        owners.menuMovie = &movie;
        owners.now = [] { return uint64_t(7); };
        owners.worldSoundHeld = &held;
        owners.playMovie = [this](const std::string& file) {
            const std::lock_guard<std::mutex> lock(mixer.mutex);
            played.push_back(file + (mixer.holdWorld ? " held" : " not held"));
        };
        owners.atMainMenu = [this] { return mainMenu; };
        handOver->setOwners(owners);
    }
    const audio::Mixer::Voice* voice(int id) {
        for (const audio::Mixer::Voice& v : mixer.voices)
            if (int(v.id) == id) return &v;
        return nullptr;
    }

    testkit::TempDir movieDir;
    std::optional<MenuMovie> movie;
    bool held = false;
    bool mainMenu = true;
    std::vector<std::string> played;
};

TEST_F(MenuSoundTest, StartsOnceWithTheTitleMusicAndOutlivesTheReset) {
    movie->advance(uint64_t(1500000000)); // the picture has moved on
    EXPECT_EQ(run([&] { handOver->setTitleMusic(true, "main menu"); }),
              "qz-game: tick 42 music title (main menu)\nqz-game: tick 42 main menu movie sound (2.0 s loop)\n");
    const int sound = handOver->menuSoundVoice();
    ASSERT_NE(voice(sound), nullptr);
    EXPECT_TRUE(voice(sound)->loop);
    EXPECT_EQ(voice(sound)->bus, 0u);
    EXPECT_FALSE(voice(sound)->world) << "not held by a movie, not reset with the world";
    EXPECT_FALSE(voice(sound)->positional);
    // Picture and sound start together.
    EXPECT_EQ(movie->startTicks, 7u);
    EXPECT_FALSE(movie->haveFrame);
    EXPECT_EQ(run([&] { handOver->setTitleMusic(true, "main menu"); }), "") << "both already play";
    EXPECT_EQ(handOver->menuSoundVoice(), sound);

    run([&] { handOver->resetAudio("quit to menu"); });
    EXPECT_FALSE(voice(sound)->finished) << "the menu movie's sound plays on";

    // The reset silenced the title music (a world voice): off logs nothing
    // and stops the menu movie's sound.
    EXPECT_EQ(run([&] { handOver->setTitleMusic(false, "game starts"); }), "");
    EXPECT_EQ(handOver->menuSoundVoice(), 0);
    EXPECT_TRUE(voice(sound)->finished) << "stopped at once";
}

TEST_F(MenuSoundTest, MoviesFromTheMenusHoldTheWorldAndGiveTheTitleMusicBack) {
    run([&] { handOver->setTitleMusic(true, "main menu"); });
    const std::string log = run([&] { handOver->playMovieFromMenu("credits.bik"); });
    EXPECT_EQ(played, (std::vector<std::string>{"credits.bik held"}));
    EXPECT_TRUE(held);
    EXPECT_EQ(log, "qz-game: tick 42 music title stops (movie, 1.05 s fade)\nqz-game: tick 42 music title (movie)\n"
                   "qz-game: tick 42 main menu movie sound (2.0 s loop)\n");

    // From the pause menu (or after the new game's movie) the title stays off.
    mainMenu = false;
    EXPECT_EQ(run([&] { handOver->playMovieFromMenu("explode.bik"); }),
              "qz-game: tick 42 music title stops (movie, 1.05 s fade)\n");
    EXPECT_EQ(handOver->titleVoice(), 0);
    EXPECT_EQ(handOver->menuSoundVoice(), 0);

    // Without audio nothing is held and nothing plays but the movie.
    owners.audio = false;
    handOver->setOwners(owners);
    held = false;
    {
        const std::lock_guard<std::mutex> lock(mixer.mutex);
        mixer.holdWorld = false;
    }
    mainMenu = true;
    EXPECT_EQ(run([&] { handOver->playMovieFromMenu("explode.bik"); }), "");
    EXPECT_EQ(played.back(), "explode.bik not held");
    EXPECT_FALSE(held);
}

} // namespace
} // namespace qz::app
