#include "input/ActionNames.h"
#include "input/CompiledBindings.h"
#include "input/ControlSettings.h"
#include "input/InputName.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace qz::app {
namespace {

using Strings = std::vector<std::string>;

// Scancodes are the USB HID keyboard usage ids (HID Usage Tables, page 7),
// the independent reference for the key names below.
constexpr int kHidA = 4, kHidW = 26, kHidReturn = 40, kHidEscape = 41, kHidSpace = 44, kHidCapsLock = 57,
              kHidF5 = 62, kHidDelete = 76, kHidUp = 82, kHidKeypadEnter = 88, kHidLeftCtrl = 224,
              kHidLeftShift = 225, kHidLeftAlt = 226;

TEST(InputNames, ParsesKeysMouseAndGamepad) {
    struct Case {
        const char* name;
        std::optional<InputRef> expected;
    };
    const auto key = [](int code) { return InputRef{InputKind::Key, code}; };
    const auto mouse = [](int code) { return InputRef{InputKind::MouseButton, code}; };
    const auto button = [](int code) { return InputRef{InputKind::GamepadButton, code}; };
    const auto axis = [](int code) { return InputRef{InputKind::GamepadAxis, code}; };
    const Case cases[] = {
        {"A", key(kHidA)},
        {"W", key(kHidW)},
        {"Left Shift", key(kHidLeftShift)},
        {"left shift", key(kHidLeftShift)},
        {"LEFT SHIFT", key(kHidLeftShift)},
        {"Left Alt", key(kHidLeftAlt)},
        {"Left Ctrl", key(kHidLeftCtrl)},
        {"Space", key(kHidSpace)},
        {"Return", key(kHidReturn)},
        {"Escape", key(kHidEscape)},
        {"CapsLock", key(kHidCapsLock)},
        {"F5", key(kHidF5)},
        {"Delete", key(kHidDelete)},
        {"Up", key(kHidUp)},
        {"Keypad Enter", key(kHidKeypadEnter)},
        {"Mouse Left", mouse(1)},
        {"mouse middle", mouse(2)},
        {"mOuSe RiGhT", mouse(3)},
        {"Mouse X1", std::nullopt}, // only the three mouse names exist
        {"Mouse  Left", std::nullopt},
        {"Pad a", button(0)},
        {"PAD A", button(0)},
        {"Pad start", button(6)},
        {"Pad rightstick", button(8)},
        {"Pad leftshoulder", button(9)},
        {"Pad dpright", button(14)},
        {"Pad touchpad", button(20)},
        {"Pad misc2", button(21)}, // buttons the platform layer lacks keep their numbers
        {"pad MISC6", button(25)},
        {"Pad lefttrigger", axis(4)},
        {"pAd RightTrigger", axis(5)},
        {"Pad leftx", std::nullopt}, // stick axes cannot be bound
        {"Pad righty", std::nullopt},
        {"Pad nonsense", std::nullopt},
        {"Pad W", std::nullopt}, // never falls back to a key
        {"Pad ", std::nullopt},
        {"Pad", std::nullopt},
        {"", std::nullopt},
        {"NoSuchKey", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseInputName(c.name), c.expected) << '"' << c.name << '"';
    EXPECT_EQ(parseInputName(std::string_view("W\0X", 3)), std::nullopt);
    EXPECT_EQ(parseInputName(std::string_view("Pad a\0", 6)), std::nullopt);
}

TEST(DefaultControls, HoldEveryActionAndParse) {
    const ControlSettings controls;
    ASSERT_EQ(controls.bindings.size(), actionNames.size());
    for (std::string_view action : actionNames) EXPECT_TRUE(controls.bindings.count(std::string(action))) << action;
    EXPECT_EQ(controls.bindings.at("switch"), Strings{});
    EXPECT_EQ(controls.bindings.at("fire"), (Strings{"Mouse Left", "H", "Pad righttrigger"}));
    EXPECT_EQ(controls.bindings.at("menu_accept"), (Strings{"Return", "Keypad Enter", "Space", "Pad a"}));
    EXPECT_EQ(controls.bindings.at("grapple").front(), "Q");
    EXPECT_EQ(controls.bindings.at("recenter").front(), "Q");
    EXPECT_EQ(controls.mouseSensitivity, 1.0f);
    EXPECT_FALSE(controls.invertY);
    EXPECT_FALSE(controls.invertX);
    EXPECT_EQ(controls.moveStick, "left");
    EXPECT_EQ(controls.lookStick, "right");
    EXPECT_TRUE(controls.vibration);
    for (const auto& [action, inputs] : controls.bindings)
        for (const std::string& name : inputs) EXPECT_TRUE(parseInputName(name)) << action << ": " << name;
}

TEST(FormerDefaults, TableAndExtraLists) {
    EXPECT_EQ(formerDefaultBindings().size(), 16u);
    for (const auto& [action, inputs] : formerDefaultBindings()) {
        EXPECT_TRUE(defaultBindings().count(action)) << action;
        EXPECT_TRUE(isFormerDefault(action, inputs)) << action;
        for (const std::string& name : inputs) EXPECT_TRUE(parseInputName(name)) << name;
    }
    EXPECT_TRUE(isFormerDefault("walk", {"Left Shift", "Right Shift", "Pad leftshoulder"}));
    EXPECT_FALSE(isFormerDefault("walk", {"Right Shift", "Left Shift", "Pad leftshoulder"})); // order counts
    EXPECT_FALSE(isFormerDefault("walk", {"Left Shift", "Right Shift"}));
    EXPECT_TRUE(isFormerDefault("switch", {"Q", "Pad rightstick"}));
    EXPECT_TRUE(isFormerDefault("switch", {"Z", "Pad rightstick"}));
    EXPECT_FALSE(isFormerDefault("switch", {"Pad rightstick", "Z"}));
    EXPECT_TRUE(isFormerDefault("pda", {"Tab"}));
    EXPECT_TRUE(isFormerDefault("pda", {"1"}));
    EXPECT_FALSE(isFormerDefault("hint", {"1"}));
    EXPECT_FALSE(isFormerDefault("forward", {"W", "Up"})); // a current default is no former one
}

TEST(CompileBindings, DefaultsInActionOrder) {
    const CompiledBindings compiled = compileBindings(ControlSettings());
    ASSERT_EQ(compiled.inputs.size(), 35u);
    EXPECT_EQ(compiled.inputs[0], (std::vector<InputRef>{{InputKind::Key, kHidW}, {InputKind::Key, kHidUp}}));
    EXPECT_TRUE(compiled.inputs[12].empty()); // switch
    EXPECT_EQ(compiled.inputs[11], (std::vector<InputRef>{{InputKind::MouseButton, 3},
                                                          {InputKind::Key, 10}, // G
                                                          {InputKind::GamepadAxis, 4}}));
    EXPECT_EQ(compiled.inputs[kActionManualAim].size(), 2u);
    EXPECT_EQ(compiled.moveStick, 0);
    EXPECT_EQ(compiled.lookStick, 1);
    EXPECT_EQ(compiled.mouseSensitivity, 1.0f);
}

TEST(CompileBindings, CustomListsAndOptions) {
    ControlSettings controls;
    controls.bindings["jump"] = {"Pad a", "Space", "Mouse Middle"};
    controls.bindings.erase("fire");
    controls.bindings["not_an_action"] = {"garbage that is never parsed"};
    controls.mouseSensitivity = 2.5f;
    controls.invertX = true;
    controls.moveStick = "right";
    controls.lookStick = "none";
    const CompiledBindings compiled = compileBindings(controls);
    ASSERT_EQ(compiled.inputs.size(), 35u);
    EXPECT_EQ(compiled.inputs[6], (std::vector<InputRef>{{InputKind::GamepadButton, 0},
                                                         {InputKind::Key, kHidSpace},
                                                         {InputKind::MouseButton, 2}}));
    EXPECT_TRUE(compiled.inputs[10].empty()); // fire left out of the map
    EXPECT_EQ(compiled.mouseSensitivity, 2.5f);
    EXPECT_TRUE(compiled.invertX);
    EXPECT_FALSE(compiled.invertY);
    EXPECT_EQ(compiled.moveStick, 1);
    EXPECT_EQ(compiled.lookStick, -1);

    for (const char* word : {"Left", "RIGHT", "left ", ""}) {
        controls.moveStick = word;
        EXPECT_EQ(compileBindings(controls).moveStick, -1) << word;
    }
}

TEST(CompileBindings, UnknownInputNamesTheActionAndInput) {
    ControlSettings controls;
    controls.bindings["aim"] = {"Mouse Right", "Pad leftx"};
    try {
        compileBindings(controls);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "control 'aim': unknown input 'Pad leftx'");
    }
}

} // namespace
} // namespace qz::app
