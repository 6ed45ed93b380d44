#pragma once

// The front end of a run: the menus and what the screens show besides the
// world, filled by the display start-up (DisplayStart.cpp) and kept by the
// ticks and the input handler (GameTick.cpp).

#include "app/game/MapView.h"
#include "app/game/MenuActions.h"
#include "app/menu/Menu.h"
#include "cine/movie/MenuMovie.h"
#include "formats/BankList.h"
#include "input/ControlSettings.h"
#include "settings/OptionChoices.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qz::app {

/// The chapter banner the HUD shows when the chapter changes.
struct ChapterBanner {
    std::string title;    ///< the chapter's title
    std::string subtitle; ///< the line under it (the first chapter's only)
    double seconds = 0.0; ///< how long it still shows
};

/// What applying the menu's settings keeps between inputs.
struct MenuSettingsState {
    OptionChoices committed;        ///< the graphics choices last applied
    std::optional<std::string> pendingRenderer; ///< a renderer switch asked for
    bool graphicsDirty = false;     ///< the settings file must take the graphics
    bool textChanged = false;       ///< the language changed
    bool controlsChanged = false;   ///< the controls changed
    ControlSettings appliedControls; ///< the controls last compiled
    int32_t sensitivityMemo = 5;    ///< the sensitivity step last applied
    int32_t brightnessMemo = 5;     ///< the brightness step last applied
};

/// The menus, the general bank's lists, the map screen's camera, the
/// chapter banner and the input handler's screen switches.
struct FrontEnd {
    formats::GeneralBankLists generalBank; ///< the menus' lists; empty when the bank is damaged
    Menu menu;                             ///< the screen stack, save slots and option state
    MapView mapView;                       ///< the level map screen's camera
    CameraPose mapPose;                    ///< the map view's camera as the menu actions set it
    MenuScreen lastTop = screen::kNone;    ///< the top screen of the previous front-end tick
    ExtrasLists extras;                    ///< the galleries the extras show
    MenuSettingsState settings;            ///< the applied settings' memory
    ChapterBanner banner;
    bool overlayVisible = true; ///< the status overlay shows (F1 switches it)
    int32_t waterDebug = 0;     ///< the water debug view, 0..5 (F7 steps it)
    bool labelGamepad = false;  ///< binding labels show gamepad inputs
    /// The main menu's background movie, from the first time the main
    /// menu shows until the program ends (kept, not drawn, while a game runs).
    std::optional<MenuMovie> menuMovie;

    /// Whether a menu screen shows (the ticks run the front end then).
    bool menuShown() const { return menu.open(); }
    /// Whether the main menu is at the bottom of the screen stack: the run
    /// is in the front end, not paused in game.
    bool inFrontEnd() const { return !menu.screens_.empty() && menu.screens_.front() == screen::kMainMenu; }
};

} // namespace qz::app
