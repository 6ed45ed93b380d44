// The platform layer behind the input names: SDL 2's scancode and game
// controller tables. Gamepad numbers follow the newer gamepad numbering
// (26 buttons): SDL 2 knows buttons 0 to 20 under the same numbers and
// names, and the five buttons it lacks ("misc2" to "misc6", 21 to 25) are
// named here so that bindings written for them still parse.
#include "sdl/SdlNames.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <array>
#include <strings.h>

namespace qz::app::sdl {
namespace {

static_assert(SDL_NUM_SCANCODES == 512, "the input state holds one entry per scancode");
static_assert(SDL_CONTROLLER_BUTTON_MAX == 21, "buttons 21 and up are named below");

constexpr std::array<const char*, 5> kExtraButtonNames = {"misc2", "misc3", "misc4", "misc5", "misc6"};

/// The platform's tables take C strings: a name holding a NUL byte would be
/// cut short there, so it names nothing.
bool hasNul(const std::string& name) { return name.find('\0') != std::string::npos; }

} // namespace

int scancodeFromName(const std::string& name) {
    if (name.empty() || hasNul(name)) return 0;
    return int(SDL_GetScancodeFromName(name.c_str()));
}

std::optional<int> gamepadButtonFromName(const std::string& name) {
    if (hasNul(name)) return std::nullopt;
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    if (button != SDL_CONTROLLER_BUTTON_INVALID) return int(button);
    for (size_t i = 0; i < kExtraButtonNames.size(); ++i)
        if (strcasecmp(name.c_str(), kExtraButtonNames[i]) == 0) return int(SDL_CONTROLLER_BUTTON_MAX + i);
    return std::nullopt;
}

std::optional<int> gamepadAxisFromName(const std::string& name) {
    if (hasNul(name)) return std::nullopt;
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    if (axis == SDL_CONTROLLER_AXIS_INVALID) return std::nullopt;
    return int(axis);
}

std::string scancodeName(int scancode) {
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return {};
    const char* name = SDL_GetScancodeName(SDL_Scancode(scancode));
    return name ? std::string(name) : std::string();
}

std::string gamepadButtonName(int button) {
    if (button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX) {
        const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
        return name ? std::string(name) : std::string();
    }
    const int extra = button - SDL_CONTROLLER_BUTTON_MAX;
    if (extra >= 0 && extra < int(kExtraButtonNames.size())) return kExtraButtonNames[size_t(extra)];
    return {};
}

std::string gamepadAxisName(int axis) {
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return {};
    const char* name = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(axis));
    return name ? std::string(name) : std::string();
}

} // namespace qz::app::sdl
