#pragma once

// The game program's calls into the menus, the HUD and the front end, which
// are not built yet. Each does nothing (and returns a value-initialised
// result) until the menus replace it with the real function of the same
// name; installBuiltParts fills the ones that are built.

#include "app/frame/LevelMap.h"
#include "app/game/OverlayAssembly.h"
#include "game/world/seams/SeamCall.h"
#include "save/Profile.h"

#include <cstdint>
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
    /// Fills the option-menu state from the settings, the option choices
    /// and the renderer's capabilities, rebuilds the action labels and
    /// applies the settings once (start-up).
    game::SeamCall<void()> syncOptionsMenu;
    /// Applies the menu's option fields (the input handler's F-keys and
    /// the options screens); needs the option-menu state the menus keep.
    game::SeamCall<void()> applySettings;
    /// Whether unlock condition `condition` holds for `profile` (the extras
    /// and outfit lists' test).
    game::SeamCall<bool(int32_t condition, const save::Profile& profile)> isUnlocked;
    /// Menu::draw: the menu screens of the stack into the frame's overlay
    /// (the PDA pages through drawPdaPage and drawPdaList).
    game::SeamCall<void(OverlayBatch& batch, const formats::LocalText& text)> draw;
    /// Entry `index` of extras (gallery) list `category` 0..4; empty when
    /// there is none or the extras data are missing.
    game::SeamCall<std::optional<GalleryEntry>(int32_t category, int32_t index)> extrasEntry;
    /// MapScreens::get: the PDA map of a level unit; null without one.
    game::SeamCall<const MapMesh*(const std::string& unit)> mapScreen;
    /// MapModels::get: a map icon model by object name; null without one.
    game::SeamCall<const MapMesh*(const std::string& name)> mapModel;
};

} // namespace qz::app
