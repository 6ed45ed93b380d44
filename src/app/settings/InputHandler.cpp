#include "app/settings/InputHandler.h"

#include "settings/BindingLabels.h"
#include "formats/text/LocalText.h"
#include "input/ActionNames.h"
#include "input/InputName.h"
#include "input/InputRef.h"

#include <algorithm>
#include <cstdlib>

namespace qz::app {
namespace {

constexpr int32_t kTriggerPress = 16384; ///< a trigger above this is pressed
constexpr int32_t kLabelSwitch = 16000;  ///< an axis beyond this switches the labels to the gamepad
constexpr int32_t kEscape = 41;
constexpr int32_t kF1 = 58;
constexpr int32_t kF7 = 64;
constexpr int kWaterDebugViews = 6;
constexpr int kDeviceNameEntry = 7;

bool isTrigger(int32_t axis) { return axis == kLeftTriggerAxis || axis == kRightTriggerAxis; }

void becomeActive(InputState& state, uint32_t id) {
    state.activePad = id;
    state.padButtons.fill(0);
    state.padAxes.fill(0);
}

/// Step 2 for the gamepad events: false when the event is dropped (a
/// gamepad other than the active one, a button above 25). `triggerWasDown`
/// receives whether the axis was a pressed trigger before the event.
bool updatePad(InputState& state, const InputEvent& e, bool& triggerWasDown) {
    switch (e.type) {
    case InputEventType::GamepadAxis: {
        if (e.axis < 0 || e.axis >= int32_t(kGamepadAxisCount)) return false;
        if (e.gamepad == state.activePad && state.activePad != 0) {
            triggerWasDown = isTrigger(e.axis) && state.padAxes[size_t(e.axis)] > kTriggerPress;
        } else if (state.activePad == 0 && std::abs(e.value) > kTriggerPress) {
            becomeActive(state, e.gamepad);
        } else {
            return false;
        }
        state.padAxes[size_t(e.axis)] = int16_t(e.value);
        return true;
    }
    case InputEventType::GamepadButtonDown:
    case InputEventType::GamepadButtonUp: {
        const bool known = e.button >= 0 && e.button < int32_t(kGamepadButtonCount);
        if (state.activePad == 0 && e.down) {
            becomeActive(state, e.gamepad);
        } else if (e.gamepad != state.activePad || state.activePad == 0 || !known) {
            return false;
        }
        if (known) state.padButtons[size_t(e.button)] = e.down ? 1 : 0;
        return true;
    }
    case InputEventType::GamepadAdded:
        if (state.activePad == 0) becomeActive(state, e.gamepad);
        return true;
    case InputEventType::GamepadRemoved:
        if (e.gamepad == state.activePad && state.activePad != 0) becomeActive(state, 0);
        return true;
    default: return true;
    }
}

void updateKeysAndMouse(InputState& state, const InputEvent& e) {
    if ((e.type == InputEventType::KeyDown || e.type == InputEventType::KeyUp) && e.scancode >= 1 &&
        e.scancode < int32_t(kScancodeCount))
        state.keys[size_t(e.scancode)] = e.down ? 1 : 0;
    if ((e.type == InputEventType::MouseButtonDown || e.type == InputEventType::MouseButtonUp) && e.mouseButton >= 1 &&
        e.mouseButton <= 32) {
        const uint32_t bit = 1u << (e.mouseButton - 1);
        state.mouseButtons = e.down ? (state.mouseButtons | bit) : (state.mouseButtons & ~bit);
    }
}

void setLabelDevice(InputContext& c, bool gamepad) {
    if (c.labelGamepad == gamepad) return;
    c.labelGamepad = gamepad;
    refreshBindingLabels(c.buttonLabels, c.menu.bindingRows_, c.options, c.labelGamepad, c.text);
}

/// Step 4: which glyphs the binding labels show.
void followLabelDevice(InputContext& c, const InputEvent& e) {
    if (e.type == InputEventType::KeyDown || e.type == InputEventType::MouseButtonDown) setLabelDevice(c, false);
    const bool fromActive = c.state.activePad != 0 && e.gamepad == c.state.activePad;
    if (fromActive && (e.type == InputEventType::GamepadButtonDown ||
                       (e.type == InputEventType::GamepadAxis && std::abs(e.value) > kLabelSwitch)))
        setLabelDevice(c, true);
}

/// Step 7's menu input of the event, if it gives one.
std::optional<InputRef> menuInput(const InputContext& c, const InputEvent& e, bool triggerWasDown) {
    switch (e.type) {
    case InputEventType::KeyDown:
        if (e.scancode != 0) return InputRef{InputKind::Key, e.scancode};
        return std::nullopt;
    case InputEventType::MouseButtonDown:
        if (e.mouseButton >= 1 && e.mouseButton <= 3) return InputRef{InputKind::MouseButton, e.mouseButton};
        return std::nullopt;
    case InputEventType::GamepadButtonDown:
        if (e.gamepad == c.state.activePad && e.button >= 0 && e.button < int32_t(kGamepadButtonCount))
            return InputRef{InputKind::GamepadButton, e.button};
        return std::nullopt;
    case InputEventType::GamepadAxis:
        if (e.gamepad == c.state.activePad && isTrigger(e.axis) && e.value > kTriggerPress && !triggerWasDown)
            return InputRef{InputKind::GamepadAxis, e.axis};
        return std::nullopt;
    default: return std::nullopt;
    }
}

bool keyboardOrMouse(InputKind kind) { return kind == InputKind::Key || kind == InputKind::MouseButton; }

/// Step 7a: the captured row's action gets `input` in place of its inputs
/// of the same device class.
void bindCaptured(InputContext& c, const InputRef& input) {
    const int32_t row = c.menu.cursor_;
    if (row < 0 || size_t(row) >= c.menu.bindingRows_.size()) return;
    std::vector<std::string>& list = c.options.controls.bindings[c.menu.bindingRows_[size_t(row)].action];
    std::erase_if(list, [&](const std::string& name) {
        const auto parsed = parseInputName(name);
        return !parsed || keyboardOrMouse(parsed->kind) == keyboardOrMouse(input.kind);
    });
    list.push_back(inputName(input));
    if (c.applySettings) c.applySettings();
    refreshBindingLabels(c.buttonLabels, c.menu.bindingRows_, c.options, c.labelGamepad, c.text);
}

bool bound(const InputContext& c, unsigned action, const InputRef& input) {
    const auto& lists = c.options.compiledBindings.inputs;
    if (action >= lists.size()) return false;
    return std::find(lists[action].begin(), lists[action].end(), input) != lists[action].end();
}

void openPauseMenu(InputContext& c) {
    if (c.listSlots) c.menu.slots_ = c.listSlots();
    c.menu.push(screen::kPauseMenu);
    c.log << "qz-game: tick " << c.worldTicks << " pause menu\n";
}

void menuStep(InputContext& c, const InputRef& input, bool repeat) {
    if (c.menu.capturing_) {
        // A key the platform has no name for could not be stored (its name
        // would not parse back and the bindings would no longer compile):
        // the capture waits for another input, as for a repeat.
        if (repeat || parseInputName(inputName(input)) != input) return;
        c.menu.capturing_ = false;
        if (input == InputRef{InputKind::Key, kEscape}) return;
        bindCaptured(c, input);
        return;
    }
    if (c.menu.open()) {
        for (unsigned i = 0; i < kMenuInputCount; ++i) {
            if (!bound(c, kActionMenuFirst + i, input)) continue;
            if (c.runMenuAction) c.runMenuAction(int(i));
            return;
        }
        return;
    }
    if (!repeat && bound(c, kActionPause, input)) openPauseMenu(c);
}

} // namespace

void refreshInputDeviceName(const InputContext& c) {
    if (c.state.activePad != 0) {
        std::string name = c.gamepadName ? c.gamepadName(c.state.activePad) : std::string();
        c.menu.padName_ = name.empty() ? "Gamepad" : name;
    } else {
        c.menu.padName_ = c.text ? std::string(c.text->get(kDeviceNameEntry)) : std::string();
    }
}

void handleInputEvent(InputContext& c, const InputEvent& e) {
    if (c.recorder != nullptr) c.recorder->record(c.inputTick, e);

    const uint32_t activeBefore = c.state.activePad;
    updateKeysAndMouse(c.state, e);
    bool triggerWasDown = false;
    if (!updatePad(c.state, e, triggerWasDown)) return;

    if (c.state.activePad != activeBefore) {
        refreshInputDeviceName(c);
        c.log << "qz-game: tick " << c.inputTick << " gamepad "
              << (c.state.activePad != 0 ? c.menu.padName_ : std::string("none")) << "\n";
        if (c.state.activePad == 0) setLabelDevice(c, false);
    }
    followLabelDevice(c, e);

    if (e.type == InputEventType::KeyDown && !e.repeat) {
        if (e.scancode == kF1) {
            c.overlay = !c.overlay;
            return;
        }
        if (e.scancode == kF7) {
            c.waterDebug = ((c.waterDebug + 1) % kWaterDebugViews + kWaterDebugViews) % kWaterDebugViews;
            return;
        }
    }
    if (e.type == InputEventType::MouseMotion) {
        if (!c.menu.open()) c.mouseDelta += glm::vec2(e.xrel, e.yrel);
        return;
    }
    if (const auto input = menuInput(c, e, triggerWasDown))
        menuStep(c, *input, e.type == InputEventType::KeyDown && e.repeat);
}

} // namespace qz::app
