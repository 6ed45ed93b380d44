// The game program's side of the menus: the menu filled from the settings at
// start-up, the settings applied after every menu input, and the menu
// actions run with what they work on.

#include "app/front/HelpHints.h"
#include "app/front/HudUpdate.h"
#include "app/game/GameProgram.h"

#include "app/settings/GraphicsChoices.h"
#include "settings/BindingLabels.h"
#include "game/world/unit/Chapters.h"
#include "save/SaveSlot.h"
#include "save/SaveStorage.h"
#include "sdl/SdlWindow.h"
#include "settings/OptionChoices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace qz::app {
namespace {

/// The extras galleries of the general bank's five menu lists: name text,
/// unlock condition, picture and movie.
ExtrasLists extrasOf(const formats::GeneralBankLists& bank) {
    ExtrasLists lists;
    const std::vector<formats::BankEntry>* sources[5] = {&bank.list6, &bank.list5, &bank.list7, &bank.list4,
                                                          &bank.list9};
    for (size_t i = 0; i < 5; ++i)
        for (const formats::BankEntry& e : *sources[i])
            lists[i].push_back(ExtrasEntry{int16_t(e.key), e.value, e.name, e.secondName});
    return lists;
}

void logLine(const std::string& line) { std::fputs(line.c_str(), stderr); }

} // namespace

SettingsContext GameProgram::settingsContext() {
    MenuSettingsState& s = front.settings;
    game::World& w = *world;
    const auto setBaseFov = [cameras = &w.cameras()](float fov) { cameras->setBaseFov(fov); };
    const auto setSwitches = [switches = &w.switches()](bool training, bool helpers) {
        switches->set(training, helpers);
    };
    return SettingsContext{
        GraphicsContext{options, front.menu, s.committed, options.resolvedGraphics.effects,
                        WorldSettings{w.ticks(), setBaseFov, setSwitches}, *display.renderer,
                        *display.window, loop.pendingRenderer, s.graphicsDirty, std::cerr},
        start.language,
        text,
        options.gameDir,
        *archives,
        sound.gameSound ? &sound.gameSound->player() : nullptr,
        s.textChanged,
        *sound.mixer,
        s.appliedControls,
        s.controlsChanged,
        s.sensitivityMemo,
        s.brightnessMemo,
        options.tailoring};
}

void GameProgram::syncOptionsMenu() { app::syncOptionsMenu(options, front.menu, front.settings.sensitivityMemo); }

void GameProgram::applySettings() {
    if (!display.renderer || !display.window || !sound.mixer) return;
    SettingsContext context = settingsContext();
    app::applySettings(context);
}

void GameProgram::fillMenu() {
    Menu& m = front.menu;
    m.musicVolume_ = options.musicVolume;
    m.sfxVolume_ = options.sfxVolume;
    m.cinematicVolume_ = options.cinematicVolume;
    m.subtitles_ = options.subtitles;
    m.reticles_ = options.reticles;
    m.helperButtons_ = options.helperButtons;
    m.trainingText_ = options.trainingText;
    m.tailoring_ = options.tailoring;
    const auto& t = options.tailoring;
    if (t[0] == t[1] && t[1] == t[2] && t[2] == t[3]) m.difficulty_ = std::clamp(t[0], 0, 2);
    int32_t desktopWidth = 0, desktopHeight = 0;
    if (display.window) {
        const sdl::PixelSize desktop = display.window->desktopSize();
        desktopWidth = desktop.width;
        desktopHeight = desktop.height;
    }
    m.options_ = optionChoices(options.graphics, displaySettings(options), desktopWidth, desktopHeight);
    if (display.renderer) fillRendererAvailability(m.options_, *display.renderer);
    front.settings.committed = m.options_;
    front.settings.appliedControls = options.controls;
    syncOptionsMenu();
    const float brightness = options.resolvedGraphics.brightness;
    m.brightness_ = roundClamped(5.0 * std::log2(2.0 * double(brightness)), 0, 10);
    front.settings.brightnessMemo = m.brightness_;
    rebuildLanguageLabels(m, text, start.language);
    if (input.state.activePad == 0) m.padName_ = text ? std::string(text->get(7)) : std::string();
    m.slots_ = menuSlots();
    if (front.generalBank.present) {
        front.extras = extrasOf(front.generalBank);
        m.extras_ = &front.extras;
    }
}

MenuActionContext GameProgram::menuActionContext() {
    MenuActionContext c{front.menu,
                        world,
                        options.tailoring,
                        options.controls,
                        options.noMovies,
                        front.labelGamepad,
                        front.settings.textChanged,
                        front.settings.controlsChanged,
                        loop.running,
                        tickState.lastChapter,
                        tickState.autosaveKey,
                        front.mapView};
    if (sound.gameSound) c.sounds = &sound.gameSound->sounds();
    c.mixer = sound.mixer.get();
    try {
        c.savesDir = save::savesDir();
    } catch (const std::exception&) {
        // no saves directory: the deletes find nothing
    }
    c.log = logLine;
    c.applySettings = [this] { applySettings(); };
    c.syncOptionsMenu = [this] { syncOptionsMenu(); };
    c.refreshBindingLabels = [this] {
        refreshBindingLabels(front.buttonLabels, front.menu.bindingRows_, options, front.labelGamepad, text);
    };
    c.refreshPda = [this] { refreshPda(); };
    c.showLoadingScreen = [this](int chapter) { showLoadingScreen(chapter); };
    c.chapterOfSlot = [this](const std::string& slot) { return chapterOfSlot(slot); };
    c.setProfile = [this](const save::Profile& profile) { setProfile(profile); };
    c.playHelpHint = [this](int which) {
        if (sound.gameSound) playHelpHint(*sound.gameSound, *world, which);
    };
    c.startGame = [this](int chapter, bool keep, int weapon, bool useWeapon) {
        startGame(chapter, keep, weapon, useWeapon);
    };
    c.setTitleMusic = [this](bool on, const std::string& reason) { setTitleMusic(on, reason); };
    c.resetAudio = [this](const std::string& reason) { resetAudio(reason); };
    c.resumeSavedMusic = [this](const std::string& reason) { resumeSavedMusic(reason); };
    c.startMenuMovie = [this] { startMenuMovie(); };
    c.playMovieFromMenu = [this](const std::string& file) { playMovieFromMenu(file); };
    c.saveToSlot = [this](const std::string& slot) { return save::saveToSlot(*world, slot); };
    c.loadFromSlot = [this](const std::string& slot) { return save::loadFromSlot(*world, slot); };
    c.listSlots = [] { return menuSlots(); };
    c.showNotice = [this](int textId, double seconds) {
        showPickupNotice(front.hud, text ? std::string(text->get(textId)) : std::string(), seconds);
    };
    return c;
}

void GameProgram::runMenuAction(int input) {
    if (input < 0 || input > 7) return;
    MenuActionContext context = menuActionContext();
    app::runMenuAction(context, MenuInput(input));
}

} // namespace qz::app
