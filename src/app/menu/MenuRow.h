#pragma once

// One row of a menu screen: its caption, what confirming it does, and at
// most one value it edits through a pointer into the menu.

#include "app/menu/MenuIds.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::app {

/// A choice row's index and the remainder of its value past that choice.
struct ChoiceIndex {
    int32_t index = 0;
    int32_t remainder = 0;
};

/// One row, built afresh from the menu whenever it is needed (only a confirm
/// popup's pending row is kept). Copies share the value pointers.
struct MenuRow {
    int16_t text = 0;            ///< localized caption; 0 shows `label`
    std::string label;           ///< literal caption, or the row's data (a slot name, a count)
    MenuAction action = MenuAction::None; ///< returned when confirmed
    MenuScreen target = 0;       ///< screen opened when confirmed; 0 = none
    int32_t* level10 = nullptr;  ///< slider value, 0..10
    int32_t* level3 = nullptr;   ///< tailoring value, 0..2
    uint8_t levelLabels = 0;     ///< level3 captions: 0 = 376/377/378, 1 = 379/377/380
    int32_t icon = 0;            ///< UI sprite id drawn with the row
    int16_t popupText = 0;       ///< text of the Message popup the row opens
    bool* toggle = nullptr;      ///< flag flipped by the row
    int16_t onText = 0;          ///< caption shown for a set toggle
    int16_t offText = 0;         ///< caption shown for a clear toggle
    uint8_t bothLabels = 0;      ///< 1: both toggle captions shown, the current one lit
    uint8_t disabled = 0;        ///< 1: greyed, skipped on option pages, confirming does nothing
    int16_t confirmText = 0;     ///< yes / no question asked first; 0 = none
    int32_t* choice = nullptr;   ///< value chosen from `choices`
    std::vector<std::string> choices; ///< the labels of the choice values, in value order
    int32_t choiceBase = 0;      ///< value of choice 0
    int32_t choiceStep = 1;      ///< value difference between neighbouring choices

    /// The choice shown for the current value: (value - base) / step
    /// truncated and clamped to the choices, with the remainder.
    ChoiceIndex choiceIndex() const;
    /// Steps the choice by `delta`, with wrap-around or clamped; nothing
    /// without choices.
    void stepChoice(int32_t delta, bool wrap) const;
};

} // namespace qz::app
