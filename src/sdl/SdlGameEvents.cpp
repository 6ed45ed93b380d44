// SDL 2 stands in for SDL 3 here: SDL_KEYDOWN and SDL_KEYUP, SDL_MOUSEMOTION
// (whole-pixel relative motion), SDL_MOUSEBUTTONDOWN and UP and the game
// controller's SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN and UP,
// SDL_CONTROLLERDEVICEADDED and REMOVED stand for SDL 3's key, mouse and
// gamepad events; SDL_GameControllerName of the opened controller for
// SDL_GetGamepadNameForID, SDL_GameControllerRumble for SDL_RumbleGamepad.
// SDL 2 numbers joystick instances from 0, so the
// record id is the instance id + 1 (0 stays "no gamepad"); its "added" event
// names a device index, which is opened here to learn the instance id.
#include "sdl/SdlGameEvents.h"

#include "base/QuitSignals.h"

#include <SDL.h>

namespace qz::app::sdl {
namespace {

SDL_GameController* controller(void* handle) { return static_cast<SDL_GameController*>(handle); }

uint32_t recordId(SDL_JoystickID instance) { return instance < 0 ? 0 : uint32_t(instance) + 1; }

void keyEvent(const SDL_KeyboardEvent& k, InputEvent& out) {
    out.type = k.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
    out.scancode = int32_t(k.keysym.scancode);
    out.down = k.type == SDL_KEYDOWN;
    out.repeat = out.down && k.repeat != 0;
}

GameEvent::Kind windowEvent(const SDL_WindowEvent& w, GameEvent& out) {
    if (w.event != SDL_WINDOWEVENT_SIZE_CHANGED) return GameEvent::Kind::Other;
    SDL_Window* window = SDL_GetWindowFromID(w.windowID);
    if (window == nullptr) return GameEvent::Kind::Other;
    SDL_GetWindowSizeInPixels(window, &out.width, &out.height);
    return GameEvent::Kind::PixelSizeChanged;
}

GameEvent::Kind inputEvent(const SDL_Event& e, InputEvent& out, GamepadSet& pads, bool openAdded) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: keyEvent(e.key, out); break;
    case SDL_MOUSEMOTION:
        out.type = InputEventType::MouseMotion;
        out.xrel = float(e.motion.xrel);
        out.yrel = float(e.motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.down = e.type == SDL_MOUSEBUTTONDOWN;
        out.type = out.down ? InputEventType::MouseButtonDown : InputEventType::MouseButtonUp;
        out.mouseButton = e.button.button;
        break;
    case SDL_CONTROLLERAXISMOTION:
        out.type = InputEventType::GamepadAxis;
        out.gamepad = recordId(e.caxis.which);
        out.axis = e.caxis.axis;
        out.value = e.caxis.value;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        out.down = e.type == SDL_CONTROLLERBUTTONDOWN;
        out.type = out.down ? InputEventType::GamepadButtonDown : InputEventType::GamepadButtonUp;
        out.gamepad = recordId(e.cbutton.which);
        out.button = e.cbutton.button;
        break;
    case SDL_CONTROLLERDEVICEADDED:
        if (!openAdded) return GameEvent::Kind::Other;
        out.gamepad = pads.open(e.cdevice.which);
        if (out.gamepad == 0) return GameEvent::Kind::Other;
        out.type = InputEventType::GamepadAdded;
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        out.type = InputEventType::GamepadRemoved;
        out.gamepad = recordId(e.cdevice.which);
        pads.close(out.gamepad);
        break;
    default: return GameEvent::Kind::Other;
    }
    return GameEvent::Kind::Input;
}

} // namespace

GamepadSet::~GamepadSet() {
    for (const auto& [id, handle] : pads_) SDL_GameControllerClose(controller(handle));
}

uint32_t GamepadSet::open(int32_t device) {
    const uint32_t known = recordId(SDL_JoystickGetDeviceInstanceID(device));
    if (known != 0 && pads_.count(known) != 0) return known;
    SDL_GameController* c = SDL_GameControllerOpen(device);
    if (c == nullptr) return 0;
    const uint32_t id = recordId(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)));
    if (id == 0 || pads_.count(id) != 0) {
        SDL_GameControllerClose(c);
        return id;
    }
    pads_[id] = c;
    return id;
}

bool GamepadSet::close(uint32_t id) {
    const auto found = pads_.find(id);
    if (found == pads_.end()) return false;
    SDL_GameControllerClose(controller(found->second));
    pads_.erase(found);
    return true;
}

std::string GamepadSet::name(uint32_t id) const {
    const auto found = pads_.find(id);
    if (found == pads_.end()) return {};
    const char* name = SDL_GameControllerName(controller(found->second));
    return name ? std::string(name) : std::string();
}

void GamepadSet::rumble(uint16_t low, uint16_t high, uint32_t durationMs) {
    for (const auto& [id, handle] : pads_) SDL_GameControllerRumble(controller(handle), low, high, durationMs);
}

bool pollGameEvent(GameEvent& event, GamepadSet& pads, bool openAdded) {
    if (takeQuitSignal()) {
        event = GameEvent{};
        event.kind = GameEvent::Kind::Quit;
        return true;
    }
    SDL_Event e;
    if (SDL_PollEvent(&e) == 0) return false;
    event = GameEvent{};
    switch (e.type) {
    case SDL_QUIT: event.kind = GameEvent::Kind::Quit; break;
    case SDL_WINDOWEVENT: event.kind = windowEvent(e.window, event); break;
    default: event.kind = inputEvent(e, event.input, pads, openAdded); break;
    }
    return true;
}

} // namespace qz::app::sdl
