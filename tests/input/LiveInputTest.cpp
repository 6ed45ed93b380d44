#include "input/ActionNames.h"
#include "input/LiveInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::app {
namespace {

using game::Actions;

constexpr int kHidA = 4, kHidD = 7, kHidS = 22, kHidW = 26, kHidEscape = 41, kHidSpace = 44;

class LiveInput : public ::testing::Test {
protected:
    CompiledBindings bindings = compileBindings(ControlSettings());
    InputState state;

    void press(int scancode) { state.keys[size_t(scancode)] = 1; }
    void connectPad() { state.activePad = 7; }
};

TEST_F(LiveInput, ActionValueByDevice) {
    EXPECT_FALSE(actionValue(bindings, state, 6));
    press(kHidSpace);
    EXPECT_TRUE(actionValue(bindings, state, 6)); // jump
    EXPECT_FALSE(actionValue(bindings, state, 12)); // switch has no default input
    EXPECT_FALSE(actionValue(bindings, state, 35)); // outside the table

    state.mouseButtons = 1u << 2; // button 3
    EXPECT_TRUE(actionValue(bindings, state, 11)); // aim: "Mouse Right"
    EXPECT_FALSE(actionValue(bindings, state, 10)); // fire: "Mouse Left"

    state.padButtons[1] = 1; // b
    EXPECT_FALSE(actionValue(bindings, state, 7)) << "no gamepad is active";
    connectPad();
    EXPECT_TRUE(actionValue(bindings, state, 7)); // drop: "Pad b"
}

TEST_F(LiveInput, TriggerPressedBeyondHalfWay) {
    connectPad();
    state.padAxes[5] = 16384;
    EXPECT_FALSE(actionValue(bindings, state, 10));
    state.padAxes[5] = 16385;
    EXPECT_TRUE(actionValue(bindings, state, 10));
    state.activePad = 0;
    EXPECT_FALSE(actionValue(bindings, state, 10));
}

TEST_F(LiveInput, InputsThatCannotBeDownAreIgnored) {
    CompiledBindings odd;
    odd.inputs = {{{InputKind::Key, 0},
                   {InputKind::Key, 512},
                   {InputKind::Key, -1},
                   {InputKind::MouseButton, 0},
                   {InputKind::MouseButton, 33},
                   {InputKind::GamepadButton, 26},
                   {InputKind::GamepadAxis, 0},
                   {InputKind::GamepadAxis, 1}}};
    state.keys.fill(1);
    state.mouseButtons = 0xFFFFFFFFu;
    state.padButtons.fill(1);
    state.padAxes.fill(32767);
    connectPad();
    EXPECT_FALSE(actionValue(odd, state, 0));
    odd.inputs[0].push_back({InputKind::Key, 511});
    EXPECT_TRUE(actionValue(odd, state, 0));
}

TEST_F(LiveInput, KeysMoveWithUnitLength) {
    press(kHidW);
    Actions a = liveActions(bindings, state);
    EXPECT_EQ(a.forward, 1.0f);
    EXPECT_EQ(a.right, 0.0f);
    press(kHidD);
    a = liveActions(bindings, state);
    EXPECT_NEAR(a.forward, 0.70710678f, 1e-6);
    EXPECT_NEAR(a.right, 0.70710678f, 1e-6);
    press(kHidA);
    press(kHidS);
    a = liveActions(bindings, state);
    EXPECT_EQ(a.forward, 0.0f);
    EXPECT_EQ(a.right, 0.0f);
}

TEST_F(LiveInput, StickDeadZoneAndNormalisation) {
    connectPad();
    state.padAxes[1] = -4915; // 4915 / 32767 is just below 0.15
    EXPECT_EQ(liveActions(bindings, state).forward, 0.0f);
    state.padAxes[1] = -4916;
    const double shaped = (4916 / 32767.0 - 0.15) / 0.85;
    EXPECT_NEAR(liveActions(bindings, state).forward, shaped, 1e-6);
    EXPECT_GT(liveActions(bindings, state).forward, 0.0f);

    state.padAxes[1] = -32767; // full forward
    EXPECT_NEAR(liveActions(bindings, state).forward, 1.0f, 1e-6);
    press(kHidW); // 2 before normalisation
    EXPECT_NEAR(liveActions(bindings, state).forward, 1.0f, 1e-6);

    state.activePad = 0; // stale axes of a pad that is gone
    state.keys[kHidW] = 0;
    EXPECT_EQ(liveActions(bindings, state).forward, 0.0f);
}

TEST_F(LiveInput, StickChoiceAndLookDirections) {
    connectPad();
    state.padAxes[2] = 32767; // right stick fully right
    state.padAxes[3] = -32767; // and fully up
    Actions a = liveActions(bindings, state);
    EXPECT_NEAR(a.lookX, -2.5f, 1e-5);
    EXPECT_NEAR(a.lookY, 2.5f, 1e-5);
    EXPECT_EQ(a.right, 0.0f);

    bindings.invertX = true;
    bindings.invertY = true;
    a = liveActions(bindings, state);
    EXPECT_NEAR(a.lookX, 2.5f, 1e-5);
    EXPECT_NEAR(a.lookY, -2.5f, 1e-5);

    bindings.moveStick = 1; // both on the right stick
    bindings.lookStick = -1;
    a = liveActions(bindings, state);
    EXPECT_NEAR(a.right, 0.70710678f, 1e-5);
    EXPECT_NEAR(a.forward, 0.70710678f, 1e-5);
    EXPECT_EQ(a.lookX, 0.0f);
    EXPECT_EQ(a.lookY, 0.0f);
}

TEST_F(LiveInput, EveryButtonActionSetsItsMember) {
    struct Case {
        unsigned action;
        bool Actions::*member;
    };
    const Case cases[] = {
        {4, &Actions::walk},      {5, &Actions::sprint},    {6, &Actions::jump},
        {7, &Actions::drop},      {8, &Actions::interact},  {9, &Actions::draw},
        {10, &Actions::fire},     {11, &Actions::aim},      {12, &Actions::switchTarget},
        {13, &Actions::weapon},   {14, &Actions::heal},     {15, &Actions::grapple},
        {16, &Actions::save},     {17, &Actions::load},     {18, &Actions::hint},
        {19, &Actions::answer},   {20, &Actions::pda},      {21, &Actions::light},
        {22, &Actions::grenade},  {23, &Actions::recenter}, {24, &Actions::camera},
        {34, &Actions::manualAim},
    };
    // One private input per action, so that each case sets its member alone.
    CompiledBindings one;
    one.inputs.resize(actionNames.size());
    for (unsigned i = 0; i < one.inputs.size(); ++i) one.inputs[i] = {{InputKind::Key, int32_t(100 + i)}};
    for (const Case& c : cases) {
        InputState s;
        s.keys[100 + c.action] = 1;
        Actions expected{};
        expected.*c.member = true;
        EXPECT_EQ(liveActions(one, s), expected) << actionNames[c.action];
    }
    for (unsigned menuOrPause = kActionPause; menuOrPause < kActionManualAim; ++menuOrPause) {
        InputState s;
        s.keys[100 + menuOrPause] = 1;
        EXPECT_EQ(liveActions(one, s), Actions{}) << actionNames[menuOrPause];
    }
}

TEST_F(LiveInput, PauseBindingNeverSetsPause) {
    press(kHidEscape);
    EXPECT_TRUE(actionValue(bindings, state, kActionPause));
    EXPECT_FALSE(liveActions(bindings, state).pause);
}

TEST(MouseLook, AddsScaledMotionAndClears) {
    CompiledBindings bindings = compileBindings(ControlSettings());
    Actions a{};
    a.lookX = 0.25f;
    glm::vec2 delta{10.0f, -4.0f}; // right and up
    applyMouseLook(a, bindings, delta);
    EXPECT_NEAR(a.lookX, 0.25f - 1.5f, 1e-5); // 10 * 0.0025 * 60
    EXPECT_NEAR(a.lookY, 0.6f, 1e-5);
    EXPECT_EQ(delta, glm::vec2(0.0f));

    bindings.mouseSensitivity = 2.0f;
    bindings.invertX = true;
    bindings.invertY = true;
    a = {};
    delta = {10.0f, -4.0f};
    applyMouseLook(a, bindings, delta);
    EXPECT_NEAR(a.lookX, 3.0f, 1e-5);
    EXPECT_NEAR(a.lookY, -1.2f, 1e-5);

    a = {};
    applyMouseLook(a, bindings, delta); // nothing accumulated since
    EXPECT_EQ(a, Actions{});
}

} // namespace
} // namespace qz::app
