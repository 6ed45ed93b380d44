#include "sdl/SdlGameEvents.h"

#include "sdl/SdlGamepads.h"
#include "support/process/VirtualGamepad.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <vector>

namespace qz::app::sdl {
namespace {

using T = InputEventType;

class GameEvents : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initGamepads()) << lastError(); }
    static void TearDownTestSuite() { shutDown(); }

    /// Every input event now queued.
    std::vector<InputEvent> drain(GamepadSet& pads, bool openAdded = true) {
        std::vector<InputEvent> events;
        GameEvent e;
        while (pollGameEvent(e, pads, openAdded))
            if (e.kind == GameEvent::Kind::Input) events.push_back(e.input);
        return events;
    }
};

// SDL numbers joystick instances from 0; the record id is one more, and the
// added event (which names a device index) opens the pad to learn it.
TEST_F(GameEvents, GamepadsAreOpenedNamedAndIdentifiedByInstancePlusOne) {
    GamepadSet pads;
    drain(pads);
    testkit::VirtualGamepad pad("qz test pad");
    auto events = drain(pads);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, T::GamepadAdded);
    const uint32_t id = events[0].gamepad;
    ASSERT_GE(id, 1u);
    EXPECT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads.name(id), "qz test pad");
    EXPECT_EQ(pads.name(id + 1), "");
    EXPECT_EQ(pads.open(SDL_NumJoysticks() - 1), id) << "opening it again keeps one handle";
    EXPECT_EQ(pads.size(), 1u);

    pad.setButton(0, true);
    pad.setButton(0, false);
    const int pulled = pad.setAxis(5, 30000);
    events = drain(pads);
    // Opening reports the pad's resting axes, and the test kit steps the
    // trigger through a few raw values until it reads `pulled`: the buttons
    // come first, and the last event is the trigger at `pulled`.
    std::vector<InputEvent> buttons;
    for (const InputEvent& e : events)
        if (e.type == T::GamepadButtonDown || e.type == T::GamepadButtonUp) buttons.push_back(e);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].type, T::GamepadButtonDown);
    EXPECT_TRUE(buttons[0].down);
    EXPECT_EQ(buttons[1].type, T::GamepadButtonUp);
    EXPECT_FALSE(buttons[1].down);
    for (const InputEvent& b : buttons) {
        EXPECT_EQ(b.gamepad, id);
        EXPECT_EQ(b.button, 0);
    }
    ASSERT_FALSE(events.empty());
    const InputEvent& last = events.back();
    EXPECT_EQ(last.type, T::GamepadAxis);
    EXPECT_EQ(last.gamepad, id);
    EXPECT_EQ(last.axis, 5);
    EXPECT_EQ(last.value, pulled);
}

TEST_F(GameEvents, RemovedGamepadsAreClosedAndAddedOnesLeftShutOnRequest) {
    GamepadSet pads;
    drain(pads);
    uint32_t id = 0;
    {
        testkit::VirtualGamepad pad("");
        const auto added = drain(pads, false);
        EXPECT_TRUE(added.empty()) << "not opened, so not an input event";
        EXPECT_EQ(pads.size(), 0u);
        id = pads.open(SDL_NumJoysticks() - 1);
        ASSERT_GE(id, 1u);
        EXPECT_EQ(pads.name(id), "");
    }
    const auto removed = drain(pads);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].type, T::GamepadRemoved);
    EXPECT_EQ(removed[0].gamepad, id);
    EXPECT_EQ(pads.size(), 0u);
}

TEST_F(GameEvents, KeyboardAndMouseEvents) {
    GamepadSet pads;
    drain(pads);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    e.key.repeat = 1;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 4;
    e.motion.yrel = -2;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);

    std::vector<GameEvent> got;
    GameEvent g;
    while (pollGameEvent(g, pads))
        if (g.kind != GameEvent::Kind::Other) got.push_back(g);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].input.type, T::KeyDown);
    EXPECT_EQ(got[0].input.scancode, 26);
    EXPECT_TRUE(got[0].input.repeat);
    EXPECT_EQ(got[1].input.type, T::KeyUp);
    EXPECT_FALSE(got[1].input.down);
    EXPECT_EQ(got[2].input.type, T::MouseMotion);
    EXPECT_EQ(got[2].input.xrel, 4.0f);
    EXPECT_EQ(got[2].input.yrel, -2.0f);
    EXPECT_EQ(got[3].input.type, T::MouseButtonDown);
    EXPECT_EQ(got[3].input.mouseButton, 3);
    EXPECT_EQ(got[4].kind, GameEvent::Kind::Quit);
}

} // namespace
} // namespace qz::app::sdl
