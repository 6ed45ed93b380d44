// The game's full-screen movie: the name check, and whole plays of test-kit
// Bink files from a game directory's Movies folder on SDL's dummy video and
// audio drivers (a window without a display, audio drained at about real
// time), each in a child process of its own so that every play starts with
// the platform layer uninitialised, as the game does.
#include "cine/movie/PlayMovie.h"

#include "sdl/SdlVideo.h"
#include "settings/Options.h"
#include "ui/UiResources.h"
#include "vrx/BigfileSet.h"

#include "support/archive/Archive.h"
#include "support/cine/Bink.h"
#include "support/cine/CineSubtitles.h"
#include "support/process/VirtualGamepad.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace qz::app {
namespace {

TEST(MovieFileName, RefusesPathsOutOfTheMoviesFolder) {
    for (const char* ok : {"intro.bik", "explode.bik", "a.b.bik"}) EXPECT_TRUE(isMovieFileName(ok)) << ok;
    for (const char* bad : {"../intro.bik", "sub/intro.bik", "sub\\intro.bik", "..", "x..bik", "/etc/passwd"})
        EXPECT_FALSE(isMovieFileName(bad)) << bad;
}

/// A game directory with Movies/long.bik (30 frames, 1 s) and
/// Movies/short.bik (4 frames), both 64 x 48 at 30 fps with audio tracks
/// of ids 0 and 2, and an archive holding the subtitles of "long" (English
/// cues at 0 s and 0.05 s, so both are shown within the first frames).
class PlayMovie : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::BinkSpec spec;
        spec.tracks = {{.sampleRate = 22050, .id = 0}, {.sampleRate = 22050, .stereo = true, .id = 2}};
        spec.frames = 30;
        testkit::writeFile(dir_ / "Movies" / "long.bik", testkit::writeBink(spec));
        spec.frames = 4;
        testkit::writeFile(dir_ / "Movies" / "short.bik", testkit::writeBink(spec));
        testkit::writeArchive(
            dir_ / "bigfile.000",
            {{"\\cr8\\local\\localization\\movies\\long.sch",
              testkit::writeSch({{"lang_english", testkit::schScript({{0.0, "AB"}, {0.05, "B\nA"}})}})}});
        archives_ = std::make_unique<vrx::BigfileSet>(dir_.path(), 1);
        options_.gameDir = dir_.path();
        options_.width = 320;
        options_.height = 240;
        context_.options = &options_;
        context_.archives = archives_.get();
        context_.language = 0;
    }

    /// Plays `name` in a child on the dummy video driver and the given
    /// audio driver; the child exits 0 when playMovie returns.
    void play(const char* name, const char* audioDriver = "dummy") const {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", audioDriver, 1);
        if (std::optional<std::string> why = sdl::initVideoAndGamepads()) {
            std::fprintf(stderr, "no video: %s\n", why->c_str());
            std::exit(3);
        }
        playMovie(context_, name);
        sdl::quitAll();
        std::exit(0);
    }

    /// As play, with a gamepad connected (and opened by nobody before the
    /// movie) whose Start button is pressed a moment into the playback.
    void playPressingStart(const char* name) const {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The dummy window never has the focus the platform otherwise wants.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        if (sdl::initVideoAndGamepads()) std::exit(3);
        {
            testkit::VirtualGamepad pad("qz test pad", false);
            // Start goes down and up every 100 ms until the movie ends: a
            // press before the player opened the pads goes unseen, the next
            // one is seen however late the player starts.
            std::atomic<bool> ended{false};
            std::thread press([&pad, &ended] {
                while (!ended) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    pad.setButton(6, true);
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    pad.setButton(6, false);
                }
            });
            playMovie(context_, name);
            ended = true;
            press.join();
        }
        sdl::quitAll();
        std::exit(0);
    }

    testkit::TempDir dir_;
    std::unique_ptr<vrx::BigfileSet> archives_;
    Options options_;
    MovieContext context_;
};

using ::testing::ExitedWithCode;

TEST_F(PlayMovie, PlaysToTheEndOrTheFrameLimit) {
    // To the end: under load the player may pass over late frames, so the
    // count is not fixed, but the movie is not reported skipped.
    EXPECT_EXIT(play("short.bik"), ExitedWithCode(0), "^qz-game: movie short\\.bik [1-4] frames\n$");
    // --intro-frames stops after that many shown frames, with subtitles on
    // screen in the debug font.
    options_.introFrames = 3;
    EXPECT_EXIT(play("long.bik"), ExitedWithCode(0), "^qz-game: movie long\\.bik 3 frames\n$");
}

TEST_F(PlayMovie, TheGamepadsStartButtonSkips) {
    EXPECT_EXIT(playPressingStart("long.bik"), ExitedWithCode(0),
                "^qz-game: movie long\\.bik [0-9]+ frames \\(skipped\\)\n$");
}

TEST_F(PlayMovie, DrawsSubtitlesInTheGameFont) {
    // A font whose page is a 16 x 16 atlas of its own: the atlas becomes the
    // player's font texture and the cues are drawn with it.
    UiResources ui;
    ui.atlas.width = 16;
    ui.atlas.height = 16;
    ui.atlas.pixels.assign(16 * 16 * 4, 255);
    ui.sprites[7] = SpriteRect{0.0f, 0.0f, 1.0f, 1.0f, 16, 16};
    ui.font.page0Texture = 7;
    ui.font.page1Texture = 7;
    ui.font.cellHeight = 8;
    ui.font.scaleX = ui.font.scaleY = 1.0f;
    ui.font.glyphs['A'] = Glyph{4, 0, 0, 0};
    ui.font.glyphs['B'] = Glyph{4, 8, 0, 0};
    context_.ui = &ui;
    options_.introFrames = 4;
    EXPECT_EXIT(play("long.bik"), ExitedWithCode(0), "^qz-game: movie long\\.bik 4 frames\n$");
}

TEST_F(PlayMovie, FailuresAreLoggedNotThrown) {
    // A name that leaves the Movies folder is refused before anything is
    // opened (no platform layer is needed for that).
    ::testing::internal::CaptureStderr();
    playMovie(context_, "../long.bik");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qz-game: movie ../long.bik: not a file name of the Movies directory\n");

    // A movie the folder does not hold: the decoder's text.
    EXPECT_EXIT(play("none.bik"), ExitedWithCode(0), "^qz-game: movie none\\.bik: [^\n]+\n$");

    // No audio: the movie plays silent after saying so.
    options_.introFrames = 2;
    EXPECT_EXIT(play("long.bik", "no-such-driver"), ExitedWithCode(0),
                "^qz-game: no audio \\([^\n]+\\); long\\.bik plays silent\nqz-game: movie long\\.bik 2 frames\n$");
}

} // namespace
} // namespace qz::app
