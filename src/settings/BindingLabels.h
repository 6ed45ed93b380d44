#pragma once

// The two views of the bindings that the player reads: the button labels
// that stand in for the button code points inside the game's texts, and
// the rows of the bindings screen. Both follow the bindings, the language
// and whether the labels show the gamepad or the keyboard and mouse.

#include "settings/BindingRow.h"
#include "input/CompiledBindings.h"
#include "settings/ButtonLabels.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qz::formats {
struct LocalText;
}

namespace qz::app {

struct Options;

/// One button label slot: the action it labels and the code point shown in
/// gamepad mode when the action has no gamepad input (0: none).
struct LabelSlot {
    std::string_view action;
    uint16_t glyph = 0;
};

/// The 28 slots of ButtonLabels, in slot order.
inline constexpr std::array<LabelSlot, kButtonLabelCount> kLabelSlots = {{
    {"interact", 0x1801},   {"grapple", 0x1800}, {"drop", 0x1802},     {"jump", 0x1803},
    {"aim", 0x1805},        {"fire", 0x1807},    {"sprint", 0x1804},   {"grenade", 0x1806},
    {"recenter", 0x180E},   {"manual_aim", 0x180F}, {"pause", 0x1810}, {"pda", 0x1811},
    {"heal", 0x1808},       {"camera", 0x1809},  {"light", 0x180B},    {"weapon", 0x180A},
    {"right", 0x1817},      {"left", 0x1816},    {"back", 0x1815},     {"forward", 0x1814},
    {"walk", 0},            {"fire", 0x1826},    {"drop", 0x1827},     {"forward", 0x1828},
    {"back", 0x1829},       {"menu_accept", 0x1803}, {"menu_back", 0x1802}, {"menu_delete", 0x1801},
}};

/// One row of the bindings screen's fixed table: the name's text entry
/// (0: the literal is shown) or literal, and the action.
struct BindingScreenRow {
    int16_t textId = 0;
    std::string_view label;
    std::string_view action;
};

/// The bindings screen's 35 rows, in screen order.
inline constexpr std::array<BindingScreenRow, 35> kBindingScreenRows = {{
    {1038, "", "forward"},
    {1039, "", "back"},
    {1040, "", "left"},
    {1041, "", "right"},
    {1042, "", "drop"},
    {1043, "", "jump"},
    {1044, "", "grapple"},
    {1045, "", "interact"},
    {1046, "", "fire"},
    {1047, "", "grenade"},
    {1048, "", "manual_aim"},
    {1049, "", "pause"},
    {1050, "", "pda"},
    {1051, "", "heal"},
    {1052, "", "weapon"},
    {1053, "", "walk"},
    {1055, "", "light"},
    {1054, "", "camera"},
    {1056, "", "aim"},
    {1057, "", "sprint"},
    {0, "RECENTER CAMERA", "recenter"},
    {0, "CHANGE TARGET", "switch"},
    {0, "DRAW / HOLSTER", "draw"},
    {0, "QUICK SAVE", "save"},
    {0, "QUICK LOAD", "load"},
    {0, "HINT", "hint"},
    {0, "ANSWER", "answer"},
    {0, "MENU UP", "menu_up"},
    {0, "MENU DOWN", "menu_down"},
    {0, "MENU LEFT", "menu_left"},
    {0, "MENU RIGHT", "menu_right"},
    {0, "MENU SELECT", "menu_accept"},
    {0, "MENU BACK", "menu_back"},
    {0, "MENU DELETE", "menu_delete"},
    {0, "MENU TASK", "menu_alt"},
}};

/// The code point `cp` (U+0800..U+FFFF) as its three UTF-8 bytes.
std::string utf8Glyph(uint16_t cp);

/// The 28 button labels of `bindings` (the compiled lists, in binding
/// order). Gamepad mode: the first gamepad button or trigger bound to the
/// slot's action (inputLabel), else the slot's glyph (nothing for slot 20).
/// Keyboard mode: the first key ("BackSpace" for scancode 42, else its
/// input name), else the first mouse button (LocalText 5050..5052 for
/// buttons 1..3, else its input name), else empty.
ButtonLabels buttonLabels(const CompiledBindings& bindings, bool gamepad, const formats::LocalText& text);

/// The bindings screen's 35 rows with `value` = bindingLabel of each row's
/// action in the device class `gamepad` names.
std::vector<BindingRow> bindingRows(const ControlSettings& controls, bool gamepad, const formats::LocalText& text);

/// Rebuilds both at once from the settings in force: all 28 labels are
/// replaced together and `rows` is rebuilt. Without a localized text an
/// empty table stands in (its lookups give LocalText::kOutOfRange).
void refreshBindingLabels(ButtonLabels& labels, std::vector<BindingRow>& rows, const Options& options, bool gamepad,
                          const std::optional<formats::LocalText>& text);

} // namespace qz::app
