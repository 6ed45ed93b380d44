#pragma once

// The game program's calls into the HUD and the parts of the front end that
// are not built yet (the PDA pages, help hints, the game start, the loading
// screen and the profile). Each does nothing (and returns a value-initialised
// result) until the menus replace it with the real function of the same
// name; installBuiltParts fills the ones that are built.

#include "game/world/seams/SeamCall.h"
#include "game/world/unit/UnitData.h"
#include "save/Profile.h"

#include <string>

namespace qz::game {
class World;
}

namespace qz::app {

/// Menus, HUD and front end.
struct MenuSeams {
    /// Rebuilds the PDA pages from the world.
    game::SeamCall<void(const game::World& world)> refreshPda;
    /// Starts the main menu's background movie.
    game::SeamCall<void()> startMenuMovie;
    /// Plays the current help condition's hint (0) or answer (1) line.
    game::SeamCall<void(const game::World& world, int which)> playHelpHint;
    /// Rebuilds the binding labels the menus show.
    game::SeamCall<void()> refreshBindingLabels;
    /// A pickup's HUD text (its localized name and the found count).
    game::SeamCall<std::string(const game::UnitData::Reward& reward)> pickupText;
    /// Shows a pickup's notice on the HUD for `seconds`.
    game::SeamCall<void(const std::string& text, double seconds)> showPickupNotice;
    /// Replaces the HUD's current training popup: its text and the seconds
    /// it has left.
    game::SeamCall<void(const std::string& text, double seconds)> showPopup;
    /// One game tick of the HUD's countdowns, snapshot and groups.
    game::SeamCall<void(const game::World& world)> hudTick;
    /// Shows the loading screen of chapter `chapter` for one frame.
    game::SeamCall<void(int chapter)> showLoadingScreen;
    /// Starts a game at chapter `chapter`: the loading screen, the audio and
    /// progress reset (kept with `keepProgress`), the chapter's start with
    /// `weapon` when `useWeapon`, the title card and the first autosave.
    game::SeamCall<void(int chapter, bool keepProgress, int weapon, bool useWeapon)> startGame;
    /// The chapter saved in slot `slot` (0 when it cannot be read).
    game::SeamCall<int(const std::string& slot)> chapterOfSlot;
    /// Saves `profile` as the player's profile and mirrors it into the menu.
    game::SeamCall<void(const save::Profile& profile)> setProfile;
};

} // namespace qz::app
