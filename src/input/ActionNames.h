#pragma once

#include "input/Actions.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace qz::app {

/// Number of binding actions; the compiled bindings hold one list per action.
inline constexpr std::size_t kActionCount = 35;

/// The binding actions, the keys of the bindings table. A name's position is
/// its action index (the index into the compiled bindings and the argument of
/// `actionValue`); the order is fixed: the menu actions are the consecutive
/// entries 26 to 33, `pause` is 25 and `manual_aim` comes last.
inline constexpr std::array<std::string_view, kActionCount> actionNames = {
    "forward",   "back",        "left",     "right",     "walk",      "sprint",  "jump",
    "drop",      "interact",    "draw",     "fire",      "aim",       "switch",  "weapon",
    "heal",      "grapple",     "save",     "load",      "hint",      "answer",  "pda",
    "light",     "grenade",     "recenter", "camera",    "pause",     "menu_up", "menu_down",
    "menu_left", "menu_right",  "menu_accept", "menu_back", "menu_delete", "menu_alt", "manual_aim",
};

/// Action indices other code relies on.
inline constexpr unsigned kActionForward = 0;
inline constexpr unsigned kActionBack = 1;
inline constexpr unsigned kActionLeft = 2;
inline constexpr unsigned kActionRight = 3;
inline constexpr unsigned kActionPause = 25;
inline constexpr unsigned kActionMenuFirst = 26; ///< menu input i is action 26 + i (i = 0..7)
inline constexpr unsigned kMenuInputCount = 8;
inline constexpr unsigned kActionManualAim = 34;

/// One word of the input scripts' vocabulary: the `Actions` member it names,
/// either a float axis or a bool button (exactly one is set).
struct ScriptWord {
    std::string_view word;
    float game::Actions::*axis = nullptr;
    bool game::Actions::*button = nullptr;
};

/// The 27 script words, one per `Actions` member, in lookup order. There is
/// no "back" or "left" (scripts give "forward" or "right" a negative value),
/// and `manualAim` is "manual".
extern const std::array<ScriptWord, 27> kScriptWords;

/// The script word entry for `word` (exact, case-sensitive), or null.
const ScriptWord* findScriptWord(std::string_view word);

} // namespace qz::app
