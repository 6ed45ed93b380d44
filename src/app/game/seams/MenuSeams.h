#pragma once

// The game program's calls into the menus, the HUD and the front end, which
// are not built yet. Each does nothing (and returns a value-initialised
// result) until the menus replace it with the real function of the same
// name; installBuiltParts fills the ones that are built.

#include "game/world/seams/SeamCall.h"
#include "game/world/unit/UnitData.h"

#include <string>

namespace qz::game {
class World;
}

namespace qz::app {

/// Menus, HUD and front end.
struct MenuSeams {
    /// Runs menu input 0..7 on the top screen.
    game::SeamCall<void(int input)> runMenuAction;
    /// Rebuilds the PDA pages from the world.
    game::SeamCall<void(const game::World& world)> refreshPda;
    /// Plays the current help condition's hint (0) or answer (1) line.
    game::SeamCall<void(const game::World& world, int which)> playHelpHint;
    /// Fills the option-menu state from the settings, the option choices
    /// and the renderer's capabilities, rebuilds the action labels and
    /// applies the settings once (start-up).
    game::SeamCall<void()> syncOptionsMenu;
    /// The localized title of a chapter (the chapter table's text).
    game::SeamCall<std::string(int chapter)> chapterTitle;
    /// Applies the menu's option fields (the input handler's F-keys and
    /// the options screens); needs the option-menu state the menus keep.
    game::SeamCall<void()> applySettings;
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
};

} // namespace qz::app
