// The game program's movie call reaches the movie player with the
// program's own state.
#include "app/game/GameProgram.h"

#include "sdl/SdlVideo.h"

#include "support/archive/Archive.h"
#include "support/cine/Bink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qz::app {
namespace {

using ::testing::ExitedWithCode;

/// A program whose game directory holds Movies/long.bik (30 frames at 30
/// fps, no audio) and an archive without its subtitles, with a 320 x 240
/// window and "--intro-frames 2".
class MovieCalls : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::BinkSpec spec;
        spec.frames = 30;
        testkit::writeFile(dir_ / "Movies" / "long.bik", testkit::writeBink(spec));
        testkit::writeArchive(dir_ / "bigfile.000", {{"\\cr8\\pc-w\\objectlist.txt", {'0', '\n'}}});
        Options options;
        options.gameDir = dir_.path();
        options.width = 320;
        options.height = 240;
        options.introFrames = 2;
        program_ = std::make_unique<GameProgram>(options, render::RendererFactory{});
        program_->archives = std::make_unique<vrx::BigfileSet>(dir_.path(), 1);
    }

    /// Calls the program's playMovie in a child on SDL's dummy video
    /// and audio drivers; the child exits 0 when it returns.
    void playInChild(const char* name) const {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (std::optional<std::string> why = sdl::initVideoAndGamepads()) {
            std::fprintf(stderr, "no video: %s\n", why->c_str());
            std::exit(3);
        }
        program_->playMovie(name);
        sdl::quitAll();
        std::exit(0);
    }

    testkit::TempDir dir_;
    std::unique_ptr<GameProgram> program_;
};

TEST_F(MovieCalls, PlayMovieIsTheMoviePlayerWithTheProgramsContext) {
    // The movie player's own name check answers (no platform layer needed).
    ::testing::internal::CaptureStderr();
    program_->playMovie("../long.bik");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qz-game: movie ../long.bik: not a file name of the Movies directory\n");
    // A whole play: the program's game directory and "--intro-frames" reach
    // the player, which stops after two frames. The child is a fresh run of
    // this test alone: a forked one would take over the platform session an
    // earlier test of this process left open, and its end would unload that
    // session's drivers with allocations the leak checker cannot place.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playInChild("long.bik"), ExitedWithCode(0), "^qz-game: movie long\\.bik 2 frames\n$");
}

} // namespace
} // namespace qz::app
