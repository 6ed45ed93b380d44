// The main menu's background movie: its sound track decoded once into a
// looping sound as long as the container says (and no longer than the
// cap), its start, and the video's advance and rewind as the loop time runs.
#include "cine/movie/MenuMovie.h"

#include "support/archive/Archive.h"
#include "support/cine/Bink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qz::app {
namespace {

constexpr uint64_t kSecond = 1000000000ull;

/// A 64 x 48 Bink file at 30 fps (or one frame per `fpsDenominator`
/// seconds) with one stereo track (id 0) at 22050 Hz whose frames carry one
/// silent block each (more than a frame's time of sound), or no sound at
/// all with `silentFrames`.
std::vector<uint8_t> bink(uint32_t frames, bool silentFrames = false, uint32_t fpsDenominator = 1) {
    testkit::BinkSpec spec;
    spec.frames = frames;
    spec.fpsNumerator = fpsDenominator == 1 ? 30 : 1;
    spec.fpsDenominator = fpsDenominator;
    spec.tracks = {{.sampleRate = 22050, .stereo = true, .id = 0}};
    if (silentFrames) spec.tracks[0].packetBytes = 0;
    return testkit::writeBink(spec);
}

class MenuMovieTest : public testing::Test {
protected:
    std::filesystem::path write(const char* name, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path = dir.path() / "Movies" / name;
        testkit::writeFile(path, bytes);
        return path;
    }
    testkit::TempDir dir;
    std::vector<std::string> warnings;
    std::function<void(const std::string&)> warn = [this](const std::string& w) { warnings.push_back(w); };
};

TEST_F(MenuMovieTest, SoundLastsAsLongAsTheContainerSays) {
    // 60 frames at 30 fps: 2 s, 44100 frames of stereo, looping from 0,
    // whether the track decodes to more than that (a block a frame) or to
    // nothing (frames without sound).
    for (bool silentFrames : {false, true}) {
        const std::filesystem::path path = write("medsea_loop.bik", bink(60, silentFrames));
        std::vector<float> decoded;
        MovieDecoder(path, 0).decodeAudioTrack(decoded);
        if (silentFrames)
            EXPECT_LT(decoded.size(), size_t(44100) * 2) << "padded with silence";
        else
            EXPECT_GT(decoded.size(), size_t(44100) * 2) << "cut";
        const std::shared_ptr<const audio::Pcm> sound = decodeMenuSound(path, warn);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->sampleRate, 22050u);
        EXPECT_EQ(sound->channels, 2u);
        EXPECT_EQ(sound->samples.size(), size_t(44100) * 2) << silentFrames;
        EXPECT_EQ(sound->loopStart, 0);
        EXPECT_EQ(sound->loopEnd, -1);
    }
    EXPECT_TRUE(warnings.empty());

    // Without audio tracks: no sound.
    testkit::BinkSpec silent;
    silent.frames = 10;
    EXPECT_EQ(decodeMenuSound(write("silent.bik", testkit::writeBink(silent)), warn), nullptr);
}

TEST_F(MenuMovieTest, ALengthOfHoursIsCut) {
    // One frame of an hour: the container says 3600 s of sound.
    const std::filesystem::path path = write("long.bik", bink(1, false, 3600));
    const std::shared_ptr<const audio::Pcm> sound = decodeMenuSound(path, warn, 1.5);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->samples.size(), size_t(33075) * 2);
    EXPECT_EQ(warnings, (std::vector<std::string>{"qz-game: main menu movie: sound track of 3600.0 s cut to 1.5 s"}));
    EXPECT_LE(kMenuSoundSeconds, 600.0) << "the game's own cap keeps a damaged length in the megabytes";
}

TEST_F(MenuMovieTest, StartsOnceAndNotWithoutMovies) {
    write("medsea_loop.bik", bink(60));
    std::optional<MenuMovie> movie;
    startMenuMovie(movie, dir.path(), true, 5 * kSecond);
    EXPECT_FALSE(movie) << "--no-movies";
    startMenuMovie(movie, dir.path(), false, 5 * kSecond);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->path, dir.path() / "Movies" / "medsea_loop.bik");
    EXPECT_NE(movie->sound, nullptr);
    EXPECT_EQ(movie->decoder->audioTrack(), -1) << "the picture's decoder has no audio";
    startMenuMovie(movie, dir.path(), false, 9 * kSecond);
    EXPECT_EQ(movie->startTicks, 5 * kSecond) << "the first movie and its start time stay";

    std::optional<MenuMovie> missing;
    testing::internal::CaptureStderr();
    startMenuMovie(missing, dir.path() / "nowhere", false, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(missing);
    EXPECT_EQ(log.rfind("qz-game: main menu movie: ", 0), 0u) << log;
}

TEST_F(MenuMovieTest, AdvanceCatchesUpAndRewindsAtTheWrap) {
    write("medsea_loop.bik", bink(60));
    std::optional<MenuMovie> movie;
    startMenuMovie(movie, dir.path(), false, kSecond);
    MenuMovie& m = *movie;
    m.advance(kSecond);
    EXPECT_TRUE(m.haveFrame);
    EXPECT_EQ(m.frame.index, 0);
    EXPECT_EQ(m.framesDecoded, 1);
    // Drawing late: frames are decoded and dropped up to the loop time.
    m.advance(kSecond + kSecond / 2);
    EXPECT_EQ(m.frame.index, 15);
    EXPECT_EQ(m.framesDecoded, 16);
    // Past the end of the 2 s loop the time wraps to 0.1 s: the video
    // starts again from its first frame; the count goes on.
    m.advance(3 * kSecond + kSecond / 10);
    EXPECT_FALSE(m.ended);
    EXPECT_EQ(m.frame.index, 3);
    EXPECT_EQ(m.framesDecoded, 20);
    EXPECT_NEAR(m.lastTime, 0.1, 1e-9);
    EXPECT_EQ(m.startTicks, kSecond);
}

} // namespace
} // namespace qz::app
