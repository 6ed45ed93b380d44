#include "settings/InputLabels.h"

#include "formats/text/LocalText.h"
#include "input/InputName.h"
#include "support/archive/LocalText.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <gtest/gtest.h>

#include <map>

namespace qz::app {
namespace {

/// A localized table with the entries the labels use.
formats::LocalText labelText() {
    testkit::LocalsFile file;
    file.strings.resize(5100);
    const std::map<int, std::string> entries = {
        {5050, "Souris G"}, {5051, "Souris M"}, {5052, "Souris D"}, {5071, "DEMARRER"}, {5072, "RETOUR"}};
    for (const auto& [index, text] : entries) file.strings[size_t(index)] = text;
    return formats::parseLocalText(testkit::writeLocals(file));
}

std::string glyph(int offset) { return std::string{char(0xE1), char(0xA0), char(0x80 + offset)}; }

TEST(InputLabel, GamepadInputsShowTheFontPicturesOrWords) {
    const auto text = labelText();
    const std::pair<InputRef, std::string> cases[] = {
        {{InputKind::GamepadButton, 0}, glyph(3)},    {{InputKind::GamepadButton, 1}, glyph(2)},
        {{InputKind::GamepadButton, 2}, glyph(0)},    {{InputKind::GamepadButton, 3}, glyph(1)},
        {{InputKind::GamepadButton, 4}, "RETOUR"},    {{InputKind::GamepadButton, 5}, "Pad guide"},
        {{InputKind::GamepadButton, 6}, "DEMARRER"},  {{InputKind::GamepadButton, 7}, glyph(12)},
        {{InputKind::GamepadButton, 8}, glyph(13)},   {{InputKind::GamepadButton, 9}, glyph(4)},
        {{InputKind::GamepadButton, 10}, glyph(6)},   {{InputKind::GamepadButton, 11}, glyph(8)},
        {{InputKind::GamepadButton, 12}, glyph(9)},   {{InputKind::GamepadButton, 13}, glyph(11)},
        {{InputKind::GamepadButton, 14}, glyph(10)},  {{InputKind::GamepadButton, 15}, "Pad misc1"},
        {{InputKind::GamepadButton, 21}, "Pad misc2"}, {{InputKind::GamepadAxis, 4}, glyph(5)},
        {{InputKind::GamepadAxis, 5}, glyph(7)},      {{InputKind::GamepadAxis, 0}, glyph(7)},
    };
    for (const auto& [input, label] : cases) EXPECT_EQ(inputLabel(input, text), label) << input.code;
}

TEST(BindingLabel, DefaultBindingsByDevice) {
    const auto text = labelText();
    const ControlSettings controls;
    const std::tuple<const char*, bool, std::string> cases[] = {
        {"fire", false, "Souris G/H"},
        {"fire", true, glyph(7)},
        {"aim", false, "Souris D/G"},
        {"menu_delete", false, "BackSpace/Delete"},
        {"menu_alt", true, glyph(0)},
        {"switch", false, ""},
        {"switch", true, ""},
        {"walk", false, "Left Alt"},
        {"walk", true, ""},
        {"no_such_action", false, ""},
    };
    for (const auto& [action, gamepad, label] : cases)
        EXPECT_EQ(bindingLabel(controls, action, gamepad, text), label) << action << " " << gamepad;
}

TEST(BindingLabel, NamesThatDoNotParseAreSkipped) {
    const auto text = labelText();
    ControlSettings controls;
    controls.bindings["jump"] = {"No Such Key", "Space", "Pad nothing", "Pad a", "Mouse Middle"};
    EXPECT_EQ(bindingLabel(controls, "jump", false, text), "Space/Souris M");
    EXPECT_EQ(bindingLabel(controls, "jump", true, text), glyph(3));
}

// SDL's own scancode table is the reference: every key it names is named
// alike, and its name parses back to a key of that name. Bindings are stored
// by name, so where SDL's table gives two scancodes one name (SDL 2 names
// both Return and the rarely seen Return2, 40 and 158, "Return"), the name
// parses to the first scancode that has it, as SDL's own reverse lookup
// does: such a key is stored as the key its name means.
TEST(InputName, KeysRoundTripThroughTheirPlatformNames) {
    std::map<std::string, int> firstWithName;
    int named = 0;
    for (int code = 1; code < SDL_NUM_SCANCODES; ++code) {
        const std::string platform = SDL_GetScancodeName(SDL_Scancode(code));
        const InputRef key{InputKind::Key, code};
        EXPECT_EQ(inputName(key), platform) << code;
        if (platform.empty()) continue;
        ++named;
        const int first = firstWithName.emplace(platform, code).first->second;
        EXPECT_EQ(parseInputName(platform), (InputRef{InputKind::Key, first})) << platform << " " << code;
        EXPECT_EQ(first, int(SDL_GetScancodeFromName(platform.c_str()))) << platform;
    }
    EXPECT_GT(named, 200);
}

TEST(InputName, MouseAndGamepadNamesRoundTrip) {
    for (int b = 1; b <= 3; ++b) EXPECT_EQ(parseInputName(inputName({InputKind::MouseButton, b})), (InputRef{InputKind::MouseButton, b}));
    EXPECT_EQ(inputName({InputKind::MouseButton, 2}), "Mouse Middle");
    for (int b : {4, 5, 32}) {
        EXPECT_EQ(inputName({InputKind::MouseButton, b}), "Mouse Middle") << b;
        EXPECT_NE(parseInputName(inputName({InputKind::MouseButton, b})), (InputRef{InputKind::MouseButton, b}));
    }
    for (int b = 0; b < 26; ++b) {
        const InputRef button{InputKind::GamepadButton, b};
        if (b < SDL_CONTROLLER_BUTTON_MAX)
            EXPECT_EQ(inputName(button), std::string("Pad ") + SDL_GameControllerGetStringForButton(SDL_GameControllerButton(b)));
        EXPECT_EQ(parseInputName(inputName(button)), button) << b;
    }
    for (int a : {4, 5}) EXPECT_EQ(parseInputName(inputName({InputKind::GamepadAxis, a})), (InputRef{InputKind::GamepadAxis, a}));
}

} // namespace
} // namespace qz::app
