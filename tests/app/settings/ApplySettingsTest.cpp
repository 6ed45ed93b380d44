#include "app/settings/ApplySettings.h"

#include "TestRig.h"
#include "audio/Mixer.h"
#include "audio/SoundPlayer.h"
#include "formats/text/LocalText.h"
#include "settings/ResolveGraphics.h"
#include "settings/SettingsFile.h"
#include "support/archive/Archive.h"
#include "support/process/InstallProcess.h"
#include "support/archive/LocalText.h"
#include "support/settings/SettingsFiles.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace qz::app {
namespace {

/// A locals.bin whose language names (entries 110..119) start with `prefix`.
std::vector<uint8_t> locals(const std::string& prefix) {
    testkit::LocalsFile file;
    file.strings.resize(120);
    for (int p = 0; p < 10; ++p) file.strings[size_t(110 + p)] = prefix + std::to_string(p);
    return testkit::writeLocals(file);
}

constexpr int32_t kPositionFr = 1, kPositionDe = 3, kPositionRu = 5, kPositionNl = 9;

/// The game application's state around applySettings: an install with
/// English and French text (and a damaged Dutch one), a mixer, a World, a
/// real window and a fake renderer; everything set as at start-up.
class Apply : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        window = test::testWindow(why);
        if (window == nullptr) GTEST_SKIP() << "no window: " << why;
        window->setFullscreen(false);
        window->setSize(1280, 720);
        testkit::writeLocalsArchive(gameDir, {{0, locals("en")}, {1, locals("fr")}, {11, {1, 2}}});
        archives = std::make_unique<vrx::BigfileSet>(gameDir, 1u);
        text = formats::loadLocalText(gameDir, 0);
        options.resolvedGraphics = resolveGraphics(options.graphics);
        menu.musicVolume_ = options.musicVolume;
        menu.sfxVolume_ = options.sfxVolume;
        menu.cinematicVolume_ = options.cinematicVolume;
        syncOptionsMenu(options, menu, sensitivityMemo);
        menu.options_ = optionChoices(options.graphics, displaySettings(options), 0, 0);
        committed = menu.options_;
        appliedControls = options.controls;
        options.savedControls = options.controls;
        rebuildLanguageLabels(menu, text, currentLanguage);
    }

    void apply() {
        SettingsContext c{{options, menu, committed, effects, world.view(), renderer, *window, pending, dirty, log},
                          currentLanguage, text, gameDir, *archives, soundOn ? &sound : nullptr, textChanged, mixer, appliedControls,
                          controlsChanged, sensitivityMemo, brightnessMemo, tailoring};
        applySettings(c);
    }
    /// Starts the game with a settings file at `path` holding `file`.
    void useConfig(const Settings& file) {
        saveSettings(config, file);
        options.configPath = config;
    }
    float gain(int bus) {
        const std::lock_guard lock(mixer.mutex);
        return mixer.busGain[size_t(bus)];
    }

    testkit::TempDir dir;
    std::filesystem::path gameDir = dir / "game";
    std::filesystem::path config = dir / "cfg" / "config.json";
    sdl::SdlWindow* window = nullptr;
    std::unique_ptr<vrx::BigfileSet> archives;
    Options options;
    Menu menu;
    OptionChoices committed;
    bool effects = true;
    test::WorldFields world;
    test::FakeRenderer renderer;
    std::optional<std::string> pending;
    bool dirty = false;
    std::ostringstream log;
    int32_t currentLanguage = 0;
    std::optional<formats::LocalText> text;
    audio::SoundPlayer sound;
    bool soundOn = false;
    bool textChanged = false;
    audio::Mixer mixer;
    ControlSettings appliedControls;
    bool controlsChanged = false;
    int32_t sensitivityMemo = 0;
    int32_t brightnessMemo = 5;
    std::array<int32_t, 4> tailoring = {1, 1, 1, 1};
};

TEST_F(Apply, LanguagesWithoutTheirOwnTextReadEnglish) {
    world.ticks = 9;
    soundOn = true;
    menu.language_ = kPositionRu;
    apply();
    EXPECT_EQ(log.str(), "qz-game: tick 9 language ru (text en)\n");
    EXPECT_EQ(currentLanguage, 9);
    EXPECT_EQ(archives->specMask.load(), 1u << 9) << "the chosen language, not the text language";
    EXPECT_EQ(sound.language, 9);
    EXPECT_TRUE(textChanged);
    EXPECT_EQ(menu.language_, kPositionRu);
    EXPECT_EQ(menu.languages_.front(), "en0");

    log.str("");
    soundOn = false;
    menu.language_ = kPositionFr;
    apply();
    EXPECT_EQ(log.str(), "qz-game: tick 9 language fr (text fr)\n");
    EXPECT_EQ(currentLanguage, 1);
    EXPECT_EQ(sound.language, 9) << "an inactive sound bridge keeps its language";
    ASSERT_EQ(menu.languages_.size(), 10u);
    EXPECT_EQ(menu.languages_[9], "fr9");
    EXPECT_EQ(text->get(110), "fr0");
}

TEST_F(Apply, MissingOrDamagedTextChangesNothing) {
    const std::pair<int32_t, std::string> cases[] = {
        {kPositionDe, "qz-game: language de: no locals.bin\n"},
        {kPositionNl, "qz-game: language nl: locals.bin: truncated header\n"},
    };
    for (const auto& [position, message] : cases) {
        log.str("");
        menu.language_ = position;
        apply();
        EXPECT_EQ(log.str(), message);
        EXPECT_EQ(currentLanguage, 0);
        EXPECT_EQ(archives->specMask.load(), 1u);
        EXPECT_FALSE(textChanged);
        EXPECT_EQ(menu.language_, 0) << "the row goes back to the language in force";
        EXPECT_EQ(text->get(110), "en0");
    }
}

TEST_F(Apply, VolumesApplyAtOnceAndNothingIsWrittenWithoutAFile) {
    menu.musicVolume_ = 3;
    menu.sfxVolume_ = 10;
    menu.cinematicVolume_ = 0;
    apply();
    EXPECT_FLOAT_EQ(gain(2), 0.3f);
    EXPECT_FLOAT_EQ(gain(0), 1.0f);
    EXPECT_FLOAT_EQ(gain(1), 1.0f) << "the cinematic volume is not applied here";
    EXPECT_EQ(log.str(), "");
    EXPECT_FALSE(std::filesystem::exists(config));
    EXPECT_EQ(options.musicVolume, 8) << "the options follow the file only when it is written";
}

TEST_F(Apply, ControlsAreCompiledWhenTheyChange) {
    world.ticks = 4;
    menu.stickLayout_ = 1;
    menu.sensitivity_ = 8;
    menu.invertY_ = true;
    const uint64_t revision = options.controlsRevision;
    apply();
    EXPECT_EQ(options.controlsRevision, revision + 1) << "what is made from the controls is made again";
    EXPECT_EQ(options.controls.moveStick, "right");
    EXPECT_EQ(options.controls.lookStick, "left");
    EXPECT_FLOAT_EQ(options.controls.mouseSensitivity, std::exp2(3.0f / 2.5f));
    EXPECT_EQ(options.compiledBindings, compileBindings(options.controls));
    EXPECT_EQ(appliedControls, options.controls);
    EXPECT_TRUE(controlsChanged);
    EXPECT_EQ(log.str(), "qz-game: tick 4 controls: move right look left sensitivity 2.30 invert x 0 y 1 vibration 1\n");

    log.str("");
    controlsChanged = false;
    options.controls.moveStick = "none";
    menu.stickLayout_ = 4; // custom: the words stay
    apply();
    EXPECT_EQ(options.controls.moveStick, "none");
    EXPECT_EQ(options.controls.lookStick, "left");
    EXPECT_TRUE(controlsChanged);
    log.str("");
    controlsChanged = false;
    apply();
    EXPECT_FALSE(controlsChanged);
    EXPECT_EQ(log.str(), "") << "nothing changed, nothing logged";
    EXPECT_EQ(options.controlsRevision, revision + 2) << "not compiled again";
    // A captured binding (the controls menu applies it at once).
    options.controls.bindings["jump"] = {"J"};
    apply();
    EXPECT_EQ(options.controlsRevision, revision + 3);
    EXPECT_EQ(options.compiledBindings, compileBindings(options.controls));
}

TEST_F(Apply, GameSwitchesReachTheWorldOnEveryCall) {
    menu.trainingText_ = false;
    menu.helperButtons_ = false;
    apply();
    EXPECT_FALSE(world.trainingText);
    EXPECT_FALSE(world.helperButtons);
    menu.helperButtons_ = true;
    apply();
    EXPECT_TRUE(world.helperButtons);
}

TEST_F(Apply, ChangesAreSavedOnceAndTheSecondCallWritesNothing) {
    useConfig(Settings{});
    menu.sfxVolume_ = 2;
    menu.subtitles_ = false;
    menu.language_ = kPositionFr;
    tailoring = {0, 2, 1, 0};
    apply();
    Settings saved = loadSettings(config);
    EXPECT_EQ(saved.sfxVolume, 2);
    EXPECT_FALSE(saved.subtitles);
    EXPECT_EQ(saved.language, "fr");
    EXPECT_EQ(saved.tailoring, tailoring);
    EXPECT_EQ(options.sfxVolume, 2);
    EXPECT_EQ(options.language, "fr");

    std::filesystem::remove(config);
    log.str("");
    apply();
    EXPECT_FALSE(std::filesystem::exists(config)) << "nothing changed since the save";
    EXPECT_EQ(log.str(), "");

    // A captured binding makes the controls differ from the saved ones.
    options.controls.bindings["jump"] = {"J"};
    apply();
    ASSERT_TRUE(std::filesystem::exists(config)) << "written again, from the defaults";
    saved = loadSettings(config);
    EXPECT_EQ(saved.controls.bindings["jump"], std::vector<std::string>{"J"});
    EXPECT_EQ(saved.gameDir, "");
    EXPECT_EQ(saved.sfxVolume, 2);
    EXPECT_EQ(options.savedControls, options.controls);
}

// Only the game's sections are replaced; a Python JSON reader compares the
// rest of the file with what it held.
TEST_F(Apply, BrightnessAloneKeepsTheRestOfTheFile) {
    Settings file;
    file.gameDir = "/games/cairnrunner";
    file.drm = "pc-w\\l4_pool.drm";
    file.updatesEnabled = false;
    file.updateChannel = "beta";
    file.graphics.preset = "original";
    file.graphics.water = "enhanced";
    file.graphics.shadows = false;
    file.graphics.sharpness = 0.8f;
    file.width = 1600;
    useConfig(file);
    const std::string before = testkit::readTextFile(config);
    testkit::writeTextFile(dir / "before.json", before);
    options.graphics.water = "original"; // the game's own copy differs
    menu.brightness_ = 10;
    apply();
    EXPECT_FLOAT_EQ(options.resolvedGraphics.brightness, 2.0f);
    EXPECT_FLOAT_EQ(options.graphics.brightness, 2.0f);

    const char* script = R"(import json, sys
a = json.load(open(sys.argv[1])); b = json.load(open(sys.argv[2]))
for key in ("game_dir", "drm", "updates", "width", "renderer", "fullscreen", "vsync", "fov", "height"):
    assert a[key] == b[key], key
ga = dict(a["graphics"]); gb = dict(b["graphics"])
assert gb.pop("brightness") == 2.0, "brightness"
ga.pop("brightness")
assert ga == gb, (ga, gb)
print("same")
)";
    const auto r = testkit::runProcess({"python3", "-c", script, (dir / "before.json").string(), config.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "same\n");
}

TEST_F(Apply, NewGraphicsChoicesAreSavedWithTheDisplay) {
    Settings file;
    file.gameDir = "/games/cairnrunner";
    useConfig(file);
    menu.options_.water = 2;
    menu.options_.vsync = false;
    apply();
    EXPECT_FALSE(dirty);
    const Settings saved = loadSettings(config);
    EXPECT_EQ(saved.graphics.water, "enhanced");
    EXPECT_FALSE(saved.vsync);
    EXPECT_EQ(saved.gameDir, "/games/cairnrunner");
    EXPECT_EQ(committed, menu.options_);
}

TEST_F(Apply, AFileMadeInvalidIsNeverOverwritten) {
    useConfig(Settings{});
    testkit::writeTextFile(config, "{ not json");
    menu.sfxVolume_ = 1;
    apply();
    const std::string line = log.str();
    EXPECT_EQ(line.rfind("qz-game: saving settings to " + config.string() + ": ", 0), 0u) << line;
    EXPECT_EQ(testkit::readTextFile(config), "{ not json");
    EXPECT_TRUE(options.configPath.empty());
    EXPECT_FLOAT_EQ(gain(0), 0.1f) << "the game keeps what it applied";
    EXPECT_EQ(options.sfxVolume, 8);

    log.str("");
    menu.sfxVolume_ = 4;
    apply();
    EXPECT_EQ(log.str(), "") << "no later call tries again";
    EXPECT_EQ(testkit::readTextFile(config), "{ not json");
}

} // namespace
} // namespace qz::app
