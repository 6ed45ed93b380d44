#include "input/InputName.h"

#include "sdl/SdlNames.h"

#include <string>

namespace qz::app {
namespace {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

} // namespace

std::optional<InputRef> parseInputName(std::string_view name) {
    const std::string lower = lowerAscii(name);
    if (lower == "mouse left") return InputRef{InputKind::MouseButton, 1};
    if (lower == "mouse middle") return InputRef{InputKind::MouseButton, 2};
    if (lower == "mouse right") return InputRef{InputKind::MouseButton, 3};
    if (lower.starts_with("pad ")) {
        const std::string rest = lower.substr(4);
        if (const auto button = sdl::gamepadButtonFromName(rest)) return InputRef{InputKind::GamepadButton, *button};
        const auto axis = sdl::gamepadAxisFromName(rest);
        if (axis && (*axis == kLeftTriggerAxis || *axis == kRightTriggerAxis))
            return InputRef{InputKind::GamepadAxis, *axis};
        return std::nullopt;
    }
    const int scancode = sdl::scancodeFromName(std::string(name));
    if (scancode == 0) return std::nullopt;
    return InputRef{InputKind::Key, scancode};
}

std::string inputName(const InputRef& input) {
    switch (input.kind) {
    case InputKind::Key: return sdl::scancodeName(input.code);
    case InputKind::MouseButton:
        if (input.code == 1) return "Mouse Left";
        if (input.code == 3) return "Mouse Right";
        return "Mouse Middle";
    case InputKind::GamepadButton: return "Pad " + sdl::gamepadButtonName(input.code);
    case InputKind::GamepadAxis: return "Pad " + sdl::gamepadAxisName(input.code);
    }
    return {};
}

} // namespace qz::app
