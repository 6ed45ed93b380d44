#include "input/LiveInput.h"

#include "input/ActionNames.h"

#include <cmath>

namespace qz::app {
namespace {

constexpr float kTick = 1.0f / 60.0f;
constexpr double kDeadZone = 0.15;
constexpr int16_t kTriggerThreshold = 16384;
constexpr float kStickLookRate = 2.5f;
constexpr float kMouseLookScale = 0.0025f;

/// The binding actions that hold a bool member of `Actions` while down.
struct ButtonAction {
    unsigned action;
    bool game::Actions::*member;
};

constexpr ButtonAction kButtonActions[] = {
    {4, &game::Actions::walk},       {5, &game::Actions::sprint},   {6, &game::Actions::jump},
    {7, &game::Actions::drop},       {8, &game::Actions::interact}, {9, &game::Actions::draw},
    {10, &game::Actions::fire},      {11, &game::Actions::aim},     {12, &game::Actions::switchTarget},
    {13, &game::Actions::weapon},    {14, &game::Actions::heal},    {15, &game::Actions::grapple},
    {16, &game::Actions::save},      {17, &game::Actions::load},    {18, &game::Actions::hint},
    {19, &game::Actions::answer},    {20, &game::Actions::pda},     {21, &game::Actions::light},
    {22, &game::Actions::grenade},   {23, &game::Actions::recenter}, {24, &game::Actions::camera},
    {kActionManualAim, &game::Actions::manualAim},
};

bool inputDown(const InputRef& input, const InputState& state) {
    const int32_t code = input.code;
    switch (input.kind) {
    case InputKind::Key:
        return code >= 1 && code < int32_t(kScancodeCount) && state.keys[size_t(code)] != 0;
    case InputKind::MouseButton:
        return code >= 1 && code <= 32 && (state.mouseButtons >> (code - 1) & 1u) != 0;
    case InputKind::GamepadButton:
        return state.activePad != 0 && code >= 0 && code < int32_t(kGamepadButtonCount) &&
               state.padButtons[size_t(code)] != 0;
    case InputKind::GamepadAxis:
        return state.activePad != 0 && (code == kLeftTriggerAxis || code == kRightTriggerAxis) &&
               state.padAxes[size_t(code)] > kTriggerThreshold;
    }
    return false;
}

/// One stick axis with the dead zone removed: 0 inside it, rising to 1 at
/// full deflection.
float shapeAxis(int16_t raw) {
    const double v = raw / 32767.0;
    if (std::fabs(v) < kDeadZone) return 0.0f;
    const double sign = v < 0 ? -1.0 : 1.0;
    return float((v - kDeadZone * sign) / (1.0 - kDeadZone));
}

/// The shaped (x, y) of stick 0 (left, axes 0 and 1) or 1 (right, axes 2
/// and 3); (0, 0) when the stick is off or no gamepad is active.
glm::vec2 stick(int32_t which, const InputState& state) {
    if ((which != 0 && which != 1) || state.activePad == 0) return {0.0f, 0.0f};
    const size_t axis = size_t(which) * 2;
    return {shapeAxis(state.padAxes[axis]), shapeAxis(state.padAxes[axis + 1])};
}

float digital(const CompiledBindings& bindings, const InputState& state, unsigned action) {
    return actionValue(bindings, state, action) ? 1.0f : 0.0f;
}

} // namespace

bool actionValue(const CompiledBindings& bindings, const InputState& state, unsigned action) {
    if (action >= bindings.inputs.size()) return false;
    for (const InputRef& input : bindings.inputs[action])
        if (inputDown(input, state)) return true;
    return false;
}

game::Actions liveActions(const CompiledBindings& bindings, const InputState& state) {
    game::Actions actions{};
    const glm::vec2 move = stick(bindings.moveStick, state);
    actions.right = move.x + (digital(bindings, state, kActionRight) - digital(bindings, state, kActionLeft));
    actions.forward = -move.y + (digital(bindings, state, kActionForward) - digital(bindings, state, kActionBack));
    const float length = std::sqrt(actions.right * actions.right + actions.forward * actions.forward);
    if (length > 1.0f) {
        actions.right /= length;
        actions.forward /= length;
    }
    const glm::vec2 look = stick(bindings.lookStick, state);
    actions.lookX = kStickLookRate * (bindings.invertX ? look.x : -look.x);
    actions.lookY = kStickLookRate * (bindings.invertY ? look.y : -look.y);

    for (const ButtonAction& button : kButtonActions)
        actions.*button.member = actionValue(bindings, state, button.action);
    return actions;
}

void applyMouseLook(game::Actions& actions, const CompiledBindings& bindings, glm::vec2& mouseDelta) {
    glm::vec2 d = mouseDelta;
    if (bindings.invertY) d.y = -d.y;
    if (bindings.invertX) d.x = -d.x;
    actions.lookX -= d.x * kMouseLookScale * bindings.mouseSensitivity / kTick;
    actions.lookY -= d.y * kMouseLookScale * bindings.mouseSensitivity / kTick;
    mouseDelta = {0.0f, 0.0f};
}

} // namespace qz::app
