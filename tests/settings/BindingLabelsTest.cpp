#include "settings/BindingLabels.h"

#include "formats/text/LocalText.h"
#include "input/Bindings.h"
#include "settings/Options.h"
#include "support/archive/LocalText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::app {
namespace {

/// U+1800 + offset as UTF-8 (the game font's button pictures).
std::string pic(int offset) { return utf8Glyph(uint16_t(0x1800 + offset)); }

formats::LocalText labelText() {
    testkit::LocalsFile file;
    file.strings.resize(5073);
    file.strings[5050] = "LMB";
    file.strings[5051] = "MMB";
    file.strings[5052] = "RMB";
    file.strings[5071] = "START";
    file.strings[5072] = "BACK";
    return formats::parseLocalText(testkit::writeLocals(file));
}

Options withBindings(const Bindings& bindings) {
    Options options;
    options.controls.bindings = bindings;
    options.compiledBindings = compileBindings(options.controls);
    return options;
}

struct Refreshed {
    ButtonLabels labels;
    std::vector<BindingRow> rows;
};

Refreshed refresh(const Options& options, bool gamepad) {
    Refreshed out;
    out.rows = {{1, "stale", "stale"}};
    refreshBindingLabels(out.labels, out.rows, options, gamepad, labelText());
    return out;
}

TEST(BindingLabels, GlyphsAreThreeByteUtf8) {
    EXPECT_EQ(utf8Glyph(0x1801), "\xE1\xA0\x81");
    EXPECT_EQ(utf8Glyph(0x1829), "\xE1\xA0\xA9");
}

// Every slot with the default bindings, in both label modes.
TEST(BindingLabels, TheDefaultBindingsInBothModes) {
    const std::array<std::string, kButtonLabelCount> keyboard = {
        "E", "Q", "Left Ctrl", "Space", "G", "H", "Left Shift", "CapsLock", "Q", "Z",
        "Escape", "Tab", "V", "T", "F", "R", "D", "A", "S", "W",
        "Left Alt", "H", "Left Ctrl", "W", "S", "Return", "Escape", "BackSpace"};
    const std::array<std::string, kButtonLabelCount> gamepad = {
        pic(1), pic(0), pic(2), pic(3), pic(5), pic(7), pic(4), pic(6), pic(12), pic(13),
        "START", "BACK", pic(8), pic(9), pic(11), pic(10),
        pic(0x17), pic(0x16), pic(0x15), pic(0x14), // no pad input: the slot's own glyph
        "", pic(7), pic(2), pic(0x28), pic(0x29), pic(3), pic(2), pic(1)};
    const Options options = withBindings(defaultBindings());
    const Refreshed keys = refresh(options, false);
    const Refreshed pad = refresh(options, true);
    for (size_t s = 0; s < kButtonLabelCount; ++s) {
        EXPECT_EQ(keys.labels.labels[s], keyboard[s]) << "keyboard slot " << s;
        EXPECT_EQ(pad.labels.labels[s], gamepad[s]) << "gamepad slot " << s;
    }
}

// With nothing bound the gamepad labels fall back to the slots' glyphs,
// the keyboard labels are empty, and the screen still has its 35 rows.
TEST(BindingLabels, NothingBound) {
    const Options options = withBindings({});
    const Refreshed pad = refresh(options, true);
    const Refreshed keys = refresh(options, false);
    EXPECT_EQ(pad.labels.labels[0], "\xE1\xA0\x81");
    for (size_t s = 0; s < kButtonLabelCount; ++s) {
        EXPECT_EQ(pad.labels.labels[s], kLabelSlots[s].glyph ? utf8Glyph(kLabelSlots[s].glyph) : "") << s;
        EXPECT_EQ(keys.labels.labels[s], "") << s;
    }
    EXPECT_NE(pad.labels.labels[5], pad.labels.labels[21]) << "fire's two slots have their own glyphs";
    EXPECT_NE(pad.labels.labels[19], pad.labels.labels[23]);
    ASSERT_EQ(pad.rows.size(), 35u);
    for (const BindingRow& row : pad.rows) EXPECT_EQ(row.value, "");
}

TEST(BindingLabels, KeysBeforeMouseButtonsAndTheBackspaceName) {
    struct Case {
        std::vector<std::string> aim;
        std::string keyboard;
        std::string gamepad;
    };
    const Case cases[] = {
        {{"Mouse Right"}, "RMB", pic(5)},
        {{"Mouse Middle", "Pad lefttrigger"}, "MMB", pic(5)},
        {{"Mouse Left", "Backspace"}, "BackSpace", pic(5)},
        {{"Pad a", "Space"}, "Space", pic(3)},
        {{"Pad righttrigger", "Pad a"}, "", pic(7)},
    };
    for (const Case& c : cases) {
        const Options options = withBindings({{"aim", c.aim}});
        EXPECT_EQ(refresh(options, false).labels.labels[4], c.keyboard) << c.aim.front();
        EXPECT_EQ(refresh(options, true).labels.labels[4], c.gamepad) << c.aim.front();
    }
}

// The 35 rows: names by text entry or literal, and the labels of every
// bound input of the mode, joined.
TEST(BindingLabels, TheBindingsScreenRows) {
    struct Row {
        int16_t textId;
        const char* label;
        std::string keyboard;
        std::string gamepad;
    };
    const Row expected[35] = {
        {1038, "", "W/Up", ""},
        {1039, "", "S/Down", ""},
        {1040, "", "A/Left", ""},
        {1041, "", "D/Right", ""},
        {1042, "", "Left Ctrl", pic(2)},
        {1043, "", "Space", pic(3)},
        {1044, "", "Q", pic(0)},
        {1045, "", "E", pic(1)},
        {1046, "", "LMB/H", pic(7)},
        {1047, "", "CapsLock", pic(6)},
        {1048, "", "Z", pic(13)},
        {1049, "", "Escape", "START"},
        {1050, "", "Tab", "BACK"},
        {1051, "", "V", pic(8)},
        {1052, "", "R", pic(10)},
        {1053, "", "Left Alt", ""},
        {1055, "", "F", pic(11)},
        {1054, "", "T", pic(9)},
        {1056, "", "RMB/G", pic(5)},
        {1057, "", "Left Shift", pic(4)},
        {0, "RECENTER CAMERA", "Q", pic(12)},
        {0, "CHANGE TARGET", "", ""},
        {0, "DRAW / HOLSTER", "X", ""},
        {0, "QUICK SAVE", "F5", ""},
        {0, "QUICK LOAD", "F9", ""},
        {0, "HINT", "F2", ""},
        {0, "ANSWER", "F3", ""},
        {0, "MENU UP", "Up/W", pic(8)},
        {0, "MENU DOWN", "Down/S", pic(9)},
        {0, "MENU LEFT", "Left/A", pic(11)},
        {0, "MENU RIGHT", "Right/D", pic(10)},
        {0, "MENU SELECT", "Return/Keypad Enter/Space", pic(3)},
        {0, "MENU BACK", "Escape", pic(2) + "/START"},
        {0, "MENU DELETE", "BackSpace/Delete", pic(1)},
        {0, "MENU TASK", "E", pic(0)},
    };
    const Options options = withBindings(defaultBindings());
    const Refreshed keys = refresh(options, false);
    const Refreshed pad = refresh(options, true);
    ASSERT_EQ(keys.rows.size(), 35u);
    ASSERT_EQ(pad.rows.size(), 35u);
    for (size_t i = 0; i < 35; ++i) {
        const Row& e = expected[i];
        const std::string action(kBindingScreenRows[i].action);
        EXPECT_EQ(keys.rows[i], (BindingRow{e.textId, e.label, e.keyboard, action})) << "row " << i;
        EXPECT_EQ(pad.rows[i], (BindingRow{e.textId, e.label, e.gamepad, action})) << "row " << i;
    }
}

TEST(BindingLabels, WithoutATextTheMouseLabelsAreTheEmptyTablesAnswer) {
    const Options options = withBindings({{"aim", {"Mouse Right"}}});
    ButtonLabels labels;
    std::vector<BindingRow> rows;
    refreshBindingLabels(labels, rows, options, false, std::nullopt);
    EXPECT_EQ(labels.labels[4], formats::LocalText::kOutOfRange);
    EXPECT_EQ(rows.size(), 35u);
}

} // namespace
} // namespace qz::app
