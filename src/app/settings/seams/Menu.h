#pragma once

// What the input and settings code reads and writes of the menus (the menu
// screens, HUD and front end are built elsewhere): the option fields of the
// options screens, the screen stack, the controls menu's capture state, the
// device name and the save slot list of the pause menu. Plain members; the
// menus edit them in response to input and keep indices within their lists.

#include "settings/BindingRow.h"
#include "app/settings/seams/SaveSlots.h"
#include "settings/OptionChoices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::app {

/// Screen ids the input code names.
inline constexpr uint8_t kInGameScreen = 0;
inline constexpr uint8_t kPauseScreen = 2;

struct Menu {
    // --- Screens ---
    /// The screen stack, bottom first; a menu screen shows when it is not
    /// empty and its top is not the in-game screen.
    std::vector<uint8_t> screens;
    /// Whether a menu screen is showing.
    bool showing() const { return !screens.empty() && screens.back() != kInGameScreen; }
    int32_t cursor = 0;         ///< the row under the cursor on the top screen
    int32_t extrasCategory = 0; ///< the gallery category the extras list shows, 0..5

    // --- Controls menu ---
    bool capture = false;   ///< the controls menu waits for an input to bind
    int captureRow = 0;     ///< the row waiting, an index into `controlRows`
    /// The controls menu's rows: the binding action each row rebinds.
    std::vector<std::string> controlRows;
    std::string deviceName; ///< the active input device, as the menus show it
    /// The bindings screen's 35 rows (refreshBindingLabels).
    std::vector<BindingRow> bindingRows;

    // --- Pause menu ---
    std::vector<MenuSlot> slots; ///< the save slots listed

    // --- Option fields ---
    std::vector<std::string> languageLabels; ///< one per kMenuLanguages entry
    int32_t languageChoice = 0;              ///< index into kMenuLanguages
    int32_t musicStep = 8;                   ///< 0..10
    int32_t sfxStep = 8;                     ///< 0..10
    int32_t cinematicStep = 8;               ///< 0..10
    int32_t brightnessStep = 5;              ///< 0..10
    int32_t sensitivityStep = 5;             ///< 0..10
    OptionChoices choices;                   ///< the graphics choices being edited
    bool subtitles = true;
    bool reticles = true;
    bool helperButtons = true;
    bool trainingText = true;
    bool invertY = false;
    bool invertX = false;
    bool vibration = true;
    int32_t stickLayout = 0;                    ///< index into `stickLayoutLabels`; 4 = custom
    std::vector<std::string> stickLayoutLabels; ///< kStickLayouts' labels, then "CUSTOM" when custom
};

} // namespace qz::app
