// SDL 2 stands in for SDL 3 here: the game controller API
// (SDL_GameControllerOpen, SDL_GameControllerClose,
// SDL_GameControllerGetAxis, the instance id of its joystick) for SDL 3's
// gamepad API (SDL_OpenGamepad, SDL_CloseGamepad, SDL_GetGamepadAxis,
// SDL_GetGamepadID). The axis numbers are the same in both.
#include "sdl/SdlGamepad.h"

#include <SDL.h>

namespace qz::app::sdl {
namespace {

static_assert(SDL_CONTROLLER_AXIS_LEFTX == gamepad_axis::kLeftX && SDL_CONTROLLER_AXIS_LEFTY == gamepad_axis::kLeftY &&
              SDL_CONTROLLER_AXIS_RIGHTX == gamepad_axis::kRightX &&
              SDL_CONTROLLER_AXIS_RIGHTY == gamepad_axis::kRightY &&
              SDL_CONTROLLER_AXIS_TRIGGERLEFT == gamepad_axis::kLeftTrigger &&
              SDL_CONTROLLER_AXIS_TRIGGERRIGHT == gamepad_axis::kRightTrigger);

SDL_GameController* controller(void* handle) { return static_cast<SDL_GameController*>(handle); }

} // namespace

std::unique_ptr<SdlGamepad> SdlGamepad::open(int32_t device) {
    SDL_GameController* c = SDL_GameControllerOpen(device);
    if (c == nullptr) return nullptr;
    return std::unique_ptr<SdlGamepad>(new SdlGamepad(c));
}

SdlGamepad::~SdlGamepad() { SDL_GameControllerClose(controller(controller_)); }

int32_t SdlGamepad::instanceId() const {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller(controller_)));
}

int16_t SdlGamepad::axis(int32_t axis) const {
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
    return SDL_GameControllerGetAxis(controller(controller_), SDL_GameControllerAxis(axis));
}

} // namespace qz::app::sdl
