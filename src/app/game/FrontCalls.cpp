// The front-end operations main offers the menus and the cinematic hook:
// the game and chapter start, the loading screen, the profile's calls and
// the PDA contents, each made over the program's own records.

#include "app/game/GameProgram.h"

#include "app/front/PdaContents.h"
#include "app/front/StartGame.h"
#include "ui/LoadingScreen.h"

#include <stdexcept>

namespace qz::app {

void GameProgram::startGame(int chapter, bool keepProgress, int weapon, bool useWeapon) {
    StartGameCalls calls;
    calls.world = world.get();
    calls.showLoadingScreen = [this](int c) { showLoadingScreen(c); };
    calls.setTitleMusic = [this](bool on, const std::string& reason) { setTitleMusic(on, reason); };
    calls.resetAudio = [this](const std::string& reason) { resetAudio(reason); };
    calls.announceChapter = [this] {
        tickState.lastChapter = -1;
        tickState.eventLog.chapter = -1;
    };
    // No autosaves, no checkpoint, chapter -1: the first tick autosaves.
    calls.armAutosave = [this] { tickState.autosaveKey = AutosaveKey{-1, false, {}, 0, 0}; };
    app::startGame(calls, chapter, keepProgress, weapon, useWeapon);
}

void GameProgram::showLoadingScreen(int chapter) {
    if (!display.window || !display.renderer || !ui || !text || !archives) return;
    const LoadingScreenContext context{front.backdrop,       *archives, display.window->handle(), *ui,
                                       &front.buttonLabels, *text,     *display.renderer};
    app::showLoadingScreen(context, chapter);
}

int32_t GameProgram::chapterOfSlot(const std::string& slot) const {
    return front.profile ? front.profile->chapterOfSlot(slot) : (world ? world->progress().chapter() : 0);
}

void GameProgram::setProfile(const save::Profile& wanted) {
    if (front.profile) front.profile->setProfile(wanted);
}

void GameProgram::refreshPda() {
    static const formats::LocalText noText;
    try {
        app::refreshPda(front.menu, *world, front.maps ? &*front.maps : nullptr, text ? *text : noText);
    } catch (const std::out_of_range&) {
        // no unit loaded: the pages stay empty and the map page closed
    }
}

void GameProgram::updateProfile(int32_t chapterBits, bool finished) {
    if (front.profile) front.profile->updateProfile(chapterBits, finished);
}

} // namespace qz::app
