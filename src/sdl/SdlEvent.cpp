// SDL 2 stands in for SDL 3 here: SDL_QUIT, SDL_WINDOWEVENT_SIZE_CHANGED
// (followed by SDL_GetWindowSizeInPixels), SDL_KEYDOWN, SDL_MOUSEBUTTONDOWN
// and UP, SDL_MOUSEMOTION, SDL_MOUSEWHEEL (its precise amount) and the game
// controller's SDL_CONTROLLERDEVICEADDED and REMOVED and SDL_CONTROLLERBUTTONDOWN
// and UP stand for SDL 3's
// SDL_EVENT_QUIT, SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, SDL_EVENT_KEY_DOWN,
// SDL_EVENT_MOUSE_BUTTON_DOWN and UP, SDL_EVENT_MOUSE_MOTION,
// SDL_EVENT_MOUSE_WHEEL, SDL_EVENT_GAMEPAD_ADDED and REMOVED and
// SDL_EVENT_GAMEPAD_BUTTON_DOWN and UP. SDL 2's
// "added" event names a device index where SDL 3 names a joystick id; both
// are what the gamepad open call takes.
#include "sdl/SdlEvent.h"

#include "base/QuitSignals.h"

#include <SDL.h>

namespace qz::app::sdl {
namespace {

static_assert(SDL_SCANCODE_A == scancode::kA && SDL_SCANCODE_C == scancode::kC && SDL_SCANCODE_D == scancode::kD &&
              SDL_SCANCODE_E == scancode::kE && SDL_SCANCODE_G == scancode::kG &&
              SDL_SCANCODE_H == scancode::kH && SDL_SCANCODE_L == scancode::kL && SDL_SCANCODE_Q == scancode::kQ &&
              SDL_SCANCODE_S == scancode::kS && SDL_SCANCODE_V == scancode::kV && SDL_SCANCODE_W == scancode::kW &&
              SDL_SCANCODE_ESCAPE == scancode::kEscape && SDL_SCANCODE_F1 == scancode::kF1 &&
              SDL_SCANCODE_LSHIFT == scancode::kLeftShift && SDL_SCANCODE_RSHIFT == scancode::kRightShift);
static_assert(SDL_CONTROLLER_BUTTON_START == gamepad_button::kStart);
static_assert(SDL_BUTTON_LEFT == kMouseLeft && SDL_BUTTON_MIDDLE == kMouseMiddle && SDL_BUTTON_RIGHT == kMouseRight);

Event::Kind windowEvent(const SDL_WindowEvent& w, Event& out) {
    if (w.event != SDL_WINDOWEVENT_SIZE_CHANGED) return Event::Kind::Other;
    SDL_Window* window = SDL_GetWindowFromID(w.windowID);
    if (window == nullptr) return Event::Kind::Other;
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    out.width = width;
    out.height = height;
    return Event::Kind::PixelSizeChanged;
}

Event translate(const SDL_Event& e) {
    Event out;
    switch (e.type) {
    case SDL_QUIT: out.kind = Event::Kind::Quit; break;
    case SDL_WINDOWEVENT: out.kind = windowEvent(e.window, out); break;
    case SDL_KEYDOWN:
        out.kind = Event::Kind::KeyDown;
        out.scancode = int32_t(e.key.keysym.scancode);
        out.repeat = e.key.repeat != 0;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = Event::Kind::MouseButton;
        out.button = e.button.button;
        out.down = e.type == SDL_MOUSEBUTTONDOWN;
        break;
    case SDL_MOUSEMOTION:
        out.kind = Event::Kind::MouseMotion;
        out.dx = float(e.motion.xrel);
        out.dy = float(e.motion.yrel);
        break;
    case SDL_MOUSEWHEEL:
        out.kind = Event::Kind::MouseWheel;
        out.wheel = e.wheel.preciseY;
        break;
    case SDL_CONTROLLERDEVICEADDED:
        out.kind = Event::Kind::GamepadAdded;
        out.device = e.cdevice.which;
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        out.kind = Event::Kind::GamepadRemoved;
        out.device = e.cdevice.which;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        out.kind = Event::Kind::GamepadButton;
        out.device = e.cbutton.which;
        out.button = e.cbutton.button;
        out.down = e.type == SDL_CONTROLLERBUTTONDOWN;
        break;
    default: break;
    }
    return out;
}

} // namespace

bool pollEvent(Event& event) {
    if (takeQuitSignal()) {
        event = Event{};
        event.kind = Event::Kind::Quit;
        return true;
    }
    SDL_Event e;
    if (SDL_PollEvent(&e) == 0) return false;
    event = translate(e);
    return true;
}

std::span<const uint8_t> keyboardState() {
    int count = 0;
    const uint8_t* keys = SDL_GetKeyboardState(&count);
    return {keys, size_t(count > 0 ? count : 0)};
}

} // namespace qz::app::sdl
