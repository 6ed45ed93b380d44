#pragma once

// The front end of a run: the menus and what the screens show besides the
// world, filled by the display start-up (DisplayStart.cpp) and kept by the
// ticks and the input handler (GameTick.cpp).

#include "app/front/MapModels.h"
#include "app/front/MapScreens.h"
#include "app/front/ProfileStore.h"
#include "app/game/MapView.h"
#include "app/game/MenuActions.h"
#include "app/menu/Menu.h"
#include "cine/movie/MenuMovie.h"
#include "formats/BankList.h"
#include "input/ControlSettings.h"
#include "settings/OptionChoices.h"
#include "ui/Backdrop.h"
#include "ui/ButtonLabels.h"
#include "ui/Hud.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qz::app {

/// What applying the menu's settings keeps between inputs.
struct MenuSettingsState {
    OptionChoices committed;        ///< the graphics choices last applied
    bool graphicsDirty = false;     ///< the settings file must take the graphics
    bool textChanged = false;       ///< the language changed
    bool controlsChanged = false;   ///< the controls changed
    ControlSettings appliedControls; ///< the controls last compiled
    int32_t sensitivityMemo = 5;    ///< the sensitivity step last applied
    int32_t brightnessMemo = 5;     ///< the brightness step last applied
};

/// The menus, the general bank's lists, the map screen's camera, the HUD,
/// the backdrop, the profile, the PDA's map and model caches and the input
/// handler's screen switches.
struct FrontEnd {
    formats::GeneralBankLists generalBank; ///< the menus' lists; empty when the bank is damaged
    Menu menu;                             ///< the screen stack, save slots and option state
    CameraPose mapView;                    ///< the level map screen's camera (mapCameraPose, then the ticks)
    Hud hud;                               ///< refreshed every game tick; holds the chapter title card
    Backdrop backdrop;                     ///< UI image 1: the PDA's or the loading screen's picture
    std::optional<ProfileStore> profile;   ///< the player profile (from the front-end start on)
    std::optional<MapScreens> maps;        ///< the units' PDA maps (from the archives' opening on)
    std::optional<MapModels> models;       ///< the PDA's preview models
    MenuScreen lastTop = screen::kNone;    ///< the top screen of the previous front-end tick
    ExtrasLists extras;                    ///< the galleries the extras show
    MenuSettingsState settings;            ///< the applied settings' memory
    bool overlayVisible = true; ///< the status overlay shows (F1 switches it)
    int32_t waterDebug = 0;     ///< the water debug view, 0..5 (F7 steps it)
    bool labelGamepad = false;  ///< binding labels show gamepad inputs
    ButtonLabels buttonLabels;  ///< the texts' button labels (refreshBindingLabels)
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
