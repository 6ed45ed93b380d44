#include "settings/CommandLine.h"

#include "settings/ResolveGraphics.h"

#include "support/archive/Archive.h"
#include "support/settings/ParsedCommandLine.h"
#include "support/settings/SettingsFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qz::app {
namespace {

using testkit::TempDir;
using testkit::writeTextFile;
using Args = std::vector<std::string>;

using Parsed = testkit::ParsedCommandLine<Options>;

Parsed parse(const Args& args) { return testkit::parseCapturing<Options>("qz-game", args, parseCommandLine); }

std::string joined(const Args& args) { return testkit::joinedArgs(args); }

TEST(CommandLine, RejectedCommandLines) {
    struct Case {
        Args args;
        std::string message;
    };
    const std::string invalid = "invalid --width/--height/--fov/--frames/--render-hz/--chapter\n";
    const std::string selfTest = "--self-test excludes --input-script / --replay-input / --autopilot / --frames / --cine\n";
    const Case cases[] = {
        {{}, "--game-dir is required\n"},
        {{"--game-dir"}, "missing value for --game-dir\n"},
        {{"--bogus"}, "missing value for --bogus\n"},
        {{"--game-dir", "d", "--level"}, "missing value for --level\n"},
        {{"--game-dir", "d", "--config"}, "missing value for --config\n"},
        {{"--bogus", "x"}, "unknown option --bogus\n"},
        {{"word", "--game-dir", "d"}, "unknown option word\n"},
        {{"--game-dir", "d", "-x", "1"}, "unknown option -x\n"},
        {{"--help"}, ""},
        {{"--game-dir", "d", "-h"}, ""},
        {{"--bogus", "x", "--help"}, "unknown option --bogus\n"},
        {{"--renderer", "metal"}, "--game-dir is required\n"},
        {{"--game-dir", "d", "--renderer", "OpenGL", "--chapter", "9"}, "--renderer wants auto, opengl or vulkan\n"},
        {{"--game-dir", "d", "--chapter", "9"}, invalid},
        {{"--game-dir", "d", "--width", "wide"}, invalid},
        {{"--game-dir", "d", "--height", "0"}, invalid},
        {{"--game-dir", "d", "--fov", "179"}, invalid},
        {{"--game-dir", "d", "--fov", "1"}, invalid},
        {{"--game-dir", "d", "--fov", "nan"}, invalid},
        {{"--game-dir", "d", "--frames", "-1"}, invalid},
        {{"--game-dir", "d", "--render-hz", "-0.5"}, invalid},
        {{"--game-dir", "d", "--render-hz", "nan"}, invalid},
        {{"--game-dir", "d", "--width", "0", "--rt", "bad"}, invalid},
        {{"--game-dir", "d", "--rt", "full", "--preset", "original"}, "rt needs the enhanced preset\n"},
        {{"--game-dir", "d", "--rt", "bogus", "--lang", "xx"}, "rt must be auto, off, shadows or full, got bogus\n"},
        {{"--game-dir", "d", "--brightness", "3"}, "brightness must be within 0.5..2.0\n"},
        {{"--game-dir", "d", "--frame-generation", "on"}, "frame generation needs upscaler fsr\n"},
        {{"--game-dir", "d", "--msaa", "3"}, "msaa must be 1, 2, 4 or 8\n"},
        {{"--game-dir", "d", "--lang", "ja"}, "--lang / game.language wants en fr de it es nl pl ru cs hu, not 'ja'\n"},
        {{"--game-dir", "d", "--lang", "EN"}, "--lang / game.language wants en fr de it es nl pl ru cs hu, not 'EN'\n"},
        {{"--game-dir", "d", "--lang", "13", "--autopilot", "p"},
         "--lang / game.language wants en fr de it es nl pl ru cs hu, not '13'\n"},
        {{"--game-dir", "d", "--autopilot", "plan"}, "--autopilot and --record-script go together\n"},
        {{"--game-dir", "d", "--self-test-shots", "shots"}, "--self-test-shots goes with --self-test\n"},
        {{"--game-dir", "d", "--record-script", "out"}, "--autopilot and --record-script go together\n"},
        {{"--game-dir", "d", "--autopilot", "p", "--record-script", "o", "--input-script", "s"},
         "--autopilot excludes --input-script / --replay-input\n"},
        {{"--game-dir", "d", "--autopilot", "p", "--record-script", "o", "--replay-input", "r"},
         "--autopilot excludes --input-script / --replay-input\n"},
        {{"--game-dir", "d", "--input-script", "s", "--replay-input", "r"},
         "--input-script and --replay-input exclude each other\n"},
        {{"--game-dir", "d", "--self-test", "t.json", "--screenshot", "s.ppm"}, selfTest},
        {{"--game-dir", "d", "--self-test", "t.json", "--frames", "5"}, selfTest},
        {{"--game-dir", "d", "--self-test", "t.json", "--cine", "intro"}, selfTest},
        {{"--game-dir", "d", "--self-test", "t.json", "--input-script", "s"}, selfTest},
        {{"--game-dir", "d", "--self-test", "t.json", "--replay-input", "r"}, selfTest},
        {{"--game-dir", "d", "--shadows", "maybe"}, "--shadows wants on or off\n"},
        {{"--game-dir", "d", "--fxaa", "ON"}, "--fxaa wants on or off\n"},
        {{"--game-dir", "d", "--fx", "1"}, "--fx wants on or off\n"},
        {{"--game-dir", "d", "--anti-lag", "yes"}, "--anti-lag wants on or off\n"},
        {{"--game-dir", "d", "--shaders", "gen"}, "--shaders wants original or generic\n"},
        {{"--game-dir", "d", "--report-objects", "1,,2"}, "--report-objects wants UID,UID,...\n"},
        {{"--game-dir", "d", "--report-objects", "uid"}, "--report-objects wants UID,UID,...\n"},
        {{"--game-dir", "d", "--spawn", "1,2,3"}, "--spawn wants X,Y,Z,YAWDEG\n"},
        {{"--game-dir", "d", "--camera", "1,2,3,4,5,6,7"}, "--camera wants X,Y,Z,TX,TY,TZ[,UX,UY,UZ[,FOVDEG[,NEAR]]]\n"},
        {{"--game-dir", "d", "--camera", "1,2,3,4,5"}, "--camera wants X,Y,Z,TX,TY,TZ[,UX,UY,UZ[,FOVDEG[,NEAR]]]\n"},
        {{"--game-dir", "d", "--camera", ""}, "--camera wants X,Y,Z,TX,TY,TZ[,UX,UY,UZ[,FOVDEG[,NEAR]]]\n"},
        {{"--game-dir", "d", "--target", "1,2"}, "--target wants X,Y,Z\n"},
        {{"--game-dir", "d", "--weapon", "pistols"}, "--weapon wants uzi, shotgun, speargun, rifle, tranquilizer or vuzovozivu\n"},
        {{"--game-dir", "d", "--weapon", "Uzi"}, "--weapon wants uzi, shotgun, speargun, rifle, tranquilizer or vuzovozivu\n"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << joined(c.args);
        EXPECT_EQ(p.errors, c.message) << joined(c.args);
    }
}

// Values that no run could mean are refused with one line naming the value;
// those whose meaning the command line fixes (letters for a number, a
// negative --die as "not given") pass. The caller then prints the usage and
// exits with 2.
TEST(CommandLine, ValuesAtTheirEdges) {
    struct Case {
        Args args;
        std::string message; ///< empty: accepted
    };
    const std::string reach = "X,Y,Z within 28000000 of the origin";
    const std::string camera = "X,Y,Z and TX,TY,TZ within 28000000 of the origin, numbers, FOVDEG below 180";
    const Case cases[] = {
        {{"--spawn", "nan,nan,nan,nan"}, "--spawn: nan,nan,nan,nan is out of range (" + reach + ", YAWDEG a number)\n"},
        {{"--spawn", "1e30,0,0,0"}, "--spawn: 1e30,0,0,0 is out of range (" + reach + ", YAWDEG a number)\n"},
        {{"--spawn", "0,0,1e39,0"}, "--spawn: 0,0,1e39,0 is out of range (" + reach + ", YAWDEG a number)\n"},
        {{"--spawn", "0,0,0,inf"}, "--spawn: 0,0,0,inf is out of range (" + reach + ", YAWDEG a number)\n"},
        {{"--spawn", "-28000000,28000000,0,720"}, ""},
        {{"--camera", "0,0,0,nan,0,0"}, "--camera: 0,0,0,nan,0,0 is out of range (" + camera + ")\n"},
        {{"--camera", "0,0,0,1,0,0,0,0,inf"}, "--camera: 0,0,0,1,0,0,0,0,inf is out of range (" + camera + ")\n"},
        {{"--camera", "3e7,0,0,1,0,0"}, "--camera: 3e7,0,0,1,0,0 is out of range (" + camera + ")\n"},
        {{"--camera", "0,0,0,1,0,0,0,0,1,180"}, "--camera: 0,0,0,1,0,0,0,0,1,180 is out of range (" + camera + ")\n"},
        {{"--camera", "0,0,0,1,0,0,0,0,1,179.5,-1"}, ""}, // a near plane not above 0 keeps the game's own
        {{"--target", "1,nan,3"}, "--target: 1,nan,3 is out of range (" + reach + ")\n"},
        {{"--target", "1,2,-1e30"}, "--target: 1,2,-1e30 is out of range (" + reach + ")\n"},
        {{"--die", "nan"}, "--die: nan is out of range (a number of seconds)\n"},
        {{"--die", "inf"}, "--die: inf is out of range (a number of seconds)\n"},
        {{"--die", "-5"}, ""},
        {{"--render-hz", "inf"}, "invalid --width/--height/--fov/--frames/--render-hz/--chapter\n"},
        {{"--render-hz", "1e-300"}, ""},
        {{"--msaa", "abc"}, ""}, // letters read as 0: the preset's count
        {{"--frames", "many"}, ""}, // letters read as 0: no limit
    };
    for (const Case& c : cases) {
        Args args = {"--game-dir", "d"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Parsed p = parse(args);
        EXPECT_EQ(p.ok, c.message.empty()) << joined(args);
        EXPECT_EQ(p.errors, c.message) << joined(args);
    }
}

TEST(CommandLine, MinimalAndCompleted) {
    const Parsed p = parse({"--game-dir", "/games/cr"});
    ASSERT_TRUE(p.ok) << p.errors;
    EXPECT_EQ(p.errors, "");
    EXPECT_EQ(p.options.gameDir, "/games/cr");
    EXPECT_EQ(p.options.language, "en");
    EXPECT_EQ(p.options.renderHz, 0.0);
    EXPECT_EQ(p.options.configPath, "");
    EXPECT_EQ(p.options.resolvedGraphics, resolveGraphics(GraphicsSettings()));
}

TEST(CommandLine, LanguageBecomesItsCode) {
    const std::pair<const char*, const char*> cases[] = {
        {"en", "en"}, {"lang_english", "en"}, {"english", "en"}, {"0", "en"}, {"11", "nl"},
        {"-0", "en"}, {"hu", "hu"}, {"lang_czech", "cs"}, {"9", "ru"},
    };
    for (const auto& [given, code] : cases) {
        const Parsed p = parse({"--game-dir", "d", "--lang", given});
        ASSERT_TRUE(p.ok) << given << ": " << p.errors;
        EXPECT_EQ(p.options.language, code) << given;
    }
}

TEST(CommandLine, DerivedFramesAndRate) {
    struct Case {
        Args args;
        int frames;
        double renderHz;
    };
    const Case cases[] = {
        {{"--screenshot", "s.ppm"}, 1, 0},
        {{"--screenshot", "s.ppm", "--frames", "5"}, 5, 0},
        {{"--screenshot", "s.ppm", "--cine-shots", "3"}, 0, 0},
        {{"--input-script", "s"}, 0, 60},
        {{"--input-script", "s", "--render-hz", "30"}, 0, 30},
        {{"--replay-input", "r"}, 0, 60},
        {{"--self-test", "t.json"}, 0, 60},
        {{"--autopilot", "p", "--record-script", "o"}, 0, 60},
        {{"--record-input", "rec"}, 0, 0},
        {{"--frames", "frames"}, 0, 0},
        {{"--render-hz", "144"}, 0, 144},
    };
    for (const Case& c : cases) {
        Args args = {"--game-dir", "d"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Parsed p = parse(args);
        ASSERT_TRUE(p.ok) << joined(args) << p.errors;
        EXPECT_EQ(p.options.frames, c.frames) << joined(args);
        EXPECT_EQ(p.options.renderHz, c.renderHz) << joined(args);
    }
}

TEST(CommandLine, ValueSyntax) {
    const Parsed p = parse({"--game-dir", "d", "--width", " +800px", "--height", "99999999999", "--chapter", "-5",
                            "--fov", "90.5", "--die", "2.5", "--water-debug", "3", "--intro-frames", "30",
                            "--spawn", "1.5,-2,3,90", "--target", "1,2,3", "--target", "4,5,6", "--report-objects",
                            "5,7,", "--report-objects", "0", "--weapon", "uzi", "--weapon", "rifle", "--renderer",
                            "opengl", "--renderer", "vulkan", "--level", "pc-w\\l4_pool.drm", "--load", "quick",
                            "--cine", "intro", "--cine-shots", "2", "--music-wav", "m.wav"});
    ASSERT_TRUE(p.ok) << p.errors;
    const Options& o = p.options;
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(o.chapter, -5);
    EXPECT_EQ(o.fov, 90.5f);
    EXPECT_EQ(o.die, 2.5);
    EXPECT_EQ(o.waterDebug, 3);
    EXPECT_TRUE(o.intro);
    EXPECT_EQ(o.introFrames, 30);
    ASSERT_TRUE(o.spawn);
    EXPECT_EQ(*o.spawn, (std::array<float, 4>{1.5f, -2.0f, 3.0f, 90.0f}));
    EXPECT_EQ(o.targets, (std::vector<glm::vec3>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(o.reportObjects, (std::vector<int32_t>{5, 7, 0}));
    EXPECT_EQ(o.weapon, 5);
    EXPECT_EQ(o.renderer, "vulkan");
    EXPECT_EQ(o.level, "pc-w\\l4_pool.drm");
    EXPECT_EQ(o.load, "quick");
    EXPECT_EQ(o.cine, "intro");
    EXPECT_EQ(o.cineShots, 2);
    EXPECT_EQ(o.musicWav, "m.wav");
    EXPECT_FALSE(o.camera);
}

TEST(CommandLine, CameraCounts) {
    struct Case {
        const char* text;
        std::array<float, 11> expected;
    };
    const Case cases[] = {
        {"1,2,3,4,5,6", {1, 2, 3, 4, 5, 6, 0, 0, 1, 0, 0}},
        {"1,2,3,4,5,6,0,1,0", {1, 2, 3, 4, 5, 6, 0, 1, 0, 0, 0}},
        {"1,2,3,4,5,6,0,1,0,75", {1, 2, 3, 4, 5, 6, 0, 1, 0, 75, 0}},
        {"1,2,3,4,5,6,0,1,0,75,0.25", {1, 2, 3, 4, 5, 6, 0, 1, 0, 75, 0.25f}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse({"--game-dir", "d", "--camera", c.text});
        ASSERT_TRUE(p.ok) << c.text << ": " << p.errors;
        ASSERT_TRUE(p.options.camera) << c.text;
        EXPECT_EQ(*p.options.camera, c.expected) << c.text;
    }
}

TEST(CommandLine, SwitchesAndGraphicsOptions) {
    const Parsed p = parse({"--game-dir", "d", "--intro", "--no-vsync", "--no-audio", "--fullscreen", "--no-overlay",
                            "--sync-loads", "--show-enemies", "--show-triggers", "--show-collision", "--no-movies",
                            "--no-cinematics", "--draw-last", "--self-test-trace",
                            "--msaa", "2", "--shadows", "off", "--fxaa", "on", "--hdr", "on", "--shaders", "generic",
                            "--rt", "full", "--rt-quality", "high", "--rt-lights", "off", "--rt-reflections", "on",
                            "--rt-ao", "off", "--rt-gi", "on", "--water", "original", "--water-detail", "standard",
                            "--water-color", "clear", "--ocean", "procedural", "--atmosphere", "low", "--shafts",
                            "off", "--weather", "rain", "--brightness", "1.5", "--tonemap", "agx", "--upscaler",
                            "fsr", "--fsr-quality", "native", "--sharpness", "0.75", "--frame-generation", "on",
                            "--fx", "off", "--anti-lag", "on"});
    ASSERT_TRUE(p.ok) << p.errors;
    const Options& o = p.options;
    EXPECT_TRUE(o.intro && !o.vsync && o.noAudio && o.fullscreen && o.noOverlay && o.syncLoads && o.showEnemies &&
                o.showTriggers && o.showCollision && o.noMovies && o.noCinematics && o.drawLast && o.selfTestTrace);
    GraphicsSettings g;
    g.msaa = 2;
    g.shadows = false;
    g.fxaa = true;
    g.hdr = true;
    g.originalShaders = false;
    g.rt = "full";
    g.rtQuality = "high";
    g.rtLights = false;
    g.rtReflections = true;
    g.rtAo = false;
    g.rtGi = true;
    g.water = "original";
    g.waterDetail = "standard";
    g.waterColor = "clear";
    g.ocean = "procedural";
    g.atmosphere = "low";
    g.lightShafts = false;
    g.weather = "rain";
    g.brightness = 1.5f;
    g.tonemap = "agx";
    g.upscaler = "fsr";
    g.fsrQuality = "native";
    g.sharpness = 0.75f;
    g.frameGeneration = true;
    g.effects = false;
    g.antiLag = true;
    EXPECT_EQ(o.graphics, g);
    EXPECT_EQ(o.resolvedGraphics, resolveGraphics(g));
    EXPECT_EQ(o.resolvedGraphics.msaaSamples, 2);
    EXPECT_EQ(o.resolvedGraphics.rtMode, 2);

    const Parsed shaders = parse({"--game-dir", "d", "--shaders", "original", "--preset", "original"});
    ASSERT_TRUE(shaders.ok) << shaders.errors;
    EXPECT_EQ(shaders.options.graphics.originalShaders, true);
    EXPECT_EQ(shaders.options.graphics.preset, "original");
}

class CommandLineConfig : public ::testing::Test {
protected:
    TempDir dir;

    std::string write(const char* name, const std::string& text) {
        writeTextFile(dir / name, text);
        return (dir / name).string();
    }
};

TEST_F(CommandLineConfig, FileValuesUnderTheCommandLine) {
    const std::string file = write("a.json", R"({
        "game_dir": "/from/file", "renderer": "vulkan", "width": 800, "height": 600, "fov": 75,
        "vsync": false, "fullscreen": true, "drm": "ignored.drm",
        "graphics": {"preset": "original", "water": "enhanced"},
        "controls": {"bindings": {"jump": ["Pad a"]}, "mouse_sensitivity": 2},
        "game": {"sfx_volume": 3, "music_volume": 4, "cinematic_volume": 5, "subtitles": false, "reticles": false,
                 "helper_buttons": false, "training_text": false, "language": "lang_french",
                 "tailoring": [0, 1, 2, 0]}})");
    for (const Args& args : {Args{"--renderer", "opengl", "--config", file}, Args{"--config", file, "--renderer", "opengl"}}) {
        const Parsed p = parse(args);
        ASSERT_TRUE(p.ok) << p.errors;
        const Options& o = p.options;
        EXPECT_EQ(o.renderer, "opengl") << joined(args);
        EXPECT_EQ(o.gameDir, "/from/file");
        EXPECT_EQ(o.width, 800);
        EXPECT_EQ(o.height, 600);
        EXPECT_EQ(o.fov, 75.0f);
        EXPECT_FALSE(o.vsync);
        EXPECT_TRUE(o.fullscreen);
        EXPECT_EQ(o.graphics.preset, "original");
        EXPECT_EQ(o.resolvedGraphics.water, 1);
        EXPECT_EQ(o.sfxVolume, 3);
        EXPECT_EQ(o.musicVolume, 4);
        EXPECT_EQ(o.cinematicVolume, 5);
        EXPECT_FALSE(o.subtitles || o.reticles || o.helperButtons || o.trainingText);
        EXPECT_EQ(o.language, "fr");
        EXPECT_EQ(o.tailoring, (std::array<int32_t, 4>{0, 1, 2, 0}));
        EXPECT_EQ(o.configPath, file);
        EXPECT_EQ(o.controls.bindings.at("jump"), std::vector<std::string>{"Pad a"});
        EXPECT_EQ(o.savedControls, o.controls);
        EXPECT_EQ(o.compiledBindings, compileBindings(o.controls));
        EXPECT_EQ(o.compiledBindings.mouseSensitivity, 2.0f);
    }
}

TEST_F(CommandLineConfig, LastFileWinsAndGameDirRules) {
    const std::string a = write("a.json", R"({"game_dir": "/a", "width": 640})");
    const std::string b = write("b.json", R"({"width": 320})");
    const Parsed two = parse({"--config", a, "--config", b});
    EXPECT_FALSE(two.ok);
    EXPECT_EQ(two.errors, "--game-dir is required\n") << "the second file empties game_dir";
    const Parsed withDir = parse({"--config", a, "--game-dir", "/cli", "--config", b});
    ASSERT_TRUE(withDir.ok) << withDir.errors;
    EXPECT_EQ(withDir.options.gameDir, "/cli");
    EXPECT_EQ(withDir.options.width, 320);
    EXPECT_EQ(withDir.options.configPath, b);
    const Parsed first = parse({"--game-dir", "/cli", "--config", a});
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.options.gameDir, "/cli") << "the command line wins wherever it stands";

    const std::string missing = (dir / "absent.json").string();
    const Parsed absent = parse({"--game-dir", "d", "--config", missing});
    ASSERT_TRUE(absent.ok) << absent.errors;
    EXPECT_EQ(absent.options.configPath, missing);
    EXPECT_EQ(absent.options.width, 1280);
}

TEST_F(CommandLineConfig, FileErrors) {
    const std::string bad = write("bad.json", R"({"width": 0})");
    const std::string input = write("input.json", R"({"controls": {"bindings": {"jump": ["Nope"]}}})");
    const std::string lang = write("lang.json", R"({"game": {"language": "ja"}})");
    std::filesystem::create_directory(dir / "folder");
    const std::string folder = (dir / "folder").string();
    const std::pair<Args, std::string> cases[] = {
        {{"--game-dir", "d", "--config", bad}, "--config: " + bad + ": bad width/height/fov\n"},
        {{"--bogus", "x", "--config", bad}, "--config: " + bad + ": bad width/height/fov\n"},
        {{"--game-dir", "d", "--config", folder}, "--config: cannot read " + folder + "\n"},
        {{"--game-dir", "d", "--config", input}, "--config: control 'jump': unknown input 'Nope'\n"},
        {{"--game-dir", "d", "--config", lang}, "--lang / game.language wants en fr de it es nl pl ru cs hu, not 'ja'\n"},
    };
    for (const auto& [args, message] : cases) {
        const Parsed p = parse(args);
        EXPECT_FALSE(p.ok) << joined(args);
        EXPECT_EQ(p.errors, message) << joined(args);
    }
    const Parsed fixed = parse({"--game-dir", "d", "--config", lang, "--lang", "de"});
    ASSERT_TRUE(fixed.ok) << fixed.errors;
    EXPECT_EQ(fixed.options.language, "de");
}

// The usage text as the game prints it.
TEST(Usage, Layout) {
    const std::string usage(kUsage);
    EXPECT_EQ(usage.rfind("usage: qz-game --game-dir DIR [--level pc-w\\\\l4_pool.drm | --chapter 0-8] "
                          "[--renderer auto|opengl|vulkan]\n",
                          0),
              0u);
    EXPECT_NE(usage.find("(New Game plays Movies\\explode.bik, then chapter 0)\n"), std::string::npos);
    EXPECT_EQ(usage.back(), '\n');
    EXPECT_EQ(usage.find('%'), std::string::npos);
    const auto indented = [&](int spaces, const std::string& text) {
        return usage.find("\n" + std::string(size_t(spaces), ' ') + text) != std::string::npos;
    };
    EXPECT_TRUE(indented(15, "[--frames N] [--screenshot out.ppm]"));
    EXPECT_TRUE(indented(15, "[--config config.json]\n"));
    EXPECT_TRUE(indented(16, "exit 0: every step passed"));
    EXPECT_TRUE(indented(10, "Space hop\n"));
    EXPECT_TRUE(indented(20, "script time runs on while paused)\n"));
    EXPECT_TRUE(indented(0, "without --level/--chapter/--load: main menu"));
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 40);
}

// The game's way out: a rejected command line prints its message, then the
// usage text, and exits with status 2.
struct DriverRun {
    int status = -1;
    std::string out;
    std::string err;
};

DriverRun runDriver(const Args& args) {
    TempDir dir;
    const std::string outPath = (dir / "out").string();
    const std::string errPath = (dir / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> storage = {QZ_SETTINGS_CLI_DRIVER};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    DriverRun run;
    const int spawned = posix_spawn(&pid, storage[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = testkit::readTextFile(outPath);
    run.err = testkit::readTextFile(errPath);
    return run;
}

TEST(CommandLineDriver, ParseErrorsPrintTheUsageAndExitTwo) {
    const std::pair<Args, std::string> cases[] = {
        {{}, "--game-dir is required\n"},
        {{"--help"}, ""},
        {{"--game-dir"}, "missing value for --game-dir\n"},
        {{"--game-dir", "d", "--lang", "ja"}, "--lang / game.language wants en fr de it es nl pl ru cs hu, not 'ja'\n"},
        {{"--game-dir", "d", "--config", "/dev/zero"}, "--config: cannot read /dev/zero\n"},
    };
    for (const auto& [args, message] : cases) {
        const DriverRun run = runDriver(args);
        EXPECT_EQ(run.status, 2) << joined(args);
        EXPECT_EQ(run.err, message + std::string(kUsage)) << joined(args);
        EXPECT_EQ(run.out, "") << joined(args);
    }
}

TEST(CommandLineDriver, AcceptedCommandLineExitsZero) {
    TempDir dir;
    const std::string config = (dir / "config.json").string();
    writeTextFile(config, R"({"game_dir": "/games/cr", "graphics": {"preset": "original"}})");
    const DriverRun run = runDriver({"--config", config, "--lang", "11", "--input-script", "s.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "gameDir=/games/cr\nrenderer=auto\nlanguage=nl\nframes=0\nrenderHz=60\nmsaaSamples=1\n"
                       "configPath=" + config + "\n");
}

} // namespace
} // namespace qz::app
