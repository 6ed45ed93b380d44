#include "settings/InputLabels.h"

#include "formats/text/LocalText.h"
#include "input/InputName.h"

#include <array>

namespace qz::app {
namespace {

/// The game font's gamepad pictures, by code point offset from U+1800.
std::string picture(int offset) {
    const char bytes[] = {char(0xE1), char(0xA0), char(0x80 + offset), 0};
    return bytes;
}

constexpr int kLocalStart = 5071;
constexpr int kLocalBack = 5072;
constexpr int kLocalMouseFirst = 5049; ///< + button 1..3
constexpr int kBackspaceScancode = 42;

/// Picture offset per gamepad button 0..14; -1 = the input name, -2 = back, -3 = start.
constexpr std::array<int, 15> kButtonPictures = {3, 2, 0, 1, -2, -1, -3, 12, 13, 4, 6, 8, 9, 11, 10};

bool isGamepad(InputKind kind) { return kind == InputKind::GamepadButton || kind == InputKind::GamepadAxis; }

std::string keyboardLabel(const InputRef& input, const formats::LocalText& text) {
    if (input.kind == InputKind::MouseButton && input.code >= 1 && input.code <= 3)
        return std::string(text.get(kLocalMouseFirst + input.code));
    if (input.kind == InputKind::Key && input.code == kBackspaceScancode) return "BackSpace";
    return inputName(input);
}

} // namespace

std::string inputLabel(const InputRef& input, const formats::LocalText& text) {
    if (input.kind == InputKind::GamepadAxis) return picture(input.code == kLeftTriggerAxis ? 5 : 7);
    if (input.code < 0 || input.code >= int32_t(kButtonPictures.size()))
        return inputName({InputKind::GamepadButton, input.code});
    switch (const int p = kButtonPictures[size_t(input.code)]) {
    case -1: return inputName({InputKind::GamepadButton, input.code});
    case -2: return std::string(text.get(kLocalBack));
    case -3: return std::string(text.get(kLocalStart));
    default: return picture(p);
    }
}

std::string bindingLabel(const ControlSettings& controls, const std::string& action, bool gamepad,
                         const formats::LocalText& text) {
    const auto found = controls.bindings.find(action);
    if (found == controls.bindings.end()) return {};
    std::string label;
    for (const std::string& name : found->second) {
        const auto input = parseInputName(name);
        if (!input || isGamepad(input->kind) != gamepad) continue;
        if (!label.empty()) label += "/";
        label += gamepad ? inputLabel(*input, text) : keyboardLabel(*input, text);
    }
    return label;
}

} // namespace qz::app
