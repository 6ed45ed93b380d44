#include "app/settings/InputHandler.h"

#include "formats/text/LocalText.h"
#include "input/InputRecording.h"
#include "input/LiveInput.h"
#include "settings/BindingLabels.h"
#include "settings/InputLabels.h"
#include "support/archive/Archive.h"
#include "support/archive/LocalText.h"
#include "support/settings/SettingsFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace qz::app {
namespace {

using T = InputEventType;

constexpr int kW = 26, kQ = 20, kE = 8, kEscape = 41, kF1 = 58, kF7 = 64;

InputEvent key(int scancode, bool down = true, bool repeat = false) {
    return {.type = down ? T::KeyDown : T::KeyUp, .scancode = scancode, .down = down, .repeat = repeat};
}
InputEvent mouse(int button, bool down = true) {
    return {.type = down ? T::MouseButtonDown : T::MouseButtonUp, .down = down, .mouseButton = button};
}
InputEvent motion(float x, float y) { return {.type = T::MouseMotion, .xrel = x, .yrel = y}; }
InputEvent button(uint32_t pad, int b, bool down = true) {
    return {.type = down ? T::GamepadButtonDown : T::GamepadButtonUp, .down = down, .gamepad = pad, .button = b};
}
InputEvent axis(uint32_t pad, int a, int value) { return {.type = T::GamepadAxis, .gamepad = pad, .axis = a, .value = value}; }
InputEvent added(uint32_t pad) { return {.type = T::GamepadAdded, .gamepad = pad}; }
InputEvent removed(uint32_t pad) { return {.type = T::GamepadRemoved, .gamepad = pad}; }

formats::LocalText deviceText() {
    testkit::LocalsFile file;
    file.strings.resize(8);
    file.strings[7] = "Clavier";
    return formats::parseLocalText(testkit::writeLocals(file));
}

/// The main loop's side of the handler, with fakes for the menus and saves.
struct Rig {
    uint64_t inputTick = 0;
    InputState state;
    Menu menu;
    std::optional<formats::LocalText> text = deviceText();
    bool labelGamepad = false;
    bool overlay = true;
    int32_t waterDebug = 0;
    Options options;
    glm::vec2 mouseDelta{0.0f};
    std::ostringstream log;
    std::map<uint32_t, std::string> padNames = {{2, "Pad Two"}};
    ButtonLabels labels;
    int applied = 0;
    std::vector<int> menuActions;
    std::vector<save::SlotInfo> slots = {save::SlotInfo{.name = "quick", .label = "Quick", .time = "today"}};
    InputRecorder* recorder = nullptr;

    InputContext context{recorder,
                         inputTick,
                         state,
                         menu,
                         [this](uint32_t id) { return padNames.count(id) ? padNames[id] : std::string(); },
                         text,
                         labelGamepad,
                         labels,
                         overlay,
                         waterDebug,
                         options,
                         mouseDelta,
                         [this] {
                             ++applied;
                             options.compiledBindings = compileBindings(options.controls);
                         },
                         [this](int i) { menuActions.push_back(i); },
                         [this] { return slots; },
                         0,
                         log};

    void send(const InputEvent& e) { handleInputEvent(context, e); }
    void bind(const std::string& action, std::vector<std::string> inputs) {
        options.controls.bindings[action] = std::move(inputs);
        options.compiledBindings = compileBindings(options.controls);
    }
    void openMenu() { menu.screens_ = {0, 3}; }
    void capture(const std::string& action) {
        openMenu();
        // The bindings screen's rows as the labels build them, the cursor on
        // the row of `action`.
        menu.bindingRows_ = bindingRows(options.controls, labelGamepad, *text);
        menu.cursor_ = 0;
        while (size_t(menu.cursor_) < menu.bindingRows_.size() && menu.bindingRows_[size_t(menu.cursor_)].action != action)
            ++menu.cursor_;
        menu.capturing_ = true;
    }
    std::vector<std::string>& list(const std::string& action) { return options.controls.bindings[action]; }
};

// Which gamepad is active after each event, and what its state holds.
TEST(InputHandler, OnlyOneGamepadIsActiveAtATime) {
    Rig r;
    struct Step {
        InputEvent event;
        uint32_t active;
        const char* log; ///< what the step adds to the log
    };
    const Step steps[] = {
        {button(2, 0, false), 0, ""},           // a release activates nothing
        {axis(2, 0, 16384), 0, ""},             // not beyond 16384
        {axis(2, 1, -20000), 2, "qz-game: tick 0 gamepad Pad Two\n"},
        {button(3, 0), 2, ""},                  // the other pad is ignored
        {axis(3, 5, 30000), 2, ""},
        {added(3), 2, ""},
        {removed(3), 2, ""},
        {button(2, 1), 2, ""},
        {removed(2), 0, "qz-game: tick 0 gamepad none\n"},
        {button(3, 0, false), 0, ""},
        {added(3), 3, "qz-game: tick 0 gamepad Gamepad\n"}, // no name from the platform
        {removed(3), 0, "qz-game: tick 0 gamepad none\n"},
        {button(4, 3), 4, "qz-game: tick 0 gamepad Gamepad\n"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        r.log.str("");
        r.send(steps[i].event);
        EXPECT_EQ(r.state.activePad, steps[i].active) << i;
        EXPECT_EQ(r.log.str(), steps[i].log) << i;
        if (i == 2) EXPECT_EQ(r.state.padAxes[1], -20000);
        if (i == 4) EXPECT_EQ(r.state.padButtons[0], 0) << "pad 3's press did not land";
        if (i == 7) EXPECT_EQ(r.state.padButtons[1], 1);
        if (i == 8) EXPECT_EQ(r.state.padButtons, (std::array<uint8_t, kGamepadButtonCount>{}));
        if (i == 12) EXPECT_EQ(r.state.padButtons[3], 1) << "the activating press is stored";
    }
    EXPECT_EQ(r.menu.padName_, "Gamepad");
    r.send(removed(4));
    EXPECT_EQ(r.menu.padName_, "Clavier") << "localized entry 7 without a gamepad";
}

TEST(InputHandler, KeysAndMouseButtonsKeepTheirState) {
    Rig r;
    r.send(key(kW));
    r.send(key(511));
    r.send(key(0));
    r.send(mouse(3));
    r.send(mouse(32));
    r.send(mouse(33));
    EXPECT_EQ(r.state.keys[kW], 1);
    EXPECT_EQ(r.state.keys[511], 1);
    EXPECT_EQ(r.state.keys[0], 0);
    EXPECT_EQ(r.state.mouseButtons, (1u << 2) | (1u << 31));
    r.send(key(kW, false));
    r.send(mouse(3, false));
    EXPECT_EQ(r.state.keys[kW], 0);
    EXPECT_EQ(r.state.mouseButtons, 1u << 31);
}

TEST(InputHandler, LabelsFollowTheLastDeviceUsed) {
    Rig r;
    r.send(axis(2, 0, 16001)); // not enough to activate the pad
    EXPECT_FALSE(r.labelGamepad);
    EXPECT_EQ(r.labels.labels[3], "") << "no refresh yet";
    r.send(button(2, 0));
    EXPECT_TRUE(r.labelGamepad);
    const std::string padA = "\xE1\xA0\x83"; // jump: "Pad a"'s picture
    EXPECT_EQ(r.labels.labels[3], padA);
    EXPECT_EQ(r.menu.bindingRows_.size(), 35u);
    EXPECT_EQ(r.menu.bindingRows_[5].value, padA);
    r.send(axis(2, 0, 16001));
    r.send(button(2, 1));
    r.send(key(kW));
    EXPECT_FALSE(r.labelGamepad);
    EXPECT_EQ(r.labels.labels[3], "Space");
    EXPECT_EQ(r.menu.bindingRows_[5].value, "Space");
    r.send(axis(2, 0, 15999));
    EXPECT_FALSE(r.labelGamepad) << "16000 switches the labels";
    r.send(axis(2, 3, -16001));
    EXPECT_TRUE(r.labelGamepad);
    EXPECT_EQ(r.labels.labels[3], padA);
    r.send(removed(2));
    EXPECT_FALSE(r.labelGamepad) << "removing the active pad goes back to keyboard labels";
    EXPECT_EQ(r.labels.labels[3], "Space");
}

TEST(InputHandler, DebugKeysAndMouseMotion) {
    Rig r;
    r.bind("menu_accept", {"F1", "F7"});
    r.send(key(kF1));
    EXPECT_FALSE(r.overlay);
    r.send(key(kF1, true, true)); // a repeat is not a toggle
    EXPECT_FALSE(r.overlay);
    for (int i = 0; i < 6; ++i) r.send(key(kF7));
    EXPECT_EQ(r.waterDebug, 0) << "six presses go round the six views";
    r.send(key(kF7));
    EXPECT_EQ(r.waterDebug, 1);

    r.openMenu();
    r.send(key(kF1));
    r.send(key(kF7));
    EXPECT_TRUE(r.menuActions.empty()) << "debug presses do not reach the menus";
    r.send(key(kF1, true, true));
    EXPECT_EQ(r.menuActions, std::vector<int>{4}) << "a repeat goes on to the menu step";

    r.send(motion(4, -2));
    EXPECT_EQ(r.mouseDelta, glm::vec2(0.0f)) << "motion is dropped while a menu shows";
    r.menu.screens_ = {0};
    r.send(motion(4, -2));
    r.send(motion(1.5f, 0.5f));
    EXPECT_EQ(r.mouseDelta, glm::vec2(5.5f, -1.5f));
}

TEST(InputHandler, MenuInputFollowsTheCompiledBindings) {
    Rig r;
    r.openMenu();
    r.send(key(kW));
    r.send(key(kW, true, true));
    r.send(key(kEscape));
    r.send(mouse(1)); // not bound to a menu action
    r.send(mouse(4));
    r.send(button(2, 0)); // "Pad a": accept
    r.send(button(3, 1)); // another pad
    EXPECT_EQ(r.menuActions, (std::vector<int>{0, 0, 5, 4}));

    // A trigger gives one input per pull.
    r.menuActions.clear();
    r.bind("menu_accept", {"Pad righttrigger"});
    for (const int value : {20000, 25000, 32767, 16384, 16385, 30000, 0, 16384, 20000})
        r.send(axis(2, 5, value));
    EXPECT_EQ(r.menuActions, (std::vector<int>{4, 4, 4}));
    r.send(axis(2, 4, 30000));
    EXPECT_EQ(r.menuActions.size(), 3u) << "the left trigger is bound to nothing";

    // An edit takes effect once the bindings are compiled again.
    r.menuActions.clear();
    r.options.controls.bindings["menu_up"] = {"Q"};
    r.send(key(kQ));
    EXPECT_TRUE(r.menuActions.empty());
    r.options.compiledBindings = compileBindings(r.options.controls);
    r.send(key(kQ));
    EXPECT_EQ(r.menuActions, std::vector<int>{0});
}

TEST(InputHandler, PauseOpensThePauseMenuInGame) {
    Rig r;
    r.inputTick = 12;
    r.context.worldTicks = 77;
    r.send(key(kEscape, true, true));
    EXPECT_TRUE(r.menu.screens_.empty()) << "a repeat does not pause";
    r.send(key(kEscape));
    EXPECT_EQ(r.menu.screens_, std::vector<uint8_t>{screen::kPauseMenu});
    EXPECT_EQ(r.menu.slots_, r.slots);
    EXPECT_EQ(r.log.str(), "qz-game: tick 77 pause menu\n") << "the world's tick counter, not the input tick";
    r.send(key(kEscape));
    EXPECT_EQ(r.menuActions, std::vector<int>{5}) << "in the menu Escape is menu_back";
    EXPECT_EQ(r.menu.screens_.size(), 1u);

    Rig pad;
    pad.menu.screens_ = {screen::kNone};
    pad.send(button(2, 6)); // "Pad start"
    EXPECT_EQ(pad.menu.screens_, (std::vector<uint8_t>{screen::kNone, screen::kPauseMenu}));
}

TEST(InputHandler, CaptureReplacesTheInputsOfTheSameDeviceClass) {
    struct Case {
        std::vector<std::string> before;
        InputEvent input;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {{"E", "Pad x"}, button(2, 2), {"E", "Pad x"}},
        {{"E", "Pad x"}, key(kQ), {"Pad x", "Q"}},
        {{"E", "Mouse Left", "Pad x", "Pad y"}, mouse(2), {"Pad x", "Pad y", "Mouse Middle"}},
        {{"E", "Pad x"}, axis(2, 5, 20000), {"E", "Pad righttrigger"}},
        {{"Bogus", "E", "Pad nothing"}, button(2, 0), {"E", "Pad a"}},
        {{}, key(kE), {"E"}},
    };
    for (const Case& c : cases) {
        Rig r;
        r.capture("menu_alt");
        r.list("menu_alt") = c.before;
        r.send(c.input);
        EXPECT_EQ(r.list("menu_alt"), c.after) << c.after.back();
        EXPECT_FALSE(r.menu.capturing_);
        EXPECT_EQ(r.applied, 1);
        const bool pad = c.input.type != T::KeyDown && c.input.type != T::MouseButtonDown;
        EXPECT_EQ(r.labelGamepad, pad);
        EXPECT_EQ(r.menu.bindingRows_.at(34).value, bindingLabel(r.options.controls, "menu_alt", pad, *r.text))
            << "the rows follow the device, then the new binding";
        EXPECT_TRUE(r.menuActions.empty()) << "a captured input is not menu input";
        EXPECT_EQ(r.options.compiledBindings, compileBindings(r.options.controls));
    }
}

TEST(InputHandler, EscapeCancelsACaptureAndRepeatsAreIgnored) {
    Rig r;
    r.capture("menu_alt");
    r.send(key(kQ, true, true));
    EXPECT_TRUE(r.menu.capturing_) << "a key repeat does not end the capture";
    r.send(mouse(4));
    EXPECT_TRUE(r.menu.capturing_) << "mouse button 4 is not captured";
    r.send(key(1));
    EXPECT_TRUE(r.menu.capturing_) << "a key without a name cannot be stored";
    r.send(key(kEscape));
    EXPECT_FALSE(r.menu.capturing_);
    EXPECT_EQ(r.list("menu_alt"), (std::vector<std::string>{"E", "Pad x"}));
    EXPECT_EQ(r.applied, 0);
    EXPECT_TRUE(r.menuActions.empty()) << "the menu stays open";
    EXPECT_EQ(r.menu.screens_.size(), 2u);
}

// Record and replay: the events a handler received, written to a recording
// and fed back at their ticks, give the same input state and actions at
// every tick.
TEST(InputHandler, ReplayOfARecordingGivesTheSameStateAndActionsAtEveryTick) {
    const std::vector<std::pair<uint64_t, InputEvent>> live = {
        {0, added(2)}, {0, added(5)}, {1, key(kW)}, {1, motion(4, -2)}, {2, button(5, 0)}, // pad 5 ignored
        {2, button(2, 0)}, {3, axis(2, 0, 32767)}, {3, axis(2, 5, 20000)}, {4, axis(2, 5, 0)},
        {4, key(kW, true, true)}, {5, key(kQ)}, // captured for jump (the menu shows from tick 5 to 7)
        {6, motion(100, 100)},              // dropped in the menu
        {8, key(kQ, false)}, {8, key(kQ)}, {9, removed(2)}, {9, axis(5, 4, 32000)},
        {10, button(5, 1)}, {10, mouse(1)}, {11, motion(-1.25f, 0.5f)}, {12, key(kW, false)}, {13, mouse(1, false)},
    };
    struct Run {
        Rig rig;
        std::vector<InputState> states;
        std::vector<game::Actions> actions;
        void tick(uint64_t t) {
            if (t == 5) rig.capture("jump");
            if (t == 8) rig.menu.screens_.clear();
            rig.inputTick = t;
        }
        void form() {
            states.push_back(rig.state);
            game::Actions a = liveActions(rig.options.compiledBindings, rig.state);
            applyMouseLook(a, rig.options.compiledBindings, rig.mouseDelta);
            actions.push_back(a);
        }
    };
    constexpr uint64_t kTicks = 15;
    testkit::TempDir dir;
    Run recorded;
    {
        InputRecorder recorder(dir / "input.txt", recorded.rig.log);
        recorded.rig.context.recorder = &recorder;
        size_t next = 0;
        for (uint64_t t = 0; t < kTicks; ++t) {
            recorded.tick(t);
            while (next < live.size() && live[next].first == t) recorded.rig.send(live[next++].second);
            recorded.form();
        }
    }
    const auto events = readInputRecording(dir / "input.txt");
    EXPECT_EQ(events.size(), live.size());
    Run replayed;
    size_t next = 0;
    for (uint64_t t = 0; t < kTicks; ++t) {
        replayed.tick(t);
        feedRecordedEvents(events, next, t, [&](const InputEvent& e) { replayed.rig.send(e); });
        replayed.form();
    }
    EXPECT_EQ(next, events.size());
    for (uint64_t t = 0; t < kTicks; ++t) {
        EXPECT_EQ(replayed.states[t].keys, recorded.states[t].keys) << t;
        EXPECT_EQ(replayed.states[t].mouseButtons, recorded.states[t].mouseButtons) << t;
        EXPECT_EQ(replayed.states[t].activePad, recorded.states[t].activePad) << t;
        EXPECT_EQ(replayed.states[t].padButtons, recorded.states[t].padButtons) << t;
        EXPECT_EQ(replayed.states[t].padAxes, recorded.states[t].padAxes) << t;
        EXPECT_EQ(replayed.actions[t], recorded.actions[t]) << t;
    }
    EXPECT_EQ(replayed.rig.list("jump"), (std::vector<std::string>{"Pad a", "Q"}));
    EXPECT_EQ(replayed.rig.log.str(), recorded.rig.log.str());
    // The run did something: a press, a pad change, the captured binding.
    EXPECT_EQ(recorded.actions[1].forward, 1.0f);
    EXPECT_NE(recorded.actions[1].lookX, 0.0f);
    EXPECT_EQ(recorded.states[9].activePad, 5u);
    EXPECT_TRUE(recorded.actions[8].jump);
}

} // namespace
} // namespace qz::app
