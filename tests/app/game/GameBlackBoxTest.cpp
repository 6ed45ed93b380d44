// The built qz-game on the synthetic sample install, in child processes:
// its exit codes and messages, and a short run on Mesa's OpenGL driver
// through SDL's offscreen video driver whose screenshot Pillow
// (python3-pil) reads back as an independent PPM reader; the game program
// started in process without a window against the same run in a child.
#include "app/digest/StateDigest.h"
#include "app/game/GameProgram.h"
#include "game/world/unit/LoadUnit.h"
#include "settings/CommandLine.h"
#include "settings/SettingsFile.h"
#include "settings/WeaponName.h"
#include "support/archive/Archive.h"
#include "support/process/InstallProcess.h"
#include "support/process/ScopedEnv.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleOverride.h"
#include "support/sample/SampleUnit.h"
#include "support/sample/SampleWeather.h"
#include "support/settings/SettingsFiles.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>


extern "C" const char* __lsan_default_suppressions(); // MesaLeakCheckOptions.cpp

namespace qz::app {
namespace {

using testkit::EnvChange;
using testkit::ProcessResult;

const std::filesystem::path& sampleInstall() {
    static testkit::TempDir dir;
    static const bool written = [] {
        testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
        return true;
    }();
    (void)written;
    return dir.path();
}

/// Every child: its own cache and saves directories, the leak checker told
/// about the drivers' own allocations, no audio device needed.
std::vector<EnvChange> commonEnv(const testkit::TempDir& scratch) {
    return {{"XDG_CACHE_HOME", (scratch / "cache").string()},
            {"XDG_DATA_HOME", (scratch / "data").string()},
            {"SDL_AUDIODRIVER", "dummy"},
            testkit::childLeakCheckEnv(scratch.path(), __lsan_default_suppressions())};
}

std::vector<EnvChange> glEnv(const testkit::TempDir& scratch) {
    std::vector<EnvChange> env = commonEnv(scratch);
    const std::vector<EnvChange> gl = testkit::offscreenGlEnv();
    env.insert(env.end(), gl.begin(), gl.end());
    return env;
}

std::vector<EnvChange> noDisplay(const testkit::TempDir& scratch) {
    std::vector<EnvChange> env = commonEnv(scratch);
    env.insert(env.end(), {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", std::nullopt}});
    return env;
}

ProcessResult game(std::vector<std::string> args, const std::vector<EnvChange>& env) {
    args.insert(args.begin(), QZ_GAME_EXE);
    return testkit::runProcess(args, env);
}

/// The arguments of a short sample run on the sample unit.
std::vector<std::string> sampleRun(std::initializer_list<std::string> more) {
    std::vector<std::string> args = {"--game-dir", sampleInstall().string(), "--level", testkit::sample::kUnit,
                                     "--renderer", "opengl", "--render-hz", "60", "--width", "320", "--height",
                                     "240", "--no-movies", "--no-vsync"};
    args.insert(args.end(), more);
    return args;
}

bool hasLine(const std::string& err, const std::string& line) { return err.find(line) != std::string::npos; }

TEST(GameExit, StatusCodesAndMessages) {
    testkit::TempDir scratch;
    std::filesystem::create_directories(scratch / "empty");
    testkit::SampleInstall withoutText = testkit::makeSampleInstall();
    for (auto* records : {&withoutText.bigfile, &withoutText.patch})
        std::erase_if(*records, [](const testkit::ArchiveRecord& r) { return r.name == testkit::sample::kLocals; });
    testkit::writeInstall(scratch / "no-text", withoutText);
    std::vector<EnvChange> noVulkan = glEnv(scratch);
    noVulkan.push_back({"VK_ICD_FILENAMES", (scratch / "no-such-icd.json").string()});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<EnvChange> env;
        int status;
        std::string err; ///< standard error starts with it, or holds it as a line
    };
    const std::string usage(kUsage);
    const Case cases[] = {
        {"help", {"--help"}, noDisplay(scratch), 2, usage},
        {"no locals", {"--game-dir", (scratch / "no-text").string(), "--level", testkit::sample::kUnit}, noDisplay(scratch), 1,
         "qz-game: pc-w\\local\\locals.bin not in bigfile\n"},
        {"recording into a missing directory",
         {"--game-dir", (scratch / "empty").string(), "--record-input", (scratch / "no" / "rec.txt").string()},
         noDisplay(scratch), 1, "qz-game: cannot write " + (scratch / "no" / "rec.txt").string() + "\n"},
        {"no cinematic stream", {"--game-dir", sampleInstall().string(), "--cine", "missing"}, noDisplay(scratch), 1,
         "qz-game: pc-w\\cinstream\\missing.mul not in bigfile\n"},
        {"no display", sampleRun({"--frames", "1"}), noDisplay(scratch), 77, "qz-game: SDL_Init failed ("},
        {"no vulkan driver", {"--game-dir", sampleInstall().string(), "--level", testkit::sample::kUnit,
                              "--renderer", "vulkan", "--frames", "1", "--no-audio"},
         noVulkan, 77, "qz-game: vulkan renderer unavailable: "},
    };
    for (const Case& c : cases) {
        const ProcessResult r = game(c.args, c.env);
        EXPECT_EQ(r.exitCode, c.status) << c.name << "\n" << r.err;
        EXPECT_TRUE(r.err.starts_with(c.err) || hasLine(r.err, c.err)) << c.name << "\n" << r.err;
        if (c.status == 77) {
            EXPECT_TRUE(r.err.ends_with(" skipping\n")) << c.name << "\n" << r.err;
        }
    }
}

constexpr const char* kPillowScript = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.format, im.size[0], im.size[1], len(im.convert('RGB').getcolors(1 << 24)))
)";

TEST(GameRun, SampleUnitRunsDrawsAndReports) {
    testkit::TempDir scratch;
    const std::filesystem::path shot = scratch / "frame.ppm";
    const std::filesystem::path wav = scratch / "music.wav";
    const ProcessResult r =
        game(sampleRun({"--frames", "40", "--screenshot", shot.string(), "--music-wav", wav.string()}), glEnv(scratch));
    if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: audio to WAV\n")) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: sample_unit | chapter 0 | spawn 'player' intro at ")) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: final tick 40 unit sample_unit chapter 0 ")) << r.err;
    EXPECT_TRUE(hasLine(r.err, " sim ")) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: frame time mean ")) << "frames 32 to 40 are measured\n" << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: wrote " + shot.string() + " (320x240)\n")) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: wrote " + wav.string() + " (0.67 s)\n")) << r.err;
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 40u * 3200u);

    // The gear models (the grapple hook, the grenade) and the flashlight's
    // light file are in the sample install: they say nothing; the optional
    // data it leaves out (rumble and camera-shake data, a profile) is no
    // failure and prints nothing; nothing is held or inserted.
    EXPECT_TRUE(hasLine(r.err, "qz-game: portables held 0 inserted none\n")) << r.err;
    for (const char* gear : {"pr_grapplinghook.drm", "pr_grenade.drm"})
        EXPECT_EQ(r.err.find(gear), std::string::npos) << gear << "\n" << r.err;
    EXPECT_EQ(r.err.find("the flashlight is dark"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("rumble / camera shake data"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("profile"), std::string::npos) << r.err;

    const ProcessResult p = testkit::runProcess({QZ_PYTHON3, "-c", kPillowScript, shot.string()});
    ASSERT_EQ(p.exitCode, 0) << p.err;
    std::istringstream in(p.out);
    std::string format;
    int width = 0, height = 0;
    long colours = 0;
    in >> format >> width >> height >> colours;
    EXPECT_EQ(format, "PPM");
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_GT(colours, 1) << "a flat picture";
}

/// The 16-bit samples of a "--music-wav" capture after its 44-byte header.
std::vector<int16_t> waveSamples(const std::filesystem::path& path) {
    const std::string bytes = testkit::readTextFile(path);
    std::vector<int16_t> out;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
    return out;
}

// The settings file's volumes take effect at start-up, not only once a menu
// is used: the front end's title music, captured, is silent at music and
// effects volume 0 and plays at 10.
TEST(GameRun, TheSettingsFilesVolumesTakeEffectAtStartUp) {
    testkit::TempDir scratch;
    std::vector<std::vector<int16_t>> captures;
    for (const int volume : {0, 10}) {
        const std::filesystem::path config = scratch / ("config" + std::to_string(volume) + ".json");
        const std::filesystem::path wav = scratch / ("front" + std::to_string(volume) + ".wav");
        testkit::writeTextFile(config, R"({"game": {"music_volume": )" + std::to_string(volume) +
                                           R"(, "sfx_volume": )" + std::to_string(volume) + "}}");
        const ProcessResult r = game({"--game-dir", sampleInstall().string(), "--renderer", "opengl", "--render-hz",
                                      "60", "--frames", "60", "--width", "320", "--height", "240", "--no-movies",
                                      "--no-vsync", "--config", config.string(), "--music-wav", wav.string()},
                                     glEnv(scratch));
        if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
        ASSERT_EQ(r.exitCode, 0) << r.err;
        captures.push_back(waveSamples(wav));
    }
    const auto loud = [](const std::vector<int16_t>& samples) {
        return std::any_of(samples.begin(), samples.end(), [](int16_t v) { return v != 0; });
    };
    EXPECT_FALSE(loud(captures[0])) << "volume 0 from the settings file";
    EXPECT_TRUE(loud(captures[1])) << "the title music plays in the capture";
}

// With sound on, the objects placed in the first unit start their slot
// sounds (the sample torch's) in the first frames, as those of units
// streamed in later do.
TEST(GameRun, TheFirstUnitsPlacedObjectsStartTheirSlotSounds) {
    testkit::TempDir scratch;
    const ProcessResult r = game(sampleRun({"--frames", "60"}), glEnv(scratch));
    if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: audio on\n")) << r.err;
    EXPECT_TRUE(hasLine(r.err, " slot sound ")) << r.err;
}

/// The number of pixels in which two pictures differ, as Pillow reads them,
/// right of the first `leftShare` of their width.
long differingPixels(const std::filesystem::path& a, const std::filesystem::path& b, double leftShare = 0.0) {
    constexpr const char* kScript = R"(
import sys
from PIL import Image, ImageChops
a = Image.open(sys.argv[1]).convert('RGB')
b = Image.open(sys.argv[2]).convert('RGB')
box = (int(a.width * float(sys.argv[3])), 0, a.width, a.height)
print(sum(1 for p in ImageChops.difference(a.crop(box), b.crop(box)).getdata() if p != (0, 0, 0)))
)";
    const ProcessResult p =
        testkit::runProcess({QZ_PYTHON3, "-c", kScript, a.string(), b.string(), std::to_string(leftShare)});
    EXPECT_EQ(p.exitCode, 0) << p.err;
    return std::stol(p.out);
}

/// A 320 x 240 OpenGL screenshot of a 20-frame run of qz-game with `args`
/// (the game directory and the unit among them); empty without a driver.
std::optional<std::filesystem::path> gameShot(const testkit::TempDir& scratch, const std::string& name,
                                              std::vector<std::string> args) {
    const std::filesystem::path path = scratch / (name + ".ppm");
    args.insert(args.end(), {"--renderer", "opengl", "--render-hz", "60", "--frames", "20", "--width", "320",
                             "--height", "240", "--no-movies", "--no-vsync", "--no-audio", "--no-overlay",
                             "--screenshot", path.string()});
    const ProcessResult r = game(args, glEnv(scratch));
    if (r.exitCode == 77) return std::nullopt;
    EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.err;
    return path;
}

// "--show-triggers" draws the trigger volumes of the sample weather unit
// (its two boxes in the pool's shallow end).
TEST(GameRun, ShowTriggersDrawsTheUnitsTriggerVolumes) {
    testkit::TempDir scratch;
    const std::vector<std::string> weather = {"--game-dir", sampleInstall().string(), "--level",
                                              testkit::sample::kWeatherUnit};
    std::vector<std::string> triggers = weather;
    triggers.push_back("--show-triggers");
    const std::optional<std::filesystem::path> plain = gameShot(scratch, "plain", weather);
    if (!plain) GTEST_SKIP() << "no OpenGL 4.6 driver";
    const std::optional<std::filesystem::path> outlined = gameShot(scratch, "outlined", triggers);
    ASSERT_TRUE(outlined);
    EXPECT_GT(differingPixels(*plain, *outlined), 100) << "no trigger outline drawn";
}

// The flashlight's glow lights the sample unit's floor around the player
// (effects off, so that no flare sprite is what changes; the HUD shows the
// flashlight's selector at the left, so only the rest of the picture
// counts).
TEST(GameRun, TheFlashlightLightsTheFloorAroundThePlayer) {
    testkit::TempDir scratch;
    const std::filesystem::path script = scratch / "light.script";
    testkit::writeTextFile(script, "0.1 light 1\n");
    const std::vector<std::string> unit = {"--game-dir", sampleInstall().string(), "--level", testkit::sample::kUnit,
                                           "--fx", "off"};
    std::vector<std::string> lit = unit;
    lit.insert(lit.end(), {"--input-script", script.string()});
    const std::optional<std::filesystem::path> dark = gameShot(scratch, "dark", unit);
    if (!dark) GTEST_SKIP() << "no OpenGL 4.6 driver";
    const std::optional<std::filesystem::path> light = gameShot(scratch, "light", lit);
    ASSERT_TRUE(light);
    EXPECT_GT(differingPixels(*dark, *light, 0.3), 320 * 240 / 100) << "the flashlight lights nothing";
}

TEST(GameRun, APauseMenuOpenedFromAReplayLogsTheWorldsTick) {
    // The replayed events are handled with the context the tick makes for
    // them; the tick counter it logs must be the World's own, alive for as
    // long as the context is (a stack frame that is gone shows as a
    // use-after-return with the address sanitizer's check switched on).
    testkit::TempDir scratch;
    const std::filesystem::path rec = scratch / "pause.rec";
    testkit::writeTextFile(rec, "# qz-game input recording\n20 key 41 1\n21 key 41 0\n");
    std::vector<EnvChange> env = glEnv(scratch);
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_stack_use_after_return=1");
    const ProcessResult r = game(sampleRun({"--frames", "30", "--no-audio", "--replay-input", rec.string()}), env);
    if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: tick 20 pause menu\n")) << r.err;
}

TEST(GameRun, ASettingChangedFromThePauseMenuLogsTheWorldsTick) {
    // The pause menu, Options, the display page, Left on its first row and
    // back: the applied settings' log line shows the World's tick counter,
    // which the settings context must still hold when the line is written.
    testkit::TempDir scratch;
    const std::filesystem::path script = scratch / "options.script";
    const char* steps[] = {"pause 1",    "pause 0",    "right -1",   "right 0",    "forward -1", "forward 0",
                           "jump 1",     "jump 0",     "forward -1", "forward 0",  "forward -1", "forward 0",
                           "forward -1", "forward 0",  "forward -1", "forward 0",  "jump 1",     "jump 0",
                           "right -1",   "right 0",    "pause 1",    "pause 0",    "pause 1",    "pause 0"};
    std::string text;
    for (size_t i = 0; i < std::size(steps); ++i) {
        char at[16];
        std::snprintf(at, sizeof at, "%.2f ", 0.5 + 0.05 * double(i));
        text += at + std::string(steps[i]) + "\n";
    }
    testkit::writeTextFile(script, text);
    std::vector<EnvChange> env = glEnv(scratch);
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_stack_use_after_return=1");
    const ProcessResult r =
        game(sampleRun({"--frames", "120", "--no-audio", "--no-overlay", "--draw-last", "--input-script",
                        script.string()}),
             env);
    if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: tick 30 pause menu\n")) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: tick 30 graphics: ")) << "the menu holds the World at its tick\n" << r.err;
}

TEST(GameRun, DieKillsThePlayerAndLogsWhere) {
    testkit::TempDir scratch;
    const ProcessResult r = game(sampleRun({"--frames", "30", "--no-audio", "--die", "0.25"}), glEnv(scratch));
    if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: killed (--die): unit sample_unit state ")) << r.err;
}

/// The game with every write to a regular file failing, as on a full disk.
ProcessResult gameOnAFullDisk(std::vector<std::string> args, const std::vector<EnvChange>& env) {
    args.insert(args.begin(), QZ_GAME_EXE);
    return testkit::runProcess(testkit::onAFullDisk(args), env);
}

// Every file a run writes is written whole or not at all: a file that
// cannot be written fails the run with its line, and leaves the file that
// was there (or none).
TEST(GameRun, UnwrittenFilesFailTheRun) {
    testkit::TempDir scratch;
    const std::string missing = (scratch / "missing" / "out").string();
    const std::filesystem::path wav = scratch / "music.wav", shot = scratch / "shot.ppm", rec = scratch / "rec.txt",
                                script = scratch / "script.txt", plan = scratch / "plan.txt";
    testkit::writeTextFile(plan, "stick 1 0 1\nwait 1\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool fullDisk;
        std::vector<std::string> lines;         ///< lines standard error holds
        std::vector<std::filesystem::path> old; ///< files that keep their old bytes
    };
    const Case cases[] = {
        // The screenshot fails first: no capture file is written.
        {"screenshot", {"--screenshot", missing + ".ppm", "--music-wav", wav.string()}, false,
         {"qz-game: cannot write " + missing + ".ppm\n"}, {}},
        {"music capture", {"--music-wav", missing + ".wav"}, false, {"qz-game: cannot write " + missing + ".wav\n"}, {}},
        {"input recording", {"--record-input", "/dev/full"}, false, {"qz-game: cannot write /dev/full\n"}, {}},
        {"autopilot script", {"--autopilot", plan.string(), "--record-script", "/dev/full"}, false,
         {"qz-game: cannot write /dev/full\n"}, {}},
        {"full disk",
         {"--record-input", rec.string(), "--autopilot", plan.string(), "--record-script", script.string(),
          "--screenshot", shot.string()},
         true,
         {"qz-game: cannot write " + shot.string() + "\n", "qz-game: cannot write " + rec.string() + "\n",
          "qz-game: cannot write " + script.string() + "\n"},
         {shot, rec, script}},
    };
    for (const Case& c : cases) {
        for (const std::filesystem::path& file : c.old) testkit::writeTextFile(file, "old");
        std::vector<std::string> args = sampleRun({"--frames", "2"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = c.fullDisk ? gameOnAFullDisk(args, glEnv(scratch)) : game(args, glEnv(scratch));
        if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
        EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.err;
        for (const std::string& line : c.lines) EXPECT_TRUE(hasLine(r.err, line)) << c.name << ": " << line << r.err;
        for (const std::filesystem::path& file : c.old) {
            EXPECT_EQ(testkit::readTextFile(file), "old") << c.name << ": " << file;
            EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp")) << c.name << ": " << file;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(wav));
}

/// Starts the game with `args` and `env` added to this process's
/// environment and sends it SIGTERM (which the platform layer turns into a
/// window close) once a line of its standard error holds `ready`.
ProcessResult closeWhenReady(std::vector<std::string> args, const std::vector<EnvChange>& env,
                             const std::string& ready) {
    args.insert(args.begin(), QZ_GAME_EXE);
    return testkit::signalWhenReady(args, env, ready, SIGTERM);
}

TEST(GameRun, SelfTestClosedMidRunFails) {
    testkit::TempDir scratch;
    const std::filesystem::path scenario = scratch / "run.json";
    testkit::writeTextFile(scenario,
                           std::string(R"({"version": 1, "name": "n", "level": "pc-w\\sample_unit.drm", "steps": [)") +
                               R"({"step": "a", "duration": 1, "expect": {"probe": "player.dead", "eq": false}}]})");
    // Closed once the loop runs (its first tick's unit line): no verdict,
    // no report, and no success.
    const ProcessResult r =
        closeWhenReady({"--game-dir", sampleInstall().string(), "--self-test", scenario.string(), "--renderer",
                        "opengl", "--width", "320", "--height", "240"},
                       glEnv(scratch), "qz-game: tick 1 in unit sample_unit");
    if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: self-test not finished\n")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "run.report.json"));

    testkit::writeTextFile(scenario, "{");
    const ProcessResult bad = game({"--game-dir", sampleInstall().string(), "--self-test", scenario.string()},
                                   noDisplay(scratch));
    EXPECT_EQ(bad.exitCode, 2) << bad.err;
    EXPECT_TRUE(bad.err.starts_with("qz-game: self-test ")) << bad.err;
}

TEST(GameRun, SigintAndSigtermEndARunCleanly) {
    // Mid-run, far from the last frame: the loop ends with the frame under
    // way (the first, with a cold shader cache, takes seconds) as when the
    // window is closed, and the run's end writes what it writes at any end
    // (the music capture, whole).
    for (const int signal : {SIGINT, SIGTERM}) {
        testkit::TempDir scratch;
        const std::filesystem::path wav = scratch / "music.wav";
        std::vector<std::string> args = sampleRun({"--frames", "100000", "--no-audio", "--music-wav", wav.string()});
        args.insert(args.begin(), QZ_GAME_EXE);
        const ProcessResult r = testkit::signalWhenReady(args, glEnv(scratch), "qz-game: tick 1 in unit ", signal);
        if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
        EXPECT_EQ(r.signal, 0) << "signal " << signal << " did not end the run in time\n" << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasLine(r.err, "qz-game: wrote " + wav.string() + " (")) << r.err;
        const std::vector<uint8_t> bytes = testkit::readFile(wav);
        ASSERT_GE(bytes.size(), 44u);
        const uint32_t dataSize = uint32_t(bytes[40]) | uint32_t(bytes[41]) << 8 | uint32_t(bytes[42]) << 16 |
                                  uint32_t(bytes[43]) << 24;
        EXPECT_EQ(dataSize, bytes.size() - 44) << "signal " << signal;
    }
}

TEST(GameRun, AGameLoadedAtTheStartSavesBackTheSameBytes) {
    // Saved mid-run, while the hair swings and the run's layers play: the
    // outfit model loaded after a starting save must not pose the player
    // afresh over what the save put back.
    testkit::TempDir first, second;
    // Walking on the course's upper tier (a save in the air would load at
    // the spawn instead).
    testkit::writeTextFile(first / "run.input", "0 forward 1\n0 walk 1\n0.5 save 1\n0.55 save 0\n");
    const ProcessResult saved =
        game({"--game-dir", sampleInstall().string(), "--level", "pc-w\\sample_course.drm", "--renderer", "opengl",
              "--render-hz", "60", "--frames", "40", "--width", "320", "--height", "240", "--no-movies", "--no-vsync",
              "--no-audio", "--input-script", (first / "run.input").string()},
             glEnv(first));
    if (saved.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << saved.err;
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const std::filesystem::path slot = first / "data" / "quillmoor" / "saves" / "quick.qzsave";
    ASSERT_TRUE(std::filesystem::exists(slot)) << saved.err;
    std::filesystem::create_directories(second / "data" / "quillmoor" / "saves");
    std::filesystem::copy_file(slot, second / "data" / "quillmoor" / "saves" / "quick.qzsave");
    testkit::writeTextFile(second / "save.input", "0 save 1\n0.05 save 0\n");
    const ProcessResult again =
        game({"--game-dir", sampleInstall().string(), "--load", "quick", "--renderer", "opengl", "--render-hz", "60",
              "--frames", "2", "--width", "320", "--height", "240", "--no-movies", "--no-vsync", "--no-audio",
              "--input-script", (second / "save.input").string()},
             glEnv(second));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(testkit::readTextFile(second / "data" / "quillmoor" / "saves" / "quick.qzsave"),
              testkit::readTextFile(slot));
}

TEST(GameSelfTest, RefusedScenariosAndOptions) {
    testkit::TempDir scratch;
    const std::filesystem::path bad = scratch / "bad.json";
    testkit::writeTextFile(bad, R"({"version": 1, "name": "n", "level": "l", "bogus": 1, "steps": []})");
    const std::string conflict = "--self-test excludes --input-script / --replay-input / --autopilot / --frames / --cine\n";
    const std::string plan = (scratch / "no-plan.txt").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err; ///< standard error starts with it
    };
    const std::string dir = sampleInstall().string();
    const Case cases[] = {
        {"malformed scenario", {"--game-dir", dir, "--self-test", bad.string()}, 2,
         "qz-game: self-test scenario: unknown key 'bogus'\n"},
        {"with an input script", {"--game-dir", dir, "--self-test", bad.string(), "--input-script", "s.txt"}, 2, conflict},
        {"with a replay", {"--game-dir", dir, "--self-test", bad.string(), "--replay-input", "r.txt"}, 2, conflict},
        {"with the autopilot",
         {"--game-dir", dir, "--self-test", bad.string(), "--autopilot", "p.txt", "--record-script", "o.txt"}, 2,
         conflict},
        {"with frames", {"--game-dir", dir, "--self-test", bad.string(), "--frames", "3"}, 2, conflict},
        {"with a cinematic", {"--game-dir", dir, "--self-test", bad.string(), "--cine", "c"}, 2, conflict},
        {"missing plan", {"--game-dir", dir, "--level", testkit::sample::kUnit, "--autopilot", plan, "--record-script",
                          (scratch / "out.txt").string()}, 1, "qz-game: cannot read autopilot plan " + plan + "\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = game(c.args, noDisplay(scratch));
        EXPECT_EQ(r.exitCode, c.status) << c.name << "\n" << r.err;
        EXPECT_TRUE(r.err.starts_with(c.err)) << c.name << "\n" << r.err;
    }
}

TEST(GameSelfTest, PassingScenarioWritesItsReportAndAnUnwritableReportFails) {
    testkit::TempDir scratch;
    const std::filesystem::path scenario = scratch / "stand.json";
    testkit::writeTextFile(scenario, R"({"version": 1, "name": "stand", "level": "pc-w\\sample_unit.drm", "steps": [)"
                                     R"({"step": "a", "duration": 0.25, "expect": {"probe": "player.dead", "eq": false}}]})");
    const std::vector<std::string> common = {"--game-dir", sampleInstall().string(), "--self-test", scenario.string(),
                                             "--renderer", "opengl", "--width", "320", "--height", "240", "--no-audio"};
    const ProcessResult ok = game(common, glEnv(scratch));
    if (ok.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << ok.err;
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_TRUE(ok.out.ends_with("self-test stand: PASSED (1 of 1 steps)\n")) << ok.out;
    const std::filesystem::path report = scratch / "stand.report.json";
    EXPECT_TRUE(hasLine(ok.err, "qz-game: self-test report " + report.string() + "\n")) << ok.err;
    const std::string text = testkit::readTextFile(report);
    EXPECT_EQ(nlohmann::json::parse(text).dump(2) + "\n", text);
    EXPECT_EQ(nlohmann::json::parse(text)["passed"], true);

    std::vector<std::string> unwritable = common;
    const std::string missing = (scratch / "missing" / "r.json").string();
    unwritable.insert(unwritable.end(), {"--self-test-report", missing});
    const ProcessResult no = game(unwritable, glEnv(scratch));
    EXPECT_EQ(no.exitCode, 1) << no.err;
    EXPECT_TRUE(hasLine(no.err, "qz-game: cannot write " + missing + "\n")) << no.err;

    // On a full disk the report that was there stays whole.
    const ProcessResult full = gameOnAFullDisk(common, glEnv(scratch));
    EXPECT_EQ(full.exitCode, 1) << full.err;
    EXPECT_TRUE(hasLine(full.err, "qz-game: cannot write " + report.string() + "\n")) << full.err;
    EXPECT_EQ(testkit::readTextFile(report), text);
}

/// The game program of `args` (qz-game's arguments) started without a
/// window; null when the command line is refused. `code` is what the
/// start-up returned.
std::unique_ptr<GameProgram> headlessGame(std::vector<std::string> args, std::optional<int>& code) {
    args.insert(args.begin(), "qz-game");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Options options;
    if (!parseCommandLine(int(args.size()), argv.data(), options)) return nullptr;
    auto program = std::make_unique<GameProgram>(std::move(options), render::RendererFactory{});
    code = program->startHeadless();
    return program;
}

// "--weapon" fills the weapon's reserve with its start ammunition at the
// world's ammunition level (the second of the five tailoring levels), not at
// the fifth level the settings give.
TEST(GameStartUp, WeaponReserveFollowsTheWorldsAmmunitionLevel) {
    testkit::TempDir scratch;
    const testkit::ScopedEnv saves("XDG_DATA_HOME", (scratch / "data").string());
    const int uzi = *game::weaponFromName("uzi");
    for (const std::array<int32_t, 4> tailoring : {std::array<int32_t, 4>{1, 0, 1, 1}, {1, 2, 1, 1}, {2, 2, 2, 2}}) {
        Settings settings;
        settings.tailoring = tailoring;
        const std::filesystem::path config = scratch / "config.json";
        saveSettings(config, settings);
        std::optional<int> code;
        const std::unique_ptr<GameProgram> program =
            headlessGame({"--game-dir", sampleInstall().string(), "--level", testkit::sample::kUnit, "--weapon", "uzi",
                          "--config", config.string(), "--sync-loads", "--no-audio"},
                         code);
        ASSERT_TRUE(program);
        ASSERT_EQ(code, std::nullopt);
        const game::World& world = *program->world;
        const int level = world.combat().health().tailoring[1];
        ASSERT_EQ(level, tailoring[1]);
        const game::WeaponData& tuning = world.weaponTuning()[size_t(uzi)];
        if (level != 1) ASSERT_NE(tuning.startReserve[size_t(level)], tuning.startReserve[1]) << "levels tell apart";
        const int32_t cap = tuning.maxReserve[size_t(level)];
        const int32_t start = tuning.startReserve[size_t(level)];
        EXPECT_EQ(world.combat().state().reserve[size_t(uzi)], cap > 0 ? std::min(start, cap) : start)
            << tailoring[0] << tailoring[1] << tailoring[2] << tailoring[3];
    }
}

// A self-test played in process without a window is the game's run: every
// step passes as in qz-game, the world ends in the state of qz-game's
// report, and every world tick's time is kept, one a tick the steps ran.
// A scenario whose fixture cannot be applied ends the start-up with
// qz-game's exit code.
TEST(GameSelfTest, AHeadlessRunPlaysTheScenarioAsTheGameDoes) {
    testkit::TempDir scratch;
    const std::filesystem::path scenario = scratch / "walk.json";
    testkit::writeTextFile(
        scenario,
        R"({"version": 1, "name": "walk", "level": "pc-w\\sample_unit.drm", "steps": [)"
        R"({"step": "walk", "duration": 1, "input": ["0 forward 1"], "expect": {"probe": "step.moved", "min": 50}},)"
        R"({"step": "jump", "duration": 0.75, "input": ["0 forward 0", "0 jump 1", "0.1 jump 0"],)"
        R"( "expect": {"probe": "player.dead", "eq": false}}]})");
    const std::vector<std::string> args = {"--game-dir", sampleInstall().string(), "--self-test", scenario.string(),
                                           "--sync-loads", "--no-audio", "--width", "320", "--height", "240"};
    std::vector<std::string> child = args;
    child.insert(child.end(), {"--renderer", "opengl", "--no-vsync"});
    const ProcessResult played = game(child, glEnv(scratch));
    if (played.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << played.err;
    ASSERT_EQ(played.exitCode, 0) << played.err;
    const nlohmann::json report =
        nlohmann::json::parse(testkit::readTextFile(scratch / "walk.report.json"));

    const testkit::ScopedEnv saves("XDG_DATA_HOME", (scratch / "headless-data").string());
    std::optional<int> code;
    const std::unique_ptr<GameProgram> program = headlessGame(args, code);
    ASSERT_TRUE(program);
    ASSERT_EQ(code, std::nullopt);
    const SelfTest& selfTest = *program->sources.selfTest;
    for (int i = 0; i < 1000 && !selfTest.finished() && program->loop.running; ++i) program->tickHeadless();
    ASSERT_TRUE(selfTest.finished());
    EXPECT_TRUE(selfTest.passed());
    EXPECT_EQ(digestText(selfTest.lastDigest), report["sim"].get<std::string>());
    EXPECT_EQ(program->loop.tickTimesMs.size(), selfTest.totalTicks);
    EXPECT_EQ(selfTest.totalTicks, report["ticks"].get<uint64_t>());
    for (const double ms : program->loop.tickTimesMs) EXPECT_GE(ms, 0.0);

    const std::filesystem::path bad = scratch / "bad.json";
    testkit::writeTextFile(bad, R"({"version": 1, "name": "bad", "level": "pc-w\\sample_unit.drm",)"
                                R"( "fixtures": [{"health": 0}],)"
                                R"( "steps": [{"step": "a", "expect": {"probe": "player.dead", "eq": false}}]})");
    std::vector<std::string> badArgs = args;
    badArgs[3] = bad.string();
    const std::unique_ptr<GameProgram> refused = headlessGame(badArgs, code);
    ASSERT_TRUE(refused);
    EXPECT_EQ(code, 2);
}

TEST(GameSelfTest, StepShotsTakeEachEndedStepsFrameAndChangeNothing) {
    // Step "b" fails: its frame is taken, the skipped step's is not, and the
    // world and the report are those of the run without shots.
    testkit::TempDir scratch;
    const std::filesystem::path scenario = scratch / "shots.json";
    testkit::writeTextFile(scenario,
                           R"({"version": 1, "name": "shots", "level": "pc-w\\sample_unit.drm", "steps": [)"
                           R"({"step": "a", "duration": 0.25, "expect": {"probe": "player.dead", "eq": false}},)"
                           R"({"step": "b walk", "duration": 0.25, "input": "0 forward 1",)"
                           R"( "expect": {"probe": "player.dead", "eq": true}},)"
                           R"({"step": "c", "duration": 0.25, "expect": {"probe": "player.dead", "eq": false}}]})");
    const auto run = [&](const std::string& report, std::initializer_list<std::string> more) {
        std::vector<std::string> args = {"--game-dir", sampleInstall().string(), "--self-test", scenario.string(),
                                         "--self-test-report", (scratch / report).string(), "--renderer", "opengl",
                                         "--width", "320", "--height", "240", "--no-audio"};
        args.insert(args.end(), more);
        return game(args, glEnv(scratch));
    };
    const std::filesystem::path shots = scratch / "shots";
    const ProcessResult shot = run("shot.json", {"--self-test-shots", shots.string()});
    if (shot.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << shot.err;
    EXPECT_EQ(shot.exitCode, 1) << shot.err;
    const std::string header = "P6\n320 240\n255\n";
    for (const char* name : {"01-a.ppm", "02-b_walk.ppm"}) {
        EXPECT_TRUE(hasLine(shot.err, "qz-game: self-test shot " + (shots / name).string() + "\n")) << shot.err;
        const std::string bytes = testkit::readTextFile(shots / name);
        EXPECT_EQ(bytes.size(), header.size() + 320u * 240u * 3u) << name;
        EXPECT_TRUE(bytes.starts_with(header)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(shots / "03-c.ppm"));
    const ProcessResult plain = run("plain.json", {});
    EXPECT_EQ(plain.out, shot.out);
    EXPECT_EQ(nlohmann::json::parse(testkit::readTextFile(scratch / "plain.json")),
              nlohmann::json::parse(testkit::readTextFile(scratch / "shot.json")));

    // Shots that cannot be written fail a run whose steps all passed.
    testkit::writeTextFile(scenario, R"({"version": 1, "name": "shots", "level": "pc-w\\sample_unit.drm", "steps": [)"
                                     R"({"step": "a", "duration": 0.25, "expect": {"probe": "player.dead", "eq": false}}]})");
    testkit::writeTextFile(scratch / "blocked", "a file where the shots directory should be");
    const ProcessResult blocked = run("blocked.json", {"--self-test-shots", (scratch / "blocked").string()});
    EXPECT_EQ(blocked.exitCode, 1) << blocked.err;
    EXPECT_TRUE(blocked.out.ends_with("self-test shots: PASSED (1 of 1 steps)\n")) << blocked.out;
    EXPECT_TRUE(hasLine(blocked.err, "qz-game: cannot write " + (scratch / "blocked" / "01-a.ppm").string() + "\n"))
        << blocked.err;
}

TEST(GameSelfTest, AFixtureThatCannotApplyEndsTheRunAsMalformed) {
    testkit::TempDir scratch;
    const std::filesystem::path scenario = scratch / "bad-fixture.json";
    const std::vector<std::string> args = {"--game-dir", sampleInstall().string(), "--self-test", scenario.string(),
                                           "--renderer", "opengl", "--width", "320", "--height", "240", "--no-audio"};
    struct Case {
        const char* name;
        const char* fixtures; ///< the scenario's own and its step's
        const char* message;
    };
    const Case cases[] = {
        {"scenario", R"("fixtures": [{"health": 0}], "steps": [{"step": "a", )",
         "qz-game: self-test scenario fixture 'health': wants health points > 0\n"},
        {"step", R"("steps": [{"step": "a", "fixtures": [{"level": ["nowhere", 1]}], )",
         "qz-game: self-test step 'a' fixture 'level': "},
    };
    for (const Case& c : cases) {
        testkit::writeTextFile(scenario, std::string(R"({"version": 1, "name": "n", "level": "pc-w\\sample_unit.drm", )") +
                                             c.fixtures +
                                             R"("duration": 1, "expect": {"probe": "player.dead", "eq": false}}]})");
        const ProcessResult r = game(args, glEnv(scratch));
        if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_FALSE(std::filesystem::exists(scratch / "bad-fixture.report.json")) << c.name;
    }
}

/// The final line's world-state digest ("sim").
std::string finalSim(const std::string& err) {
    const size_t line = err.find("qz-game: final tick ");
    const size_t sim = line == std::string::npos ? line : err.find(" sim ", line);
    return sim == std::string::npos ? std::string() : err.substr(sim + 5, 16);
}

/// The sample unit with every 97th byte of its level data (section 0, the
/// structure the unit loader reads first) flipped.
std::vector<uint8_t> garbledLevelData() {
    std::vector<uint8_t> unit = testkit::sampleFile(testkit::sample::kUnit);
    const vrx::Drm drm = vrx::parseDrm(unit);
    const size_t first = size_t(drm.sections.at(0).data.data - drm.bytes.data());
    for (size_t i = first; i < first + drm.sections[0].data.size; i += 97) unit[i] ^= 0x5A;
    return unit;
}

/// The error loading the start unit gives over the game directory `dir`;
/// empty when it loads.
std::string startUnitError(const std::filesystem::path& dir) {
    const vrx::BigfileSet archives(dir, 1);
    try {
        game::loadUnit(archives, "sample_unit");
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Every level unit of the sample install plays as a user starts it
// (--level, OpenGL): three frames, exit 0, and no warning line but the
// scene loader's counts of the sections it leaves to other readers.
TEST(GameRun, EveryLevelUnitOfTheSamplePlaysWithoutAWarning) {
    testkit::TempDir scratch;
    for (const std::string& unit : testkit::sampleLevelUnits()) {
        SCOPED_TRACE(unit);
        const ProcessResult r = game({"--game-dir", sampleInstall().string(), "--level", unit, "--renderer", "opengl",
                                      "--render-hz", "60", "--frames", "3", "--width", "320", "--height", "240",
                                      "--no-movies", "--no-audio", "--no-vsync"},
                                     glEnv(scratch));
        if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(testkit::warningLines(r.err), std::vector<std::string>{}) << r.err;
    }
}

// A damaged start unit is the start-up's load failure: one line with the
// unit loader's reason and exit code 1, never a signal; a unit the loader
// takes plays on, and no tick fails. qz-game over the unit garbled in its
// level data, then in process over garbles at several places and cuts.
TEST(GameRun, DamagedUnitsNeverAbortTheGame) {
    testkit::TempDir scratch;
    const std::filesystem::path garbled = scratch / "garbled";
    testkit::overrideSampleFile(garbled, testkit::sample::kUnit, garbledLevelData());
    const std::string reason = startUnitError(garbled);
    ASSERT_FALSE(reason.empty());
    const ProcessResult r = game({"--game-dir", garbled.string(), "--level", testkit::sample::kUnit, "--frames", "10",
                                  "--no-audio", "--renderer", "opengl", "--width", "320", "--height", "240",
                                  "--no-vsync"},
                                 glEnv(scratch));
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(hasLine(r.err, "qz-game: " + reason + "\n")) << r.err;
    EXPECT_FALSE(hasLine(r.err, "terminate called")) << r.err;

    struct Damage {
        std::string name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    std::vector<Damage> damages;
    for (const int percent : {40, 60, 80})
        damages.push_back({"garbled at " + std::to_string(percent) + "%", [percent](std::vector<uint8_t>& unit) {
                               const size_t at = unit.size() * size_t(percent) / 100;
                               for (size_t i = at; i < std::min(unit.size(), at + 64); ++i) unit[i] ^= 0xA5;
                           }});
    damages.push_back({"cut at 67%", [](std::vector<uint8_t>& unit) { unit.resize(unit.size() * 67 / 100); }});
    const testkit::ScopedEnv saves("XDG_DATA_HOME", (scratch / "headless-data").string());
    const std::filesystem::path dir = scratch / "install";
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> unit = testkit::sampleFile(testkit::sample::kUnit);
        d.apply(unit);
        testkit::overrideSampleFile(dir, testkit::sample::kUnit, std::move(unit));
        const bool unreadable = !startUnitError(dir).empty();
        std::optional<int> code;
        std::unique_ptr<GameProgram> program;
        EXPECT_NO_THROW({
            program = headlessGame({"--game-dir", dir.string(), "--level", testkit::sample::kUnit, "--sync-loads",
                                    "--no-audio"},
                                   code);
            ASSERT_TRUE(program);
            for (int i = 0; i < 30 && !code && program->loop.running; ++i) program->tickHeadless();
        });
        if (unreadable) {
            EXPECT_EQ(code, 1);
        } else if (!code) {
            EXPECT_TRUE(program && program->loop.running) << "a tick failed";
        } else {
            EXPECT_EQ(code, 1); // the unit's scene or effects refused at start-up
        }
    }
}

TEST(GameAutopilot, RecordedScriptReplaysTheRun) {
    testkit::TempDir scratch;
    const std::filesystem::path plan = scratch / "plan.txt";
    const std::filesystem::path script = scratch / "recorded.txt";
    testkit::writeTextFile(plan, "stick 1 0.5 0.5 jump 0.25\nface 90\npress\nhold fire 0.2\n");
    const ProcessResult piloted = game(sampleRun({"--frames", "90", "--no-audio", "--autopilot", plan.string(),
                                                  "--record-script", script.string()}),
                                       glEnv(scratch));
    if (piloted.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << piloted.err;
    ASSERT_EQ(piloted.exitCode, 0) << piloted.err;
    EXPECT_TRUE(hasLine(piloted.err, "qz-game: autopilot wrote " + script.string())) << piloted.err;
    const std::string recorded = testkit::readTextFile(script);
    EXPECT_TRUE(recorded.starts_with("0.0000 forward 1.00\n0.0000 right 0.50\n")) << recorded;

    const ProcessResult replayed =
        game(sampleRun({"--frames", "90", "--no-audio", "--input-script", script.string()}), glEnv(scratch));
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_FALSE(finalSim(piloted.err).empty()) << piloted.err;
    EXPECT_EQ(finalSim(replayed.err), finalSim(piloted.err));
}

} // namespace
} // namespace qz::app
