// qz-movie and qz-text as programs on the synthetic install: usage and exit
// codes, stderr lines, the statistics line, the screenshot against ffmpeg's
// own decode, the inventory, and the subtitle listings.
#include "MovieTestFiles.h"

#include "support/archive/Archive.h"
#include "support/cine/Bink.h"
#include "support/process/InstallProcess.h"
#include "support/sample/SampleCine.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleMovies.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <cmath>
#include <regex>
#include <sstream>

namespace qz::tools::movie::test {
namespace {

using testkit::ProcessResult;
using testkit::runProcess;

class ToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = freshDir("tool");
        testkit::writeInstall(dir_ / "game", testkit::makeSampleInstall());
        std::filesystem::create_directories(dir_ / "game" / "Movies");
        // The pattern movie under the name of the install's subtitled movie.
        std::filesystem::rename(writeFfv1(dir_), dir_ / "game" / "Movies" / "intro.bik");
        testkit::BinkSpec bink;
        bink.frames = 12;
        bink.fpsNumerator = 15;
        bink.tracks = {{.id = 0}, {.sampleRate = 44100, .stereo = true, .id = 1}};
        writeBytes(dir_ / "game" / "Movies" / "kit.bik", testkit::writeBink(bink));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

    static ProcessResult movie(std::vector<std::string> args, std::vector<testkit::EnvChange> env = {}) {
        args.insert(args.begin(), QZ_MOVIE_EXE);
        env.push_back({"QZ_GAME_DIR", std::nullopt});
        return runProcess(args, env);
    }
    static ProcessResult text(std::vector<std::string> args) {
        args.insert(args.begin(), QZ_TEXT_EXE);
        return runProcess(args, {{"QZ_GAME_DIR", (dir_ / "game").string()}});
    }
    static std::string moviePath(const char* name) { return (dir_ / "game" / "Movies" / name).string(); }

    static std::filesystem::path dir_;
};
std::filesystem::path ToolTest::dir_;

// SDL's offscreen driver over EGL loads Mesa, whose driver libraries leave
// allocations behind after they are unloaded (reported from "<unknown
// module>", so they cannot be suppressed by name): the playing runs check no
// leaks. The decoder, the loop and the tool's other paths are checked in
// process and in the runs without a display.
const std::vector<testkit::EnvChange> kOffscreen = {{"SDL_VIDEODRIVER", "offscreen"},
                                                     {"SDL_AUDIODRIVER", "dummy"},
                                                     {"DISPLAY", std::nullopt},
                                                     {"ASAN_OPTIONS", "detect_leaks=0"}};

TEST_F(ToolTest, MovieUsageAndOptionErrors) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err; ///< empty: the usage text
    };
    const Case cases[] = {
        {{}, 2, ""},
        {{"a.bik", "b.bik"}, 2, ""},
        {{"--bogus", "a.bik"}, 2, ""},
        {{"a.bik", "--help"}, 0, ""},
        {{"a.bik", "--frames"}, 1, "qz-movie: --frames needs a value\n"},
        {{"a.bik", "--frames", "many"}, 1, "qz-movie: stoi\n"},
        {{"a.bik", "--lang", "xx"}, 1, "qz-movie: unknown language xx\n"},
    };
    const ProcessResult usage = movie({});
    ASSERT_NE(std::string::npos, usage.err.find("usage: qz-movie <file.bik>"));
    for (const Case& c : cases) {
        const ProcessResult r = movie(c.args);
        EXPECT_EQ(c.exit, r.exitCode) << c.args.size();
        EXPECT_EQ(c.err.empty() ? usage.err : c.err, r.err);
        EXPECT_EQ("", r.out);
    }
}

TEST_F(ToolTest, Inventory) {
    const ProcessResult r = movie({"--info", moviePath("kit.bik")});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("kit.bik: bink, binkvideo 64x48 @ 15.00000 fps, 0.800 s, 2 audio track(s)\n"
              "  stream 1: track id 0, binkaudio_rdft 22050 Hz 1 ch\n"
              "  stream 2: track id 1, binkaudio_rdft 44100 Hz 2 ch\n",
              r.out);
    // A directory lists its .bik files; --info needs no display.
    const ProcessResult all = movie({"--info", (dir_ / "game" / "Movies").string()}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", std::nullopt}});
    EXPECT_EQ(0, all.exitCode);
    EXPECT_NE(std::string::npos, all.out.find("intro.bik: matroska,webm, ffv1 64x48 @ 30.00000 fps, 1.000 s, 1 audio track(s)\n"));
    EXPECT_NE(std::string::npos, all.out.find("kit.bik: bink"));

    const ProcessResult missing = movie({"--info", moviePath("none.bik")});
    EXPECT_EQ(1, missing.exitCode);
    EXPECT_EQ("qz-movie: " + moviePath("none.bik") + ": No such file or directory\n", missing.err);
}

TEST_F(ToolTest, NoDisplayExits77) {
    const ProcessResult r = movie({moviePath("kit.bik"), "--no-subs"}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", std::nullopt}});
    EXPECT_EQ(77, r.exitCode);
    EXPECT_EQ(0u, r.err.find("qz-movie: no display: ")) << r.err;
}

TEST_F(ToolTest, ScreenshotOfTheNthFrame) {
    const std::filesystem::path shot = dir_ / "shot.ppm";
    const ProcessResult r = movie({moviePath("intro.bik"), "--frames", "3", "--screenshot", shot.string(), "--no-subs"},
                                  kOffscreen);
    ASSERT_EQ(0, r.exitCode) << r.err;
    // Frames late on a slow (sanitized) pass are dropped, so the shown frame
    // is read off the statistics line: its time is that of the last one.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out, m,
                                 std::regex("frames 3 \\(dropped ([0-9]+)\\), t ([0-9.]+) s, audio clock, skipped 0, "
                                            "drift ms: mean\\|\\.\\| [0-9.]+ max\\|\\.\\| [0-9.]+ "
                                            "first-second -?[0-9.]+ last-second -?[0-9.]+\n")))
        << r.out;
    const int shown = int(std::lround(std::stod(m[2].str()) * 30.0));
    EXPECT_EQ(shown, 2 + std::stoi(m[1].str()));
    std::ifstream in(shot, std::ios::binary);
    const std::string ppm{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string head = "P6\n64 48\n255\n";
    ASSERT_EQ(head.size() + 64 * 48 * 3, ppm.size());
    EXPECT_EQ(head, ppm.substr(0, head.size()));
    const std::vector<uint8_t> rgba = ffmpegRgba(moviePath("intro.bik"));
    const size_t frame = size_t(shown) * 64 * 48 * 4;
    size_t differ = 0;
    for (size_t p = 0; p < 64 * 48; ++p)
        for (size_t c = 0; c < 3; ++c)
            if (uint8_t(ppm[head.size() + p * 3 + c]) != rgba[frame + p * 4 + c]) ++differ;
    EXPECT_EQ(0u, differ);
}

TEST_F(ToolTest, TheSampleMoviePlaysEveryFrameInTimeWithItsSound) {
    // The sample install's menu movie: 60 frames at 30 fps with 2.6 s of
    // stereo sound at 22050 Hz, on the dummy and the disk audio drivers
    // (their devices take a whole buffer at a time) and on the wall clock.
    // Every frame is shown in time; the bounds leave room for a loaded
    // machine (a frame in five may drop), and a clock that runs ahead of
    // the sound drops four in five.
    const std::string medsea = (dir_ / "game" / testkit::sample::kMenuMovie).string();
    struct Case {
        const char* driver; ///< null: --no-audio
        const char* clock;
    };
    for (const Case c : {Case{"dummy", "audio clock"}, Case{"disk", "audio clock"}, Case{nullptr, "wall clock"}}) {
        std::vector<testkit::EnvChange> env = kOffscreen;
        env.push_back({"SDL_AUDIODRIVER", c.driver ? c.driver : "dummy"});
        env.push_back({"SDL_DISKAUDIOFILE", (dir_ / "disk.raw").string()});
        std::vector<std::string> args = {medsea, "--stats", "--no-subs"};
        if (!c.driver) args.push_back("--no-audio");
        const ProcessResult r = movie(args, env);
        ASSERT_EQ(0, r.exitCode) << r.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.out, m,
                                     std::regex("frames ([0-9]+) \\(dropped ([0-9]+)\\), t 1\\.967 s, ([a-z ]+), skipped 0, "
                                                "drift ms: mean\\|\\.\\| ([0-9.]+) max.*\n")))
            << r.out;
        const int shown = std::stoi(m[1].str()), dropped = std::stoi(m[2].str());
        EXPECT_EQ(60, shown + dropped) << r.out;
        EXPECT_LE(dropped, 12) << r.out;
        EXPECT_EQ(c.clock, m[3].str());
        EXPECT_LE(std::stod(m[4].str()), 1000.0 / 30.0) << r.out;
    }
    // The frame limit's screenshot is reached on a movie with sound.
    const std::filesystem::path shot = dir_ / "frame30.ppm";
    const ProcessResult r = movie({medsea, "--frames", "30", "--screenshot", shot.string(), "--no-subs"}, kOffscreen);
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(0u, r.out.find("frames 30 (dropped ")) << r.out;
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_EQ(std::uintmax_t(std::string("P6\n64 48\n255\n").size() + 64 * 48 * 3), std::filesystem::file_size(shot));
}

TEST_F(ToolTest, AScreenshotPastTheMoviesEndIsAFailure) {
    // The movie has 30 frames: the limit is never reached, so no frame is
    // written, and the run says so instead of ending as a success.
    const std::filesystem::path shot = dir_ / "late.ppm";
    const ProcessResult r = movie(
        {moviePath("intro.bik"), "--frames", "40", "--screenshot", shot.string(), "--no-subs", "--no-audio"}, kOffscreen);
    EXPECT_EQ(1, r.exitCode) << r.err;
    EXPECT_NE(r.err.find("qz-movie: screenshot: not written, the playback ended after "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" shown frame(s), before frame 40\n"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST_F(ToolTest, AScreenshotThatCannotBeWrittenIsAFailure) {
    for (const std::string& shot : {(dir_ / "no" / "such" / "dir" / "s.ppm").string(), std::string("/dev/full")}) {
        const ProcessResult r = movie({moviePath("kit.bik"), "--frames", "1", "--screenshot", shot, "--no-subs",
                                       "--no-audio"},
                                      kOffscreen);
        EXPECT_EQ(1, r.exitCode) << shot << "\n" << r.err;
        EXPECT_NE(r.err.find("qz-movie: screenshot: cannot write " + shot + "\n"), std::string::npos) << r.err;
    }
    // A full disk: the image that was there stays, and no part of the new one.
    const std::filesystem::path shot = dir_ / "kept.ppm";
    writeBytes(shot, {'o', 'l', 'd'});
    std::vector<testkit::EnvChange> env = kOffscreen;
    env.push_back({"QZ_GAME_DIR", std::nullopt});
    const ProcessResult full = runProcess(testkit::onAFullDisk({QZ_MOVIE_EXE, moviePath("kit.bik"), "--frames", "1",
                                                                "--screenshot", shot.string(), "--no-subs",
                                                                "--no-audio"}),
                                          env);
    EXPECT_EQ(1, full.exitCode) << full.err;
    EXPECT_NE(full.err.find("qz-movie: screenshot: cannot write " + shot.string() + "\n"), std::string::npos)
        << full.err;
    EXPECT_EQ(testkit::readFile(shot), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists(shot.string() + ".tmp"));
}

TEST_F(ToolTest, AMovieCutShortFailsThePlaybackWithTheToolsOwnLines) {
    std::ifstream in(moviePath("kit.bik"), std::ios::binary);
    const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::filesystem::path cut = dir_ / "cut.bik";
    // Inside the first frame (no picture at all), two thirds in, and the
    // last byte; with the sound and without.
    const std::size_t firstFrame = 44 + 12 * 2 + 4 * 13;
    for (const std::size_t size : {firstFrame + 10, whole.size() * 2 / 3, whole.size() - 1}) {
        writeBytes(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(size)));
        for (const char* sound : {"--no-audio", "--stats"}) {
            const ProcessResult r = movie({cut.string(), "--no-subs", sound}, kOffscreen);
            EXPECT_EQ(1, r.exitCode) << size << " " << sound << "\n" << r.err;
            EXPECT_NE(r.err.find("qz-movie: " + cut.string() + ": not decoded to its end: "), std::string::npos)
                << size << " " << sound << "\n" << r.err;
            std::istringstream lines(r.err);
            for (std::string line; std::getline(lines, line);)
                EXPECT_TRUE(line.starts_with("qz-movie: ")) << "a line the tool did not write: " << line;
        }
    }
}

TEST_F(ToolTest, AStandardOutputThatCannotBeWrittenFailsTheRun) {
    // A full disk under a listing: the lines are lost, so the run fails.
    const std::string game = (dir_ / "game").string();
    const ProcessResult full = runProcess(
        {"/bin/sh", "-c", std::string("exec \"$0\" dump > /dev/full"), QZ_TEXT_EXE}, {{"QZ_GAME_DIR", game}});
    EXPECT_EQ(1, full.exitCode) << full.err;
    EXPECT_EQ("qz-text: cannot write the standard output\n", full.err);
    const ProcessResult info =
        runProcess({"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" --info > /dev/full"), QZ_MOVIE_EXE,
                    moviePath("kit.bik")});
    EXPECT_EQ(1, info.exitCode) << info.err;
    EXPECT_EQ("qz-movie: cannot write the standard output\n", info.err);
}

TEST_F(ToolTest, SubtitlesFromTheGameDirectory) {
    // The movie's grandparent is the game: its .sch gives two English cues
    // and the game font draws them (the picture then differs from the frame).
    const ProcessResult r = movie({moviePath("intro.bik"), "--frames", "2", "--stats", "--no-audio"}, kOffscreen);
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("subtitles: 2 cue(s) for lang_english\n")) << r.err;
    const ProcessResult fr = movie({moviePath("intro.bik"), "--frames", "1", "--lang", "fr", "--no-audio"}, kOffscreen);
    EXPECT_NE(std::string::npos, fr.err.find("subtitles: 1 cue(s) for lang_french\n")) << fr.err;
    EXPECT_NE(std::string::npos, fr.out.find(", wall clock,"));
}

TEST_F(ToolTest, TextListings) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"movie", "intro"}, 0, "   0.500\tWelcome, runner.\n   2.000\tThe deep\\nawaits.\n", ""},
        {{"movie", "intro", "--lang", "fr"}, 0, "   0.500\tBienvenue.\n", ""},
        {{"movie", "outro"}, 1, "", "qz-text: no subtitle schema for movie outro\n"},
        {{"cine", testkit::sample::kCineName},
         0,
         "# unit sample_unit, 45 frames (1.50 s at 30 fps), 94 channels, 5 subtitle entries\n"
         "     0\t   0.000\t 0\tHello from the deep.\n"
         "    30\t   1.000\t 0\tKeep moving.\n",
         ""},
        {{"cine", "missing"}, 1, "", "qz-text: no pc-w\\cinstream\\missing.mul\n"},
        {{"cine"}, 2, "", "usage"},
        {{"movie", "intro", "--lang", "klingon"}, 1, "", "qz-text: unknown language klingon\n"},
        {{}, 2, "", "usage"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = text(c.args);
        EXPECT_EQ(c.exit, r.exitCode) << r.err;
        EXPECT_EQ(c.out, r.out);
        if (c.err == "usage") EXPECT_EQ(0u, r.err.find("usage: qz-text")) << r.err;
        else EXPECT_EQ(c.err, r.err);
    }
    const ProcessResult all = text({"cine", testkit::sample::kCineName, "--lang", "all"});
    EXPECT_EQ(0, all.exitCode);
    EXPECT_NE(std::string::npos, all.out.find("    40\t   1.333\t 1\tVite !\n")) << all.out;
}

TEST_F(ToolTest, TextStringTables) {
    // String 0 is the title (the patch archive's for English), 1 "New Game",
    // 2 has no string.
    const ProcessResult en = text({"get", "0"});
    EXPECT_EQ(0, en.exitCode) << en.err;
    EXPECT_EQ(std::string(testkit::sample::kPatchedTitle) + "\n", en.out);
    EXPECT_EQ("Cairnrunner: Deepmarch\n", text({"get", "0", "--lang", "de"}).out);
    const ProcessResult dump = text({"dump", "--lang", "fr"});
    EXPECT_EQ(0, dump.exitCode);
    EXPECT_EQ(0u, dump.out.find("0\tCairnrunner: Deepmarch\n1\tNew Game\n3\t")) << dump.out.substr(0, 80);
    const ProcessResult langs = text({"langs"});
    EXPECT_EQ(0, langs.exitCode);
    EXPECT_NE(std::string::npos, langs.out.find("lang_english    header ")) << langs.out;
    EXPECT_NE(std::string::npos, langs.out.find("[1] = New Game\n"));
    const ProcessResult bad = text({"get", "many"});
    EXPECT_EQ(1, bad.exitCode);
    EXPECT_EQ("qz-text: stoi\n", bad.err);
    EXPECT_EQ(2, text({"get"}).exitCode);
}

TEST_F(ToolTest, SigintAndSigtermEndAPlaybackAsClosingTheWindowDoes) {
    // Five minutes of movie, far longer than the wait for the program's end.
    const std::filesystem::path long_ = dir_ / "long.mkv";
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=2:duration=300", "-c:v", "ffv1", "-pix_fmt", "bgr0",
            long_.string()});
    for (const int signal : {SIGINT, SIGTERM}) {
        std::vector<testkit::EnvChange> env = kOffscreen;
        env.push_back({"QZ_GAME_DIR", std::nullopt});
        const ProcessResult r =
            testkit::signalWhenReady({QZ_MOVIE_EXE, long_.string(), "--no-subs", "--no-audio"}, env, "", signal, 30.0);
        EXPECT_EQ(r.signal, 0) << "signal " << signal << " did not end the playback\n" << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

} // namespace
} // namespace qz::tools::movie::test
