#pragma once

// The game program's calls into the menus, the HUD and the front end, which
// are not built yet. Each does nothing (and returns a value-initialised
// result) until the menus replace it with the real function of the same
// name; installBuiltParts fills the ones that are built.

#include "app/frame/LevelMap.h"
#include "app/game/OverlayAssembly.h"
#include "game/world/seams/SeamCall.h"
#include "game/world/unit/UnitData.h"

#include <optional>
#include <string>

namespace qz::game {
class World;
}

namespace qz::formats {
struct LocalText;
}

namespace qz::app {

/// Menus, HUD and front end.
struct MenuSeams {
    /// Runs menu input 0..7 on the top screen.
    game::SeamCall<void(int input)> runMenuAction;
    /// Rebuilds the PDA pages from the world.
    game::SeamCall<void(const game::World& world)> refreshPda;
    /// Starts the main menu's background movie.
    game::SeamCall<void()> startMenuMovie;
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
    /// Menu::draw: the menu screens of the stack into the frame's overlay
    /// (the PDA pages through drawPdaPage and drawPdaList).
    game::SeamCall<void(OverlayBatch& batch, const formats::LocalText& text)> draw;
    /// Entry `index` of extras (gallery) list `category` 0..4; empty when
    /// there is none or the extras data are missing.
    game::SeamCall<std::optional<GalleryEntry>(int32_t category, int32_t index)> extrasEntry;
    /// isUnlocked: whether the profile meets the unlock condition.
    game::SeamCall<bool(int32_t condition)> isUnlocked;
    /// MapScreens::get: the PDA map of a level unit; null without one.
    game::SeamCall<const MapMesh*(const std::string& unit)> mapScreen;
    /// MapModels::get: a map icon model by object name; null without one.
    game::SeamCall<const MapMesh*(const std::string& name)> mapModel;
};

} // namespace qz::app
