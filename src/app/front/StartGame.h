#pragma once

// Starting play from the front end: a new game, the treasure hunt or a
// chapter chosen from the chapter list. The loading screen shows first;
// then the title music stops, every sound still playing is silenced, the
// progress of a previous game is optionally forgotten, the script runtime
// starts from nothing, the world enters the chapter, and the chapter title
// card and the first autosave are armed.

#include <functional>
#include <string>

namespace qz::game {
class World;
}

namespace qz::app {

/// What the game start uses of main's state; main makes one over its own
/// records.
struct StartGameCalls {
    game::World* world = nullptr;
    /// Draws and presents the chapter's loading screen at once.
    std::function<void(int chapter)> showLoadingScreen;
    /// The title music and menu movie sound on or off, with the reason.
    std::function<void(bool on, const std::string& reason)> setTitleMusic;
    /// Silences the music slots, game sound and every voice, with the reason.
    std::function<void(const std::string& reason)> resetAudio;
    /// Sets the last-announced chapter to -1: the next tick shows the
    /// chapter's title card.
    std::function<void()> announceChapter;
    /// Sets the autosave marker to no autosaves, no checkpoint and chapter
    /// -1: the next tick writes the "autosave" slot.
    std::function<void()> armAutosave;
    /// Receives the "qz-game: chapter N: ..." line of a failed start (the
    /// standard error stream when empty).
    std::function<void(const std::string& line)> log;
};

/// Starts chapter `chapter` (0..8). keepProgress false forgets the found
/// rewards and the treasure, relic and health-pack counts; weapon and
/// useWeapon go to World::startChapter. A runtime restore or chapter entry
/// that throws is logged ("qz-game: chapter N: TEXT") and leaves the title
/// card and the autosave unarmed.
void startGame(const StartGameCalls& calls, int chapter, bool keepProgress, int weapon, bool useWeapon);

} // namespace qz::app
