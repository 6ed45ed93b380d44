#include "settings/SettingsFile.h"

#include "base/AtomicWrite.h"

#include "support/archive/Archive.h"
#include "support/settings/SettingsFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace qz::app {
namespace {

using nlohmann::json;
using testkit::readTextFile;
using testkit::TempDir;
using testkit::writeTextFile;
using Strings = std::vector<std::string>;

/// The message of the JSON library's own exception for `operation`, so that
/// the cases below state the library's wording without copying it.
std::string libraryMessage(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const json::exception& e) {
        return e.what();
    }
    return "no library error";
}

std::string parseMessage(const std::string& text) {
    return libraryMessage([&] { json parsed = json::parse(text); });
}

std::string typeMessage(const json& value, const std::function<void(const json&)>& use) {
    return libraryMessage([&] { use(value); });
}

class SettingsFile : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path path = dir / "config.json";

    Settings loadText(const std::string& text) {
        writeTextFile(path, text);
        return loadSettings(path);
    }

    std::string loadError(const std::string& text) {
        try {
            loadText(text);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "loaded";
    }
};

TEST_F(SettingsFile, RejectedFilesAndTheirMessages) {
    const auto asString = [](const json& v) { (void)v.get<std::string>(); };
    const auto asBool = [](const json& v) { (void)v.get<bool>(); };
    const auto asNumber = [](const json& v) { (void)v.get<double>(); };
    const auto asList = [](const json& v) { (void)v.get<Strings>(); };
    const auto valueOf = [](const json& v) { (void)v.value("key", 0); };
    const auto atIndex = [](size_t i) { return [i](const json& v) { (void)v.at(i); }; };
    struct Case {
        const char* what;
        std::string text;
        std::string message; // after the path and ": "
    };
    const Case cases[] = {
        {"empty file", "", parseMessage("")},
        {"white space only", " \n\t\n", parseMessage(" \n\t\n")},
        {"comment", "// settings\n{}", parseMessage("// settings\n{}")},
        {"trailing text", "{} {}", parseMessage("{} {}")},
        {"trailing comma", R"({"width": 800,})", parseMessage(R"({"width": 800,})")},
        {"bad UTF-8", "{\"game_dir\": \"\xC3\x28\"}", parseMessage("{\"game_dir\": \"\xC3\x28\"}")},
        {"array document", "[1, 2]", typeMessage(json::array({1, 2}), valueOf)},
        {"string document", "\"config\"", typeMessage(json("config"), valueOf)},
        {"null document", "null", typeMessage(json(nullptr), valueOf)},
        {"game_dir number", R"({"game_dir": 5})", typeMessage(json(5), asString)},
        {"fullscreen 1", R"({"fullscreen": 1})", typeMessage(json(1), asBool)},
        {"width string", R"({"width": "800"})", typeMessage(json("800"), asNumber)},
        {"width null", R"({"width": null})", typeMessage(json(nullptr), asNumber)},
        {"updates enabled", R"({"updates": {"enabled": "yes"}})", typeMessage(json("yes"), asBool)},
        {"updates array", R"({"updates": []})", typeMessage(json::array(), valueOf)},
        {"renderer", R"({"renderer": "metal"})", "renderer must be auto, opengl or vulkan"},
        {"renderer case", R"({"renderer": "OpenGL"})", "renderer must be auto, opengl or vulkan"},
        {"renderer before size", R"({"renderer": "x", "width": 0})", "renderer must be auto, opengl or vulkan"},
        {"width 0", R"({"width": 0})", "bad width/height/fov"},
        {"width 0.9", R"({"width": 0.9})", "bad width/height/fov"},
        {"height -5", R"({"height": -5})", "bad width/height/fov"},
        {"fov 179", R"({"fov": 179})", "bad width/height/fov"},
        {"fov 1", R"({"fov": 1})", "bad width/height/fov"},
        {"fov beyond float", R"({"fov": 1e39})", "bad width/height/fov"},
        {"sensitivity 0.09", R"({"controls": {"mouse_sensitivity": 0.09}})",
         "controls.mouse_sensitivity must be 0.1..10"},
        {"sensitivity 10.01", R"({"controls": {"mouse_sensitivity": 10.01}})",
         "controls.mouse_sensitivity must be 0.1..10"},
        {"size before sensitivity", R"({"fov": 200, "controls": {"mouse_sensitivity": 0}})", "bad width/height/fov"},
        {"move stick", R"({"controls": {"move_stick": "up"}})",
         "controls.move_stick / look_stick must be left, right or none"},
        {"look stick case", R"({"controls": {"look_stick": "Left"}})",
         "controls.move_stick / look_stick must be left, right or none"},
        {"unknown action", R"({"controls": {"bindings": {"dance": ["K"]}}})", "unknown control action dance"},
        {"bindings array", R"({"controls": {"bindings": [["W"]]}})", "unknown control action 0"},
        {"binding string", R"({"controls": {"bindings": {"jump": "Space"}}})", typeMessage(json("Space"), asList)},
        {"binding number", R"({"controls": {"bindings": {"jump": ["Space", 3]}}})",
         typeMessage(json::array({"Space", 3}), asList)},
        {"invert_y number", R"({"controls": {"invert_y": 0}})", typeMessage(json(0), asBool)},
        {"sfx 11", R"({"game": {"sfx_volume": 11}})", "game.sfx_volume must be 0..10"},
        {"sfx -1", R"({"game": {"sfx_volume": -1}})", "game.sfx_volume must be 0..10"},
        {"music 11.2", R"({"game": {"music_volume": 11.2}})",
         "game.music_volume must be 0..10"},
        {"cinematic -1", R"({"game": {"cinematic_volume": -1}})",
         "game.cinematic_volume must be 0..10"},
        {"volume beyond int32 saturates", R"({"game": {"sfx_volume": 4294967301}})",
         "game.sfx_volume must be 0..10"},
        {"first volume first", R"({"game": {"cinematic_volume": 99, "sfx_volume": 99}})",
         "game.sfx_volume must be 0..10"},
        {"volume before tailoring", R"({"game": {"tailoring": [9, 9, 9, 9], "music_volume": 99}})",
         "game.music_volume must be 0..10"},
        {"game not object", R"({"game": 5})", typeMessage(json(5), valueOf)},
        {"tailoring short", R"({"game": {"tailoring": [1, 1]}})", typeMessage(json::array({1, 1}), atIndex(2))},
        {"tailoring string", R"({"game": {"tailoring": "1111"}})", typeMessage(json("1111"), atIndex(0))},
        {"tailoring element", R"({"game": {"tailoring": [1, "2", 1, 1]}})", typeMessage(json("2"), asNumber)},
        {"tailoring 3", R"({"game": {"tailoring": [1, 1, 1, 3]}})", "game.tailoring levels must be 0..2"},
        {"tailoring -1", R"({"game": {"tailoring": [-1, 1, 1, 1]}})", "game.tailoring levels must be 0..2"},
        {"language number", R"({"game": {"language": 0}})", typeMessage(json(0), asString)},
        {"rt under original", R"({"graphics": {"preset": "original", "rt": "full"}})",
         "rt needs the enhanced preset"},
        {"graphics word", R"({"graphics": {"ocean": "calm"}})", "ocean must be fft or procedural, got calm"},
        {"graphics msaa", R"({"graphics": {"msaa": 3}})", "msaa must be 1, 2, 4 or 8"},
        {"graphics optional", R"({"graphics": {"shadows": "on"}})", typeMessage(json("on"), asBool)},
        {"graphics optional null", R"({"graphics": {"rt_gi": null}})", typeMessage(json(nullptr), asBool)},
        {"graphics array", R"({"graphics": []})", typeMessage(json::array(), valueOf)},
        {"sensitivity before graphics", R"({"graphics": {"ocean": "x"}, "controls": {"mouse_sensitivity": 20}})",
         "controls.mouse_sensitivity must be 0.1..10"},
    };
    for (const Case& c : cases) EXPECT_EQ(loadError(c.text), path.string() + ": " + c.message) << c.what;
}

TEST_F(SettingsFile, AcceptedFiles) {
    struct Case {
        const char* what;
        std::string text;
        std::function<void(Settings&)> expect; // edits the defaults into the expected record
    };
    const Case cases[] = {
        {"empty object", "{}", [](Settings&) {}},
        {"white space around", " \n{ }\n\n", [](Settings&) {}},
        {"width truncates", R"({"width": 1600.7, "height": 900.99})",
         [](Settings& s) {
             s.width = 1600;
             s.height = 900;
         }},
        {"booleans count as numbers", R"({"height": true, "game": {"sfx_volume": true, "music_volume": false}})",
         [](Settings& s) {
             s.height = 1;
             s.sfxVolume = 1;
             s.musicVolume = 0;
         }},
        {"huge width saturates", R"({"width": 1e300})", [](Settings& s) { s.width = 2147483647; }},
        {"fov 178.9", R"({"fov": 178.9})", [](Settings& s) { s.fov = 178.9f; }},
        {"sensitivity bounds", R"({"controls": {"mouse_sensitivity": 0.1}})",
         [](Settings& s) { s.controls.mouseSensitivity = 0.1f; }},
        {"sensitivity 10", R"({"controls": {"mouse_sensitivity": 10}})",
         [](Settings& s) { s.controls.mouseSensitivity = 10.0f; }},
        {"volume -0.9 truncates to 0", R"({"game": {"cinematic_volume": -0.9}})",
         [](Settings& s) { s.cinematicVolume = 0; }},
        {"tailoring of five", R"({"game": {"tailoring": [0, 2, 1.5, 0, 9]}})",
         [](Settings& s) { s.tailoring = {0, 2, 1, 0}; }},
        {"any language", R"({"game": {"language": "klingon"}})", [](Settings& s) { s.language = "klingon"; }},
        {"unknown and misplaced keys", R"({"extra": 1, "sfx_volume": 99, "game": {"width": 3}, "graphics": {"x": 0}})",
         [](Settings&) {}},
        {"strings", R"({"game_dir": "/games/cr", "drm": "pc-w\\l4_pool.drm", "updates": {"channel": "beta"}})",
         [](Settings& s) {
             s.gameDir = "/games/cr";
             s.drm = "pc-w\\l4_pool.drm";
             s.updateChannel = "beta";
         }},
        {"optional false is set", R"({"graphics": {"shadows": false, "rt_ao": true}})",
         [](Settings& s) {
             s.graphics.shadows = false;
             s.graphics.rtAo = true;
         }},
        {"sticks", R"({"controls": {"move_stick": "none", "look_stick": "left", "invert_x": true}})",
         [](Settings& s) {
             s.controls.moveStick = "none";
             s.controls.lookStick = "left";
             s.controls.invertX = true;
         }},
        {"custom, empty and unchecked lists",
         R"({"controls": {"bindings": {"jump": ["Pad a"], "fire": [], "heal": ["No Such Key"]}}})",
         [](Settings& s) {
             s.controls.bindings["jump"] = {"Pad a"};
             s.controls.bindings["fire"] = {};
             s.controls.bindings["heal"] = {"No Such Key"};
         }},
        {"former defaults keep the current ones",
         R"({"controls": {"bindings": {"walk": ["Left Shift", "Right Shift", "Pad leftshoulder"],
             "grenade": ["R", "Pad dpdown"], "switch": ["Z", "Pad rightstick"], "pda": ["1"],
             "hint": ["T"]}}})",
         [](Settings&) {}},
        {"former default lists in another order are applied",
         R"({"controls": {"bindings": {"switch": ["Pad rightstick", "Z"], "pda": ["Tab", "1"],
             "walk": ["Left Shift", "Right Shift"]}}})",
         [](Settings& s) {
             s.controls.bindings["switch"] = {"Pad rightstick", "Z"};
             s.controls.bindings["pda"] = {"Tab", "1"};
             s.controls.bindings["walk"] = {"Left Shift", "Right Shift"};
         }},
        {"bindings null", R"({"controls": {"bindings": null}})", [](Settings&) {}},
        {"original preset", R"({"graphics": {"preset": "original", "rt": "auto", "msaa": 8}})",
         [](Settings& s) {
             s.graphics.preset = "original";
             s.graphics.msaa = 8;
         }},
    };
    for (const Case& c : cases) {
        Settings expected;
        c.expect(expected);
        Settings loaded;
        try {
            loaded = loadText(c.text);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
            continue;
        }
        EXPECT_EQ(loaded, expected) << c.what;
    }
}

TEST_F(SettingsFile, MissingFileGivesDefaults) {
    EXPECT_EQ(loadSettings(dir / "none.json"), Settings());
    EXPECT_EQ(loadSettings(dir / "no" / "such" / "dir.json"), Settings());
    EXPECT_FALSE(std::filesystem::exists(dir / "none.json")) << "reading creates nothing";
}

TEST_F(SettingsFile, UnreadablePaths) {
    const auto error = [](const std::filesystem::path& p) -> std::string {
        try {
            loadSettings(p);
        } catch (const std::filesystem::filesystem_error&) {
            return "file system error";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "loaded";
    };
    std::filesystem::create_directory(dir / "folder.json");
    EXPECT_EQ(error(dir / "folder.json"), "cannot read " + (dir / "folder.json").string());
    EXPECT_EQ(error("/dev/zero"), "cannot read /dev/zero") << "endless device";
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    EXPECT_EQ(error(dir / "fifo.json"), "cannot read " + (dir / "fifo.json").string()) << "does not wait";
    std::filesystem::create_symlink("loop.json", dir / "loop.json");
    EXPECT_EQ(error(dir / "loop.json"), "file system error");
}

TEST_F(SettingsFile, RejectedFileIsLeftAsItWas) {
    const std::string text = R"({"width": 0, "game_dir": "/keep/me"})";
    writeTextFile(path, text);
    EXPECT_THROW(loadSettings(path), std::runtime_error);
    EXPECT_EQ(readTextFile(path), text);
}

// Writing.

Settings richSettings() {
    Settings s;
    s.gameDir = "/home/jörg/Spiele/Cairnrunner"; // written unescaped
    s.drm = "pc-w\\l4_pool.drm";
    s.renderer = "vulkan";
    s.width = 2560;
    s.height = 1440;
    s.fullscreen = true;
    s.fov = 72.5f;
    s.vsync = false;
    s.updatesEnabled = false;
    s.updateChannel = "beta";
    s.manifestUrl = "https://example.invalid/m.json";
    GraphicsSettings& g = s.graphics;
    g.preset = "enhanced";
    g.msaa = 8;
    g.shadows = false;
    g.fxaa = true;
    g.hdr = false;
    g.rt = "full";
    g.rtQuality = "high";
    g.rtLights = true;
    g.rtReflections = false;
    g.rtAo = true;
    g.rtGi = false;
    g.originalShaders = false;
    g.water = "enhanced";
    g.waterDetail = "high";
    g.waterColor = "coral_lagoon";
    g.ocean = "procedural";
    g.atmosphere = "high";
    g.lightShafts = false;
    g.cineDof = true;
    g.weather = "snow";
    g.brightness = 1.2f;
    g.tonemap = "agx";
    g.upscaler = "fsr";
    g.fsrQuality = "balanced";
    g.sharpness = 0.3f;
    g.frameGeneration = true;
    g.effects = false;
    g.antiLag = true;
    ControlSettings& c = s.controls;
    c.bindings["jump"] = {"Pad a", "Keypad 0"};
    c.bindings["switch"] = {"Mouse Middle"};
    c.bindings["pause"] = {};
    c.mouseSensitivity = 0.1f;
    c.invertY = true;
    c.invertX = true;
    c.moveStick = "right";
    c.lookStick = "none";
    c.vibration = false;
    s.sfxVolume = 0;
    s.musicVolume = 10;
    s.cinematicVolume = 3;
    s.subtitles = false;
    s.reticles = false;
    s.helperButtons = false;
    s.trainingText = false;
    s.language = "cs";
    s.tailoring = {0, 2, 1, 0};
    return s;
}

TEST_F(SettingsFile, DefaultsAreWrittenByteForByte) {
    saveSettings(path, Settings());
    EXPECT_EQ(readTextFile(path), testkit::defaultSettingsText());
    EXPECT_EQ(loadSettings(path), Settings());
}

TEST_F(SettingsFile, RoundTripGivesTheSameRecordAndText) {
    for (const Settings& original : {Settings(), richSettings()}) {
        saveSettings(path, original);
        const std::string first = readTextFile(path);
        const Settings loaded = loadSettings(path);
        EXPECT_EQ(loaded, original);
        saveSettings(path, loaded);
        EXPECT_EQ(readTextFile(path), first);
        EXPECT_FALSE(std::filesystem::exists(dir / "config.json.tmp"));
    }
}

TEST_F(SettingsFile, NumbersAndOptionalKeysAsWritten) {
    saveSettings(path, richSettings());
    const std::string text = readTextFile(path);
    EXPECT_NE(text.find("\"brightness\": 1.2000000476837158,"), std::string::npos);
    EXPECT_NE(text.find("\"mouse_sensitivity\": 0.10000000149011612,"), std::string::npos);
    EXPECT_NE(text.find("\"fov\": 72.5,"), std::string::npos);
    EXPECT_NE(text.find("\"game_dir\": \"/home/jörg/Spiele/Cairnrunner\","), std::string::npos);
    EXPECT_NE(text.find("\"drm\": \"pc-w\\\\l4_pool.drm\","), std::string::npos);
    EXPECT_NE(text.find("\"pause\": [],"), std::string::npos);
    EXPECT_NE(text.find("\"shadows\": false,"), std::string::npos);
    EXPECT_EQ(loadSettings(path).controls.mouseSensitivity, 0.1f);

    // A record read from a file without optional keys is written without them.
    writeTextFile(path, R"({"graphics": {"hdr": true}})");
    saveSettings(path, loadSettings(path));
    const json written = json::parse(readTextFile(path));
    EXPECT_EQ(written["graphics"]["hdr"], true);
    for (const char* key : {"shadows", "fxaa", "rt_lights", "rt_reflections", "rt_ao", "rt_gi", "original_shaders",
                            "light_shafts", "cine_dof"})
        EXPECT_FALSE(written["graphics"].contains(key)) << key;
    EXPECT_EQ(written["fov"].dump(), "60.0");
}

// The layout rules checked against an independent JSON writer: Python's
// json module with sorted keys, two-space indentation and no escaping of
// non-ASCII characters, floats in their shortest round-trip form.
TEST_F(SettingsFile, LayoutMatchesAnIndependentWriter) {
    if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    saveSettings(path, richSettings());
    const std::filesystem::path reformatted = dir / "python.json";
    const std::string command = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\")); "
                                "open(sys.argv[2], \"w\", encoding=\"utf-8\").write(json.dumps(d, indent=2, "
                                "sort_keys=True, ensure_ascii=False) + \"\\n\")' '" +
                                path.string() + "' '" + reformatted.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readTextFile(path), readTextFile(reformatted));
}

TEST_F(SettingsFile, SavingCreatesMissingDirectories) {
    const std::filesystem::path nested = dir / "a" / "b" / "config.json";
    saveSettings(nested, richSettings());
    EXPECT_EQ(loadSettings(nested), richSettings());
}

TEST_F(SettingsFile, FailedWritesLeaveTheOldFile) {
    saveSettings(path, Settings());
    const std::string old = readTextFile(path);

    // The temporary file cannot be made.
    std::filesystem::create_directories(dir / "config.json.tmp" / "occupied");
    try {
        saveSettings(path, richSettings());
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + (dir / "config.json.tmp").string());
    }
    EXPECT_EQ(readTextFile(path), old);
    std::filesystem::remove_all(dir / "config.json.tmp");

    // A string that is not UTF-8 cannot be written as JSON.
    Settings bad = richSettings();
    bad.gameDir = "/games/\xFF\xFE";
    EXPECT_THROW(saveSettings(path, bad), json::exception);
    EXPECT_EQ(readTextFile(path), old);
    EXPECT_FALSE(std::filesystem::exists(dir / "config.json.tmp"));

    // The rename fails: the target is a directory that is not empty.
    const std::filesystem::path folder = dir / "folder";
    std::filesystem::create_directories(folder / "inside");
    EXPECT_THROW(saveSettings(folder, Settings()), std::filesystem::filesystem_error);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.tmp")) << "a failed write leaves no temporary file";
}

// A crash after the temporary file is written and before it is renamed: a
// child process writes the new settings and is killed at that point.
TEST_F(SettingsFile, CrashBeforeTheRenameKeepsTheOldFile) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child shares this test's directory
    Settings old;
    old.gameDir = "/old";
    saveSettings(path, old);
    const std::string oldText = readTextFile(path);
    const std::string newText = std::string(testkit::defaultSettingsText());

    EXPECT_EXIT(
        {
            writeTemporaryFile(path, newText);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    EXPECT_EQ(readTextFile(path), oldText);
    EXPECT_EQ(loadSettings(path), old);
    EXPECT_EQ(readTextFile(dir / "config.json.tmp"), newText) << "the new text reached the disk before the crash";

    Settings next;
    next.gameDir = "/next";
    saveSettings(path, next); // over the leftover temporary file
    EXPECT_EQ(loadSettings(path), next);
    EXPECT_FALSE(std::filesystem::exists(dir / "config.json.tmp"));
}

TEST_F(SettingsFile, AtomicWriteSteps) {
    EXPECT_EQ(temporaryPathFor("/etc/qz/config.json"), std::filesystem::path("/etc/qz/config.json.tmp"));
    writeTextFile(path, "old");
    writeTemporaryFile(path, "new");
    EXPECT_EQ(readTextFile(path), "old");
    EXPECT_EQ(readTextFile(temporaryPathFor(path)), "new");
    writeFileAtomically(path, "newer"); // over the leftover
    EXPECT_EQ(readTextFile(path), "newer");
    EXPECT_FALSE(std::filesystem::exists(temporaryPathFor(path)));

    // A symbolic link left where the temporary file goes is replaced, not
    // followed.
    const std::filesystem::path victim = dir / "victim";
    writeTextFile(victim, "precious");
    std::filesystem::create_symlink(victim, temporaryPathFor(path));
    writeFileAtomically(path, "newest");
    EXPECT_EQ(readTextFile(victim), "precious");
    EXPECT_EQ(readTextFile(path), "newest");
}

} // namespace
} // namespace qz::app
