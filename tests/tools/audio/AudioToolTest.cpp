// The qz-audio program on the sample install: usage and exit codes, the
// listing lines word for word, WAV files against Python's wave and sox, the
// level figure against sox's stats, offline renders of sound definitions and
// music, playback on SDL's dummy driver, and the scan. A few cases run the
// built program; the rest call the tool's entry point in process.
#include "ToolInstall.h"

#include "../../audio/Reference.h"

#include "tools/audio/AudioTool.h"

#include "support/archive/Archive.h"
#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/archive/Drm.h"
#include "support/process/InstallProcess.h"
#include "support/sample/SampleAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <regex>
#include <sstream>

namespace qz::tools::audio::test {
namespace {

using testkit::ProcessResult;
namespace sample = testkit::sample;

constexpr const char* kUsage =
    "usage:\n"
    "  qz-audio list   <gameDir> <path> [--lang en|fr|de|it|es]\n"
    "  qz-audio decode <gameDir> <path> -o out.wav [--id N] [--lang L]\n"
    "  qz-audio play   <gameDir> <path> [--id N] [--lang L] [--seconds S]\n"
    "  qz-audio scan   <gameDir>   (decode every audio record and Wave section)\n"
    "  qz-audio render <gameDir> <x.drm> [--id DTP -o out.wav] [--seconds S] [--reverb v0,..,v12]\n"
    "                  (a SoundPlex DTP rendered offline; without --id: DTPs with Effect nodes;\n"
    "                   --reverb: the 13 SFX-reverb values qz-game logs)\n"
    "  qz-audio mus    <gameDir> <music name> [--dump] [-o out.wav --seconds S] [--set T:VAR=VALUE ...]\n"
    "                  (a music track's .mul stems mixed by its .mus script; --set sets music variable\n"
    "                   VAR (hex) to VALUE at T seconds; section changes print with their beat)\n"
    "<path> is a bigfile path: a .mul stream, an FSB4 bank (.sam) or a .drm (Wave sections;\n"
    "--id = section id). For FSB4 banks --id is the sample index.\n";

/// The level figure of printPcmInfo for interleaved samples.
std::string dbfs(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : samples) sum += double(s) * s;
    const double rms = samples.empty() ? 0 : std::sqrt(sum / double(samples.size())) / 32768;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rms > 0 ? 20 * std::log10(rms) : -999.0);
    return text;
}

std::vector<int16_t> interleave(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < left.size(); ++i) out.insert(out.end(), {left[i], right[i]});
    return out;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }

/// The stereo frames of a WAV file written by the tool (44-byte header).
size_t wavFrames(const std::filesystem::path& path) { return (testkit::readFile(path).size() - 44) / 4; }

struct ToolRun {
    int code = -1;
    std::string out, err;
};

class AudioTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        game_ = new testkit::TempDir;
        writeToolInstall(game_->path());
    }
    static void TearDownTestSuite() {
        delete game_;
        game_ = nullptr;
    }

    static std::string game() { return game_->path().string(); }
    std::string temp(const char* name) const { return (out_ / name).string(); }

    /// The tool in process.
    static ToolRun tool(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int code = runAudioTool(args, out, err);
        return {code, out.str(), err.str()};
    }
    /// The built program.
    static ProcessResult program(std::vector<std::string> args, const std::vector<testkit::EnvChange>& env = {}) {
        args.insert(args.begin(), QZ_AUDIO_EXE);
        return testkit::runProcess(args, env);
    }

    static testkit::TempDir* game_;
    testkit::TempDir out_;
};

testkit::TempDir* AudioTool::game_ = nullptr;

// Command line and exit codes -------------------------------------------------

TEST_F(AudioTool, UsageAndErrorsOfTheProgram) {
    const ProcessResult none = program({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err, kUsage);
    EXPECT_EQ(none.out, "");

    const ProcessResult noPath = program({"list", game()});
    EXPECT_EQ(noPath.exitCode, 2);
    EXPECT_EQ(noPath.err, kUsage);

    const ProcessResult idLast = program({"list", game(), sample::kSounds, "--id"});
    EXPECT_EQ(idLast.exitCode, 1);
    EXPECT_EQ(idLast.err, "error: missing value for --id\n");

    const ProcessResult other = program({"convert", game(), sample::kSounds});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_EQ(other.err, kUsage);

    const ProcessResult noArchive = program({"convert", out_.path().string(), "x"});
    EXPECT_EQ(noArchive.exitCode, 1);
    EXPECT_EQ(noArchive.err, "error: cannot open " + (out_.path() / "bigfile.000").string() + "\n");
}

TEST_F(AudioTool, OptionErrorsExitWithOne) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"list", game(), sample::kSounds, "--lang", "pt"}, "error: unknown language pt\n"},
        {{"list", game(), sample::kSounds, "--id", "abc"}, "error: stoul\n"},
        {{"list", game(), sample::kSounds, "--seconds", "x"}, "error: stod\n"},
        // Lengths past an hour, infinity included, are refused before a
        // command runs (an hour of 48 kHz stereo is about 0.7 GB of samples).
        {{"list", game(), sample::kSounds, "--seconds", "inf"},
         "error: --seconds: inf is out of range (at most 3600)\n"},
        {{"mus", game(), sample::kMusicName, "-o", temp("x.wav"), "--seconds", "1e9"},
         "error: --seconds: 1e9 is out of range (at most 3600)\n"},
        {{"render", game(), sample::kSfx, "--id", "7001", "-o", temp("x.wav"), "--seconds", "3600.5"},
         "error: --seconds: 3600.5 is out of range (at most 3600)\n"},
        // No number is no length (a length not above 0 asks for the default).
        {{"render", game(), sample::kSfx, "--id", "7001", "-o", temp("x.wav"), "--seconds", "nan"},
         "error: --seconds: nan is out of range (at most 3600)\n"},
        {{"mus", game(), sample::kMusicName, "-o", temp("x.wav"), "--seconds", "-inf"},
         "error: --seconds: -inf is out of range (at most 3600)\n"},
        {{"mus", game(), sample::kMusicName, "-o", temp("x.wav"), "--set", "nan:7B=1"},
         "error: --set: nan:7B=1 is out of range (T a number of seconds)\n"},
        // Reverb values that are no numbers, levels louder than the reverb
        // has, and a decay so long that its tail would never fall.
        {{"render", game(), sample::kSfx, "--id", "7001", "-o", temp("x.wav"), "--reverb",
          "nan,-1000,-100,0,1.49,0.83,-2602,0.007,200,0.011,100,100,5000"},
         "error: --reverb: nan is out of range (value 0: a number)\n"},
        {{"render", game(), sample::kSfx, "--id", "7001", "-o", temp("x.wav"), "--reverb",
          "1e30,1e30,1e30,1e30,1e30,1e30,1e30,1e30,1e30,1e30,1e30,1e30,1e30"},
         "error: --reverb: 1e30 is out of range (value 1, a level: at most 2000 mB)\n"},
        {{"render", game(), sample::kSfx, "--id", "7001", "-o", temp("x.wav"), "--reverb",
          "0,-1000,-100,0,1e30,0.83,-2602,0.007,200,0.011,100,100,5000"},
         "error: --reverb: 1e30 is out of range (value 4, the decay time: at most 20 s)\n"},
        {{"render", game(), sample::kSfx, "--reverb", "0,-1000,-100,0,1.49,0.83,-2602,0.007,200,0.011,100,100,inf"},
         "error: --reverb: inf is out of range (value 12: a number)\n"},
        {{"render", game(), sample::kSfx, "--reverb", "1,2,3"}, "error: --reverb needs 13 values\n"},
        {{"render", game(), sample::kSfx, "--reverb", "1,,3"}, "error: stof\n"},
        {{"list", game(), "--foo", sample::kSounds}, "error: not in bigfile: --foo\n"},
        {{"decode", game(), sample::kSounds, "-o", temp("x.wav")}, "error: nothing to decode (missing --id?)\n"},
        {{"render", game(), sample::kSfx, "--id", "6001", "-o", temp("x.wav")},
         "error: no SoundPlex DTP with that id\n"},
        {{"render", game(), sample::kSfx, "--id", "7007", "-o", temp("x.wav")},
         "error: no SoundPlex DTP with that id\n"},
        {{"list", game(), sample::kSoundBank, "--id", "2"}, "error: no such sample\n"},
        {{"list", game(), sample::kSounds, "--id", "77"}, "error: no Wave section with that id\n"},
        {{"list", game(), kSoundsCopy}, "error: mul: implausible header\n"},
        {{"decode", game(), kLevels, "--id", "3", "-o", "/nonexistent/dir/x.wav"},
         "error: cannot write /nonexistent/dir/x.wav\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.code, 1) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args.back();
    }
    EXPECT_FALSE(std::filesystem::exists(temp("x.wav")));

    for (const std::vector<std::string>& usage :
         {std::vector<std::string>{"decode", game(), sample::kSounds, "--id", "5001"},
          std::vector<std::string>{"render", game(), sample::kSfx, "--id", "7001"}}) {
        const ToolRun r = tool(usage);
        EXPECT_EQ(r.code, 2) << usage[0];
        EXPECT_EQ(r.err, kUsage) << usage[0];
    }
}

TEST_F(AudioTool, IdsTakeTheirBaseFromThePrefix) {
    const std::string info = "  22050 Hz, 1 ch, 11025 frames (0.500 s), loopStart 5512, RMS ";
    for (const char* id : {"5002", "0x138A", "011612"}) {
        const ToolRun r = tool({"list", game(), sample::kSounds, "--id", id});
        EXPECT_EQ(r.code, 0) << id;
        EXPECT_NE(r.out.find(info), std::string::npos) << id << "\n" << r.out;
    }
}

// Listing -----------------------------------------------------------------------

TEST_F(AudioTool, ListsABankAndItsFirstSample) {
    const ProcessResult r = program({"list", game(), sample::kSoundBank});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<int16_t> stereo = interleave(testkit::sineSamples(4410, 440, 44100, 12000),
                                                   testkit::sineSamples(4410, 660, 44100, 8000));
    EXPECT_EQ(r.out, "sample 0 'sample_stereo' mode 0x50 44100 Hz 2 ch 4410 samples 17640 bytes\n"
                     "sample 1 'sample_ima' mode 0x400000 22050 Hz 1 ch 2205 samples 1260 bytes\n"
                     "  44100 Hz, 2 ch, 4410 frames (0.100 s), loopStart -1, RMS " +
                         dbfs(stereo) + " dBFS\n");

    std::vector<int16_t> ima = testkit::imaDecode(
        testkit::ImaCoding::Fsb4, testkit::imaEncode(testkit::ImaCoding::Fsb4, testkit::sineSamples(2205, 220, 22050, 10000)));
    ima.resize(2205);
    const ToolRun second = tool({"list", game(), sample::kSoundBank, "--id", "1"});
    EXPECT_NE(second.out.find("  22050 Hz, 1 ch, 2205 frames (0.100 s), loopStart -1, RMS " + dbfs(ima) + " dBFS\n"),
              std::string::npos)
        << second.out;
}

TEST_F(AudioTool, ListsWaveSections) {
    const std::string waves =
        "wave 0x1389 'pcm' 44100 Hz 22050 samples (0.500 s) loop 0..0 unk 0 mode 0x10\n"
        "wave 0x138A 'sample_loop' 22050 Hz 11025 samples (0.500 s) loop 5512..11025 unk 0 mode 0x400000\n";
    const ToolRun all = tool({"list", game(), sample::kSounds});
    EXPECT_EQ(all.code, 0);
    EXPECT_EQ(all.out, waves); // no information line without an id

    const ToolRun upper = tool({"list", game(), "PC-W\\SAMPLE_SOUNDS.DRM", "--id", "5001"});
    EXPECT_EQ(upper.code, 0) << upper.err;
    EXPECT_EQ(upper.out, waves + "  44100 Hz, 1 ch, 22050 frames (0.500 s), loopStart -1, RMS " +
                             dbfs(testkit::sineSamples(22050, 880, 44100, 16000)) + " dBFS\n");
}

TEST_F(AudioTool, ListsStreams) {
    std::vector<int16_t> line = testkit::imaDecode(
        testkit::ImaCoding::Mul, testkit::imaEncode(testkit::ImaCoding::Mul, testkit::sineSamples(22050, 330, 22050, 9000)));
    line.resize(22050);
    const ToolRun r = tool({"list", game(), sample::kStream});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "mul: 22050 Hz, 1 ch, 22050 samples, loopStart -1, mediaLength 22050 frames, cinematic 0, "
                     "subtitles 0, cine packets 1\n"
                     "  volL/volR: 1/1\n"
                     "subtitle @ frame 0 (0.00 s):\n"
                     "  [0] Hello\n"
                     "  [1] Bonjour\n"
                     "  22050 Hz, 1 ch, 22050 frames (1.000 s), loopStart -1, RMS " +
                         dbfs(line) + " dBFS\n");

    const ToolRun two = tool({"list", game(), kTwoChannels});
    EXPECT_EQ(two.code, 0) << two.err;
    EXPECT_NE(two.out.find("\n  volL/volR: 1/0 0/1\n"), std::string::npos) << two.out;
}

TEST_F(AudioTool, LevelFigures) {
    const ToolRun silent = tool({"list", game(), kLevels, "--id", "1"});
    EXPECT_NE(silent.out.find("  48000 Hz, 1 ch, 7200 frames (0.150 s), loopStart -1, RMS -999.0 dBFS\n"),
              std::string::npos)
        << silent.out;
    const ToolRun square = tool({"list", game(), kLevels, "--id", "2"});
    EXPECT_NE(square.out.find("RMS -0.0 dBFS\n"), std::string::npos) << square.out;
}

// Decoding -----------------------------------------------------------------------

TEST_F(AudioTool, DecodesToWavFiles) {
    const std::string wav = temp("mono.wav");
    const ProcessResult r = program({"decode", game(), kLevels, "--id", "3", "-o", wav});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<int16_t> samples = monoWaveSamples();
    EXPECT_EQ(r.out, "  22050 Hz, 1 ch, 22050 frames (1.000 s), loopStart -1, RMS " + dbfs(samples) +
                         " dBFS\nwrote " + wav + "\n");

    const std::vector<uint8_t> b = testkit::readFile(wav);
    ASSERT_EQ(b.size(), 44u + 44100u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(b, 4), 36u + 44100u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1);
    EXPECT_EQ(le16(b, 22), 1);
    EXPECT_EQ(le32(b, 24), 22050u);
    EXPECT_EQ(le32(b, 28), 44100u);
    EXPECT_EQ(le16(b, 32), 2);
    EXPECT_EQ(le16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 44100u);

    const qz::audio::test::WavData w = qz::audio::test::readWavPython(wav);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_EQ(w.channels, 1u);
    EXPECT_EQ(w.sampleWidth, 2u);
    EXPECT_EQ(w.samples, samples); // bit-exact with the written samples

    const ProcessResult info = testkit::runProcess({"sox", "--i", wav});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(std::regex_search(info.out, std::regex("Channels +: 1\n"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex("Sample Rate +: 22050\n"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex("Precision +: 16-bit\n"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex("= 22050 samples"))) << info.out;

    // The level figure against sox's own.
    const ProcessResult stats = testkit::runProcess({"sox", wav, "-n", "stats"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(stats.err, m, std::regex("RMS lev dB +(-?[0-9.]+)"))) << stats.err;
    EXPECT_NEAR(std::stod(m[1]), std::stod(dbfs(samples)), 0.05);
}

TEST_F(AudioTool, DecodesStereoBankSamplesBitExact) {
    const std::string wav = temp("stereo.wav");
    const ToolRun r = tool({"decode", game(), sample::kSoundBank, "-o", wav});
    EXPECT_EQ(r.code, 0) << r.err;
    const qz::audio::test::WavData w = qz::audio::test::readWavPython(wav);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.channels, 2u);
    EXPECT_EQ(w.samples, interleave(testkit::sineSamples(4410, 440, 44100, 12000),
                                    testkit::sineSamples(4410, 660, 44100, 8000)));
}

// Playback --------------------------------------------------------------------

double playedSeconds(const std::string& out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("played ([0-9.]+) s through SDL driver 'dummy' at 48000 Hz\n")))
        return -1;
    return std::stod(m[1]);
}

TEST_F(AudioTool, PlaysOnTheDummyDriver) {
    const ProcessResult cut = program({"play", game(), sample::kMusicMul, "--seconds", "0.5"},
                                      {{"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_EQ(cut.out.rfind("  22050 Hz, 4 ch, 44100 frames (2.000 s)", 0), 0u) << cut.out;
    const double seconds = playedSeconds(cut.out);
    EXPECT_GE(seconds, 0.5) << cut.out;
    EXPECT_LT(seconds, 1.9) << cut.out;

    const ProcessResult whole = program({"play", game(), sample::kSoundBank, "--seconds", "5"},
                                        {{"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    const double short_ = playedSeconds(whole.out);
    EXPECT_GE(short_, 0.0) << whole.out;
    EXPECT_LT(short_, 2.0) << whole.out; // ends with its 0.1 s voice
}

TEST_F(AudioTool, PlayWithoutADeviceFails) {
    const ProcessResult r = program({"play", game(), sample::kSoundBank}, {{"SDL_AUDIODRIVER", std::nullopt}});
    EXPECT_EQ(r.exitCode, 1);
    // The platform's own libraries may print before the error line.
    const size_t at = r.err.find("error: SDL audio: ");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n', at), r.err.size() - 1) << r.err;
    const ToolRun none = tool({"play", game(), sample::kSounds});
    EXPECT_EQ(none.err, "error: nothing to play (missing --id?)\n");
}

TEST(AudioPlay, SigintAndSigtermEndAPlaybackAsItsEndDoes) {
    // Five minutes of sound, far longer than the wait for the program's end:
    // either signal stops the playback, and the program closes it as at the
    // sound's end, with its played line and exit 0.
    const testkit::TempDir game;
    testkit::DrmFile file;
    file.sections.push_back(testkit::waveDrmSection(1, testkit::pcmWave(2000, std::vector<int16_t>(2000 * 300, 0))));
    testkit::writeArchive(game / "bigfile.000", {{"pc-w\\long.drm", testkit::writeDrm(file)}});
    for (const int signal : {SIGINT, SIGTERM}) {
        const ProcessResult r = testkit::signalWhenReady(
            {QZ_AUDIO_EXE, "play", game.path().string(), "pc-w\\long.drm", "--id", "1"}, {{"SDL_AUDIODRIVER", "dummy"}},
            "", signal, 30.0);
        EXPECT_EQ(r.signal, 0) << "signal " << signal << " did not end the playback\n" << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// Sound definitions ---------------------------------------------------------------

TEST_F(AudioTool, ListsDefinitionsWithEffects) {
    const ProcessResult r = program({"render", game(), sample::kSfx});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "DTP 7002: Effect DSP type 8 params 2000 0.7 0\n"
                     "DTP 7006: Effect DSP type 5 params 1000 1 2\n");
    const ToolRun none = tool({"render", game(), sample::kSounds});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out, "");
}

TEST_F(AudioTool, RendersDefinitionsOffline) {
    const std::string shortWav = temp("short.wav");
    const ProcessResult one = program({"render", game(), sample::kSfx, "--id", "7001", "--seconds", "0.001", "-o",
                                       shortWav});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(wavFrames(shortWav), 480u);
    EXPECT_NE(one.out.find("  48000 Hz, 2 ch, 480 frames (0.010 s), loopStart -1, RMS "), std::string::npos);
    EXPECT_NE(one.out.find("DTP 7001 started, reverb off; wrote " + shortWav + "\n"), std::string::npos) << one.out;

    const std::string silentWav = temp("silent.wav");
    const ToolRun silent = tool({"render", game(), sample::kSfx, "--id", "7005", "-o", silentWav});
    EXPECT_EQ(silent.code, 0) << silent.err;
    EXPECT_EQ(silent.out, "  48000 Hz, 2 ch, 240000 frames (5.000 s), loopStart -1, RMS -999.0 dBFS\n"
                          "DTP 7005 silent, reverb off; wrote " + silentWav + "\n");
    const qz::audio::test::WavData w = qz::audio::test::readWavPython(silentWav);
    EXPECT_EQ(w.rate, 48000u);
    EXPECT_EQ(w.channels, 2u);
    EXPECT_EQ(w.samples.size(), 2u * 240000u);
}

// A render stopped by a file-size limit (SIGXFSZ ignored, so the write
// fails) reports the error and leaves the WAV file that was there.
TEST_F(AudioTool, AFailedWriteLeavesTheOldWav) {
    const std::string wav = temp("old.wav");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    testkit::writeFile(wav, old);
    const ProcessResult r = testkit::runProcess({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\"",
                                                 QZ_AUDIO_EXE, "render", game(), sample::kSfx, "--id", "7001",
                                                 "--seconds", "1", "-o", wav});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "error: cannot write " + wav + "\n");
    EXPECT_EQ(testkit::readFile(wav), old);
    EXPECT_FALSE(std::filesystem::exists(wav + ".tmp"));
}

TEST_F(AudioTool, RendersAreReproducible) {
    const std::string a = temp("a.wav"), b = temp("b.wav");
    const ToolRun first = tool({"render", game(), sample::kSfx, "--id", "7001", "--seconds", "1", "-o", a});
    const ToolRun second = tool({"render", game(), sample::kSfx, "--id", "7001", "--seconds", "1", "-o", b});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(second.code, 0) << second.err;
    const std::vector<uint8_t> bytes = testkit::readFile(a);
    EXPECT_EQ(bytes, testkit::readFile(b));
    EXPECT_TRUE(std::any_of(bytes.begin() + 44, bytes.end(), [](uint8_t v) { return v != 0; }));

    // The off preset given as --reverb (with a fourteenth value, ignored)
    // reports the reverb on and changes nothing.
    const std::string c = temp("c.wav");
    const ToolRun off = tool({"render", game(), sample::kSfx, "--id", "7001", "--seconds", "1", "-o", c, "--reverb",
                          "-10000,-10000,0,10,1,0.5,-10000,0.02,0,0.04,100,100,5000,7"});
    EXPECT_EQ(off.code, 0) << off.err;
    EXPECT_NE(off.out.find("DTP 7001 started, reverb on; wrote "), std::string::npos) << off.out;
    EXPECT_EQ(testkit::readFile(c), bytes);

    // A room reverb changes the mix.
    const std::string d = temp("d.wav");
    const ToolRun room = tool({"render", game(), sample::kSfx, "--id", "7001", "--seconds", "1", "-o", d, "--reverb",
                           "0,-1000,-100,0,1.49,0.83,-2602,0.007,200,0.011,100,100,5000"});
    EXPECT_EQ(room.code, 0) << room.err;
    EXPECT_NE(testkit::readFile(d), bytes);
}

TEST_F(AudioTool, RenderedStartsComeOnTheirBlock) {
    // The Assignment starts its wave 0.5 s late: in the first block whose
    // update brings the clock, grown 10 ms at a time, to 0.5 s or beyond.
    double clock = 0;
    size_t block = 0;
    while ((clock += 480.0 / 48000) < 0.5) ++block;
    const std::string wav = temp("late.wav");
    const ToolRun r = tool({"render", game(), kLevels, "--id", "30", "--seconds", "0.6", "-o", wav});
    EXPECT_EQ(r.code, 0) << r.err;
    const qz::audio::test::WavData w = qz::audio::test::readWavPython(wav);
    const auto first = std::find_if(w.samples.begin(), w.samples.end(), [](int16_t v) { return v != 0; });
    ASSERT_NE(first, w.samples.end());
    EXPECT_EQ(size_t(first - w.samples.begin()) / 2, 480 * block);
}

TEST_F(AudioTool, RendersSwitchesReferencesAndStreams) {
    // Switch key 0 -> the Sequence of the voice line, a silence and a loop.
    const std::string wav = temp("line.wav");
    const ToolRun r = tool({"render", game(), sample::kSfx, "--id", "7003", "--seconds", "1.5", "-o", wav});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("DTP 7003 started"), std::string::npos);
    const qz::audio::test::WavData w = qz::audio::test::readWavPython(wav);
    const auto loud = [&](double from, double to) {
        int peak = 0;
        for (size_t i = size_t(from * 48000) * 2; i < size_t(to * 48000) * 2; ++i)
            peak = std::max(peak, std::abs(int(w.samples[i])));
        return peak;
    };
    EXPECT_GT(loud(0.1, 0.9), 2000);   // the line, 1 s from the start
    EXPECT_EQ(loud(1.03, 1.23), 0);    // the silence after it
    EXPECT_GT(loud(1.27, 1.5), 1000);  // the looping wave after the silence
}

// Music ----------------------------------------------------------------------------

TEST_F(AudioTool, MusicSummaryAndDump) {
    const std::string summary =
        "sample_theme: 2 stems, 120 BPM stream clock, sequence tempo 500000 us, 480 PPQN, 2 labels\n";
    const ProcessResult plain = program({"mus", game(), sample::kMusicName});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, summary);

    const std::string dump = "L0:\n"
                             "       0  FF 60 00 7F\n"
                             "       0  FF 60 01 7F\n"
                             "     960  FF 62 01 02 7F\n"
                             "    1440  FF 39 7B 01 01\n"
                             "    1920  FF 32 00\n"
                             "L1:\n"
                             "    1920  FF 60 00 40\n"
                             "    2880  FF 44\n";
    const ToolRun dumped = tool({"mus", game(), sample::kMusicName, "--dump"});
    EXPECT_EQ(dumped.code, 0);
    EXPECT_EQ(dumped.out, summary + dump);
    const ToolRun viaSet = tool({"mus", game(), sample::kMusicName, "--set", "dump", "--set", "5=1:2"});
    EXPECT_EQ(viaSet.code, 1);
    EXPECT_EQ(viaSet.out, summary + dump); // the dump before the broken setting
    EXPECT_EQ(viaSet.err, "error: --set wants T:VAR=VALUE\n");

    for (const char* bad : {"", "1:2", "x:1=2"}) {
        const ToolRun r = tool({"mus", game(), sample::kMusicName, "--set", bad});
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_EQ(r.err, std::string(bad) == "x:1=2" ? "error: stod\n" : "error: --set wants T:VAR=VALUE\n") << bad;
    }
    EXPECT_EQ(tool({"mus", game(), "nope"}).err, "error: not in bigfile: pc-w\\music\\nope\\nope.mus\n");
    const ToolRun empty = tool({"mus", game(), kNoSequences});
    EXPECT_EQ(empty.err.rfind("error: vector::_M_range_check", 0), 0u) << empty.err;
}

TEST_F(AudioTool, MusicSettingsAndSections) {
    const std::string wav = temp("music.wav");
    const ProcessResult r = program({"mus", game(), sample::kMusicName, "-o", wav, "--seconds", "12.52", "--set",
                                     "12.5:1F=3", "--set", "12.503:20=1", "--set", "5:100=1", "--set", "1:7B=1",
                                     "--set", "40:1=1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string beat = R"(  beat +[0-9]+\.[0-9]{2}  )";
    const std::vector<std::string> expected = {
        "sample_theme: 2 stems, 120 BPM stream clock, sequence tempo 500000 us, 480 PPQN, 2 labels",
        "   1.000 s" + beat + R"(var 0x7B 0 -> 1)",
        "   1.500 s" + beat + R"(section L1, stem gains 1\.000 0\.(49|50)[0-9])",
        "   5.000 s" + beat + R"(var 0x00 0 -> 1)",
        "  12.500 s" + beat + R"(var 0x1F 0 -> 3)",
        "  12.510 s" + beat + R"(var 0x20 0 -> 1)",
        R"(  48000 Hz, 2 ch, 600960 frames \(12\.520 s\), loopStart -1, RMS -[0-9]+\.[0-9] dBFS)",
        "wrote " + std::regex_replace(wav, std::regex(R"([.\\])"), R"(\$&)"),
    };
    ASSERT_EQ(lines.size(), expected.size()) << r.out;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i] << "\n  vs " << expected[i];
    EXPECT_EQ(wavFrames(wav), 600960u);
}

TEST_F(AudioTool, MusicRendersAreReproducibleAndThirtySecondsByDefault) {
    const std::string a = temp("a.wav"), b = temp("b.wav");
    const ToolRun first = tool({"mus", game(), sample::kMusicName, "-o", a, "--set", "3:7B=1"});
    const ToolRun second = tool({"mus", game(), sample::kMusicName, "-o", b, "--set", "3:7B=1"});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(wavFrames(a), 1440000u);
    EXPECT_EQ(testkit::readFile(a), testkit::readFile(b));
    EXPECT_EQ(first.out.substr(0, first.out.find("wrote ")), second.out.substr(0, second.out.find("wrote ")));

    // A length not above 0 asks for the default too.
    const std::string c = temp("c.wav");
    const ToolRun negative = tool({"mus", game(), sample::kMusicName, "-o", c, "--set", "3:7B=1", "--seconds", "-1"});
    EXPECT_EQ(negative.code, 0) << negative.err;
    EXPECT_EQ(testkit::readFile(c), testkit::readFile(a));
}

// Scan -------------------------------------------------------------------------------

TEST_F(AudioTool, ScansTheSampleInstall) {
    const ProcessResult r = program({"scan", game()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
    // Eight streams: the bedroom's hint and answer (0.5 s each), the sinking cinematic and the title
    // theme (2 s each) with the four before them.
    for (const char* line : {"FSB4  ok 1 fail 0  0.2 s decoded\n", "MUL   ok 8 fail 0  8.1 s decoded\n",
                             "Mus!  ok 2 fail 0  0.0 s decoded\n", "Wave  ok 11 fail 0  4.0 s decoded\n",
                             "       1  Plex Effect DSP type 8\n", "       4  Wave loop points valid\n",
                             "       1  Plex Oscillator wave 1 220.0 Hz 0.30 s\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

} // namespace
} // namespace qz::tools::audio::test
