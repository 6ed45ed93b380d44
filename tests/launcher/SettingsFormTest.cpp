// The window over config.json: loading, the merge with what another
// program changed since the last load or save, the checks before writing,
// and the Graphics and Game tabs' rules for showing and storing values.
#include "LauncherKit.h"

#include "input/ActionNames.h"
#include "settings/SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace qz::launcher::test {
namespace {

using app::Settings;

/// A sandbox with a settings file and a window over it.
struct FormCase : ::testing::Test {
    Sandbox sandbox;
    FakeDesktop fake;
    std::unique_ptr<Launcher> window;

    void open(const Settings& file, const QString& gameDir = {}) {
        app::saveSettings(sandbox.config(), file);
        window = makeLauncher(pathsWith(), fake, gameDir);
    }
    /// The game writes the file while the launcher is open.
    void gameWrites(const std::function<void(Settings&)>& change) {
        Settings file = app::loadSettings(sandbox.config());
        change(file);
        app::saveSettings(sandbox.config(), file);
    }
    bool save() { return window->saveSettings(); }
    Settings file() const { return app::loadSettings(sandbox.config()); }
    template <typename T> T* get(const char* name) { return child<T>(*window, name); }
    QTableWidgetItem* bindingCell(const std::string& action) {
        auto* table = get<QTableWidget>("bindings");
        const int row = int(std::find(app::actionNames.begin(), app::actionNames.end(), action) - app::actionNames.begin());
        return table->item(row, 0);
    }
};

TEST_F(FormCase, MissingFileGivesDefaultsAndNamesTheFile) {
    window = makeLauncher(pathsWith(), fake);
    EXPECT_EQ(statusOf(*window), "Config: " + QString::fromStdString(sandbox.config().string()));
    EXPECT_EQ(window->settings, Settings());
    EXPECT_EQ(window->savedSettings, Settings());
    EXPECT_FALSE(fs::exists(sandbox.config())) << "closing writes nothing";
}

TEST_F(FormCase, InvalidFileIsIgnoredAndTheNextSaveWritesAWholeFile) {
    writeText(sandbox.config(), "{ not json");
    window = makeLauncher(pathsWith(), fake);
    EXPECT_TRUE(statusOf(*window).startsWith("config ignored: " + QString::fromStdString(sandbox.config().string()) + ": "))
        << statusOf(*window).toStdString();
    EXPECT_EQ(window->settings, Settings());
    get<QDoubleSpinBox>("fov")->setValue(75);
    ASSERT_TRUE(save());
    Settings expected;
    expected.fov = 75;
    EXPECT_EQ(file(), expected);
}

TEST_F(FormCase, GameDirectoryOfTheRunIsSavedWithoutAnEdit) {
    Settings stored;
    stored.gameDir = "/games/old";
    open(stored, "/games/new");
    EXPECT_EQ(statusOf(*window), "Config: " + QString::fromStdString(sandbox.config().string()));
    EXPECT_EQ(window->savedSettings.gameDir, "/games/old");
    EXPECT_EQ(get<QLineEdit>("gameDir")->text(), "/games/new");
    ASSERT_TRUE(save());
    EXPECT_EQ(file().gameDir, "/games/new");
    EXPECT_EQ(statusOf(*window), "Saved " + QString::fromStdString(sandbox.config().string()));
    EXPECT_EQ(window->savedSettings, window->settings);
}

TEST_F(FormCase, EmptyGameDirectoryOfTheRunKeepsTheFilesOne) {
    Settings stored;
    stored.gameDir = "/games/old";
    open(stored, "");
    EXPECT_EQ(window->settings.gameDir, "/games/old");
}

TEST_F(FormCase, WhatTheGameChangedIsTakenOverUnlessTheLauncherHasNoSayInIt) {
    open(Settings());
    get<QComboBox>("msaa")->setCurrentIndex(3); // "4x"
    gameWrites([](Settings& s) {
        s.fov = 90;
        s.sfxVolume = 3;
        s.language = "de";
        s.graphics.ocean = "procedural";
        s.graphics.effects = false;
        s.controls.invertY = true;
        s.controls.bindings["jump"] = {"J"};
    });
    ASSERT_TRUE(save());
    const Settings saved = file();
    EXPECT_EQ(saved.fov, 90) << "the game's field of view";
    EXPECT_EQ(saved.graphics.msaa, 4) << "the user's MSAA";
    EXPECT_EQ(saved.sfxVolume, 3) << "the game object follows the file";
    EXPECT_EQ(saved.language, "de");
    EXPECT_EQ(get<QComboBox>("language")->currentData().toString(), "de");
    EXPECT_EQ(saved.graphics.ocean, "fft") << "no control: the launcher's loaded value";
    EXPECT_FALSE(saved.graphics.effects) << "no control, taken from the file";
    EXPECT_TRUE(saved.controls.invertY);
    EXPECT_EQ(saved.controls.bindings.at("jump"), std::vector<std::string>{"J"});
    EXPECT_EQ(bindingCell("jump")->text(), "J");
}

TEST_F(FormCase, GameDirectoryStartLevelAndUpdatesAreTheForms) {
    // Whatever the file says of them since the load, edited or not: the
    // form's value is written and the control keeps it.
    Settings stored;
    stored.gameDir = "/games/crd";
    stored.drm = "pc-w\\vessra.drm";
    open(stored);
    get<QLineEdit>("drm")->setText("pc-w\\l4_pool.drm");
    get<QLineEdit>("manifestUrl")->setText("https://mine.invalid/manifest.json");
    gameWrites([](Settings& s) {
        s.gameDir = "/games/other";
        s.drm = "pc-w\\sample_unit.drm";
        s.updatesEnabled = false;
        s.updateChannel = "beta";
        s.manifestUrl = "https://theirs.invalid/manifest.json";
    });
    ASSERT_TRUE(save());
    const Settings saved = file();
    EXPECT_EQ(saved.gameDir, "/games/crd");
    EXPECT_EQ(saved.drm, "pc-w\\l4_pool.drm") << "the user's edit";
    EXPECT_EQ(get<QLineEdit>("drm")->text(), "pc-w\\l4_pool.drm");
    EXPECT_TRUE(saved.updatesEnabled);
    EXPECT_EQ(saved.updateChannel, "stable");
    EXPECT_EQ(saved.manifestUrl, "https://mine.invalid/manifest.json");

    // Unedited: the form's value still goes over the file's.
    gameWrites([](Settings& s) { s.drm = "pc-w\\sample_unit.drm"; });
    ASSERT_TRUE(save());
    EXPECT_EQ(file().drm, "pc-w\\l4_pool.drm");
}

TEST_F(FormCase, FilesValueWinsOverTheUsersEditOfTheSameSetting) {
    open(Settings());
    get<QDoubleSpinBox>("fov")->setValue(100);
    get<QSpinBox>("width")->setValue(1920);
    gameWrites([](Settings& s) { s.fov = 45; });
    ASSERT_TRUE(save());
    EXPECT_EQ(file().fov, 45);
    EXPECT_EQ(file().width, 1920);
    EXPECT_EQ(get<QDoubleSpinBox>("fov")->value(), 45);
}

TEST_F(FormCase, DerivedRayTracingBoxesFollowAChangedMode) {
    open(Settings());
    EXPECT_FALSE(get<QCheckBox>("rtLights")->isChecked());
    gameWrites([](Settings& s) { s.graphics.rt = "full"; });
    ASSERT_TRUE(save());
    EXPECT_TRUE(get<QCheckBox>("rtLights")->isChecked());
    EXPECT_TRUE(get<QCheckBox>("rtAo")->isChecked());
    EXPECT_TRUE(get<QCheckBox>("rtGi")->isChecked());
    const Settings saved = file();
    EXPECT_EQ(saved.graphics.rt, "full");
    EXPECT_FALSE(saved.graphics.rtLights.has_value());
    EXPECT_FALSE(saved.graphics.rtAo.has_value());
}

TEST_F(FormCase, UnknownInputStopsTheSaveAndKeepsTheCell) {
    open(Settings());
    bindingCell("jump")->setText("Space, NoSuchKey");
    gameWrites([](Settings& s) { s.fov = 80; });
    const std::string before = readText(sandbox.config());
    EXPECT_FALSE(save());
    EXPECT_EQ(statusOf(*window), "Not saved: control jump: unknown input 'NoSuchKey'");
    EXPECT_EQ(readText(sandbox.config()), before);
    EXPECT_EQ(bindingCell("jump")->text(), "Space, NoSuchKey");
    EXPECT_EQ(get<QDoubleSpinBox>("fov")->value(), 80) << "the file's change is already shown";
    EXPECT_EQ(window->savedSettings, Settings()) << "the next save compares against the same reference";
}

TEST_F(FormCase, GraphicsValueTheCheckRefusesStopsTheSave) {
    open(Settings());
    window->settings.graphics.ocean = "bogus"; // no control: the working record's value is kept
    const std::string before = readText(sandbox.config());
    EXPECT_FALSE(save());
    EXPECT_EQ(readText(sandbox.config()), before);
    EXPECT_EQ(statusOf(*window), "Not saved: ocean must be fft or procedural, got bogus");
}

TEST_F(FormCase, UnwritableFileKeepsTheReference) {
    writeText(sandbox.root / "blocker", "a file where a directory must be");
    LauncherPaths paths = pathsWith();
    paths.config = sandbox.root / "blocker/config.json";
    window = makeLauncher(paths, fake);
    get<QDoubleSpinBox>("fov")->setValue(70);
    EXPECT_FALSE(save());
    EXPECT_TRUE(statusOf(*window).startsWith("Saving config failed: ")) << statusOf(*window).toStdString();
    EXPECT_EQ(window->savedSettings, Settings());
}

TEST_F(FormCase, GraphicsStoringRulesTable) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> file;
        std::function<void(FormCase&)> edit;
        std::function<void(const Settings&)> check;
    };
    const std::vector<Case> cases = {
        {"unknown water colour shows and stores the first item",
         [](Settings& s) { s.graphics.waterColor = "purple"; }, [](FormCase&) {},
         [](const Settings& s) { EXPECT_EQ(s.graphics.waterColor, "auto"); }},
        {"original preset stores rt auto whatever the selector shows",
         [](Settings& s) { s.graphics.rt = "shadows"; },
         [](FormCase& f) { f.get<QComboBox>("preset")->setCurrentIndex(1); },
         [](const Settings& s) {
             EXPECT_EQ(s.graphics.preset, "original");
             EXPECT_EQ(s.graphics.rt, "auto");
         }},
        {"full with unset options keeps them unset",
         [](Settings& s) { s.graphics.rt = "full"; }, [](FormCase&) {},
         [](const Settings& s) {
             EXPECT_FALSE(s.graphics.rtLights || s.graphics.rtReflections || s.graphics.rtAo || s.graphics.rtGi);
         }},
        {"full switched to shadows stores the checked boxes as true",
         [](Settings& s) { s.graphics.rt = "full"; },
         [](FormCase& f) { f.get<QComboBox>("rt")->setCurrentIndex(2); },
         [](const Settings& s) {
             EXPECT_EQ(s.graphics.rtLights, std::optional(true));
             EXPECT_EQ(s.graphics.rtAo, std::optional(true));
             EXPECT_EQ(s.graphics.rtGi, std::optional(true));
             EXPECT_FALSE(s.graphics.rtReflections.has_value());
         }},
        {"frame generation needs the fsr upscaler",
         [](Settings&) {}, [](FormCase& f) { f.get<QCheckBox>("frameGeneration")->setChecked(true); },
         [](const Settings& s) { EXPECT_FALSE(s.graphics.frameGeneration); }},
        {"field of view outside the range is stored clamped",
         [](Settings& s) { s.fov = 20; }, [](FormCase&) {}, [](const Settings& s) { EXPECT_EQ(s.fov, 30); }},
        {"shaders never store true",
         [](Settings& s) { s.graphics.originalShaders = true; }, [](FormCase&) {},
         [](const Settings& s) { EXPECT_FALSE(s.graphics.originalShaders.has_value()); }},
        {"generic shaders store false",
         [](Settings& s) { s.graphics.originalShaders = false; }, [](FormCase&) {},
         [](const Settings& s) { EXPECT_EQ(s.graphics.originalShaders, std::optional(false)); }},
        {"tri-state selectors",
         [](Settings& s) {
             s.graphics.shadows = false;
             s.graphics.lightShafts = true;
         },
         [](FormCase& f) { f.get<QComboBox>("cineDof")->setCurrentIndex(1); },
         [](const Settings& s) {
             EXPECT_EQ(s.graphics.shadows, std::optional(false));
             EXPECT_EQ(s.graphics.lightShafts, std::optional(true));
             EXPECT_EQ(s.graphics.cineDof, std::optional(true));
         }},
        {"reflections box: partial is unset",
         [](Settings& s) { s.graphics.rtReflections = true; },
         [](FormCase& f) { f.get<QCheckBox>("rtReflections")->setCheckState(Qt::PartiallyChecked); },
         [](const Settings& s) { EXPECT_FALSE(s.graphics.rtReflections.has_value()); }},
        {"language the selector does not offer is saved as English",
         [](Settings& s) { s.language = "ja"; }, [](FormCase&) {},
         [](const Settings& s) { EXPECT_EQ(s.language, "en"); }},
        {"start level and channel are trimmed",
         [](Settings&) {},
         [](FormCase& f) {
             f.get<QLineEdit>("drm")->setText("  pc-w\\vessra.drm ");
             f.get<QComboBox>("channel")->setCurrentText(" beta ");
             f.get<QLineEdit>("gameDir")->setText("  /games/crd  ");
         },
         [](const Settings& s) {
             EXPECT_EQ(s.drm, "pc-w\\vessra.drm");
             EXPECT_EQ(s.updateChannel, "beta");
             EXPECT_EQ(s.gameDir, "/games/crd");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings stored;
        c.file(stored);
        open(stored);
        c.edit(*this);
        ASSERT_TRUE(save()) << statusOf(*window).toStdString();
        c.check(file());
        window.reset();
    }
}

TEST_F(FormCase, EnablingRulesAndResolutionPresets) {
    open(Settings());
    auto* preset = get<QComboBox>("preset");
    auto* upscaler = get<QComboBox>("upscaler");
    EXPECT_TRUE(get<QComboBox>("rt")->isEnabled());
    EXPECT_FALSE(get<QComboBox>("fsrQuality")->isEnabled());
    preset->setCurrentIndex(1);
    upscaler->setCurrentIndex(1);
    for (const char* name : {"rt", "rtQuality"}) EXPECT_FALSE(get<QComboBox>(name)->isEnabled()) << name;
    for (const char* name : {"rtLights", "rtReflections", "rtAo", "rtGi"}) EXPECT_FALSE(get<QCheckBox>(name)->isEnabled());
    EXPECT_TRUE(get<QComboBox>("fsrQuality")->isEnabled());
    EXPECT_TRUE(get<QDoubleSpinBox>("sharpness")->isEnabled());
    EXPECT_TRUE(get<QCheckBox>("frameGeneration")->isEnabled());
    EXPECT_TRUE(get<QCheckBox>("antiLag")->isEnabled());

    auto* presets = get<QComboBox>("resolutionPresets");
    emit presets->activated(3);
    EXPECT_EQ(get<QSpinBox>("width")->value(), 1920);
    EXPECT_EQ(get<QSpinBox>("height")->value(), 1080);
    emit presets->activated(0);
    EXPECT_EQ(get<QSpinBox>("width")->value(), 1920);
    EXPECT_EQ(presets->itemText(3), QString("1920 × 1080"));
}

} // namespace
} // namespace qz::launcher::test
