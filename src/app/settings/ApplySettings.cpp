#include "app/settings/ApplySettings.h"

#include "audio/Mixer.h"
#include "audio/SoundPlayer.h"
#include "formats/text/Language.h"
#include "formats/text/LocalText.h"
#include "input/CompiledBindings.h"
#include "settings/NameTables.h"
#include "settings/SettingsFile.h"
#include "vrx/BigfileSet.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

namespace qz::app {
namespace {

constexpr int kLanguageLabelFirst = 110;

/// The game values as the settings file records them.
struct GameValues {
    int32_t sfxVolume = 0;
    int32_t musicVolume = 0;
    int32_t cinematicVolume = 0;
    bool subtitles = false;
    bool reticles = false;
    bool helperButtons = false;
    bool trainingText = false;
    std::string language;
    std::array<int32_t, 4> tailoring{};

    friend bool operator==(const GameValues&, const GameValues&) = default;
};

template <typename Record>
GameValues valuesOf(const Record& r) {
    return {r.sfxVolume, r.musicVolume, r.cinematicVolume, r.subtitles, r.reticles,
            r.helperButtons, r.trainingText, r.language, r.tailoring};
}

template <typename Record>
void store(Record& r, const GameValues& v) {
    r.sfxVolume = v.sfxVolume;
    r.musicVolume = v.musicVolume;
    r.cinematicVolume = v.cinematicVolume;
    r.subtitles = v.subtitles;
    r.reticles = v.reticles;
    r.helperButtons = v.helperButtons;
    r.trainingText = v.trainingText;
    r.language = v.language;
    r.tailoring = v.tailoring;
}

std::string code(int32_t language) { return std::string(formats::languageCode(unsigned(language))); }

/// Languages whose texts the game has; the others read the English ones.
int32_t textLanguage(int32_t language) {
    switch (language) {
    case 1: case 2: case 3: case 4: case 11: return language;
    default: return 0;
    }
}

void applyLanguage(SettingsContext& c) {
    Menu& menu = c.graphics.menu;
    if (menu.language_ < 0 || size_t(menu.language_) >= kMenuLanguages.size()) return;
    const int32_t chosen = kMenuLanguages[size_t(menu.language_)];
    if (chosen == c.currentLanguage) return;
    const int32_t text = textLanguage(chosen);
    try {
        std::optional<formats::LocalText> loaded = formats::loadLocalText(c.gameDir, unsigned(text));
        if (!loaded) {
            c.graphics.log << "qz-game: language " << code(chosen) << ": no locals.bin\n";
        } else {
            c.currentLanguage = chosen;
            c.text = std::move(loaded);
            c.textChanged = true;
            c.archives.specMask = formats::languageSpecMask(unsigned(chosen));
            if (c.soundPlayer) c.soundPlayer->language = chosen;
            c.graphics.log << "qz-game: tick " << c.graphics.world.ticks << " language " << code(chosen) << " (text "
                           << code(text) << ")\n";
        }
    } catch (const std::exception& e) {
        // A damaged locals.bin: reported like a missing one, nothing changes.
        c.graphics.log << "qz-game: language " << code(chosen) << ": " << e.what() << "\n";
    }
    rebuildLanguageLabels(menu, c.text, c.currentLanguage);
}

void applyVolumes(SettingsContext& c) {
    const Menu& menu = c.graphics.menu;
    {
        const std::lock_guard lock(c.mixer.mutex);
        c.mixer.busGain[2] = float(menu.musicVolume_) / 10.0f;
    }
    const std::lock_guard lock(c.mixer.mutex);
    c.mixer.busGain[0] = float(menu.sfxVolume_) / 10.0f;
}

void applyControls(SettingsContext& c) {
    const Menu& menu = c.graphics.menu;
    Options& o = c.graphics.options;
    ControlSettings& controls = o.controls;
    controls.invertY = menu.invertY_;
    controls.invertX = menu.invertX_;
    controls.vibration = menu.vibration_;
    if (menu.sensitivity_ != c.sensitivityMemo) {
        c.sensitivityMemo = menu.sensitivity_;
        controls.mouseSensitivity = std::exp2(float(menu.sensitivity_ - 5) / 2.5f);
    }
    if (menu.stickLayout_ >= 0 && size_t(menu.stickLayout_) < kStickLayouts.size()) {
        controls.moveStick = std::string(kStickLayouts[size_t(menu.stickLayout_)].moveStick);
        controls.lookStick = std::string(kStickLayouts[size_t(menu.stickLayout_)].lookStick);
    }
    if (controls == c.appliedControls) return;
    o.compiledBindings = compileBindings(controls);
    ++o.controlsRevision;
    c.appliedControls = controls;
    c.controlsChanged = true;
    char line[256];
    std::snprintf(line, sizeof line,
                  "qz-game: tick %llu controls: move %s look %s sensitivity %.2f invert x %d y %d vibration %d\n",
                  static_cast<unsigned long long>(c.graphics.world.ticks), controls.moveStick.c_str(),
                  controls.lookStick.c_str(), double(controls.mouseSensitivity), controls.invertX ? 1 : 0,
                  controls.invertY ? 1 : 0, controls.vibration ? 1 : 0);
    c.graphics.log << line;
}

void applyBrightness(SettingsContext& c) {
    const int32_t step = c.graphics.menu.brightness_;
    if (step == c.brightnessMemo) return;
    c.brightnessMemo = step;
    c.graphics.options.resolvedGraphics.brightness = 0.5f * std::exp2(float(step) / 5.0f);
}

GameValues menuValues(const SettingsContext& c) {
    const Menu& m = c.graphics.menu;
    return {m.sfxVolume_, m.musicVolume_, m.cinematicVolume_, m.subtitles_, m.reticles_, m.helperButtons_, m.trainingText_,
            code(c.currentLanguage), c.tailoring};
}

/// Step 7: rewrites the settings file when something it records changed.
/// The options take the written values only once the file is written.
void save(SettingsContext& c, const GameValues& values) {
    Options& o = c.graphics.options;
    bool& dirty = c.graphics.graphicsDirty;
    if (o.configPath.empty()) return;
    const float brightness = o.resolvedGraphics.brightness;
    if (values == valuesOf(o) && o.controls == o.savedControls && brightness == o.graphics.brightness && !dirty)
        return;
    try {
        Settings file = loadSettings(o.configPath);
        store(file, values);
        file.controls = o.controls;
        if (dirty) {
            file.graphics = o.graphics;
            file.renderer = o.renderer;
            file.width = o.width;
            file.height = o.height;
            file.fullscreen = o.fullscreen;
            file.fov = o.fov;
            file.vsync = o.vsync;
        }
        file.graphics.brightness = brightness;
        saveSettings(o.configPath, file);
        store(o, values);
        o.savedControls = o.controls;
        o.graphics.brightness = brightness;
        dirty = false;
    } catch (const std::exception& e) {
        c.graphics.log << "qz-game: saving settings to " << o.configPath.string() << ": " << e.what() << "\n";
        o.configPath.clear();
    }
}

} // namespace

void rebuildLanguageLabels(Menu& menu, const std::optional<formats::LocalText>& text, int32_t currentLanguage) {
    menu.languages_.clear();
    menu.language_ = 0;
    for (size_t p = 0; p < kMenuLanguages.size(); ++p) {
        menu.languages_.emplace_back(text ? text->get(kLanguageLabelFirst + int(p)) : std::string_view());
        if (kMenuLanguages[p] == currentLanguage) menu.language_ = int32_t(p);
    }
}

void applySettings(SettingsContext& c) {
    applyLanguage(c);
    applyVolumes(c);
    applyControls(c);
    applyBrightness(c);
    if (c.graphics.menu.options_ != c.graphics.committed) applyGraphicsChoices(c.graphics);
    const GameValues values = menuValues(c);
    c.graphics.world.setSwitches(values.trainingText, values.helperButtons);
    save(c, values);
}

} // namespace qz::app
