#include "app/front/StartGame.h"

#include "game/world/World.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>

namespace qz::app {

void startGame(const StartGameCalls& calls, int chapter, bool keepProgress, int weapon, bool useWeapon) {
    game::World& world = *calls.world;
    if (calls.showLoadingScreen) calls.showLoadingScreen(chapter);
    if (calls.setTitleMusic) calls.setTitleMusic(false, "game starts");
    if (calls.resetAudio) calls.resetAudio("chapter start");
    if (!keepProgress) {
        world.progress().forgetFinds(); // relics, treasures and the health packs carried
    }
    try {
        world.script().restore(nlohmann::json::object());
        world.startChapter(chapter, weapon, useWeapon);
    } catch (const std::exception& e) {
        const std::string line = "qz-game: chapter " + std::to_string(chapter) + ": " + e.what();
        if (calls.log)
            calls.log(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        return;
    }
    if (calls.announceChapter) calls.announceChapter();
    if (calls.armAutosave) calls.armAutosave();
}

} // namespace qz::app
