#include "support/process/VirtualGamepad.h"

#include <SDL.h>

#include <stdexcept>

namespace qz::testkit {
namespace {

/// Lets the platform layer take in device arrivals and removals now, so
/// that their events are queued before anything the test does next.
void settleDevices() {
    for (int i = 0; i < 3; ++i) {
        SDL_PumpEvents();
        SDL_JoystickUpdate();
    }
}

int SDLCALL takeRumble(void* userdata, Uint16 low, Uint16 high);

} // namespace

struct VirtualGamepad::Device {
    int index = -1;
    Rumble rumble;
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr; ///< read back what the pad reports
};

VirtualGamepad::VirtualGamepad(const std::string& name, bool openAsGamepad) : device_(std::make_unique<Device>()) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = 15;
    desc.name = name.c_str();
    desc.userdata = &device_->rumble;
    desc.Rumble = takeRumble;
    device_->index = SDL_JoystickAttachVirtualEx(&desc);
    if (device_->index < 0) throw std::runtime_error(std::string("testkit: no virtual gamepad: ") + SDL_GetError());
    device_->joystick = SDL_JoystickOpen(device_->index);
    if (openAsGamepad) device_->controller = SDL_GameControllerOpen(device_->index);
    if (!device_->joystick || (openAsGamepad && !device_->controller))
        throw std::runtime_error(std::string("testkit: cannot open the virtual gamepad: ") + SDL_GetError());
    settleDevices();
}

VirtualGamepad::~VirtualGamepad() {
    if (device_->controller) SDL_GameControllerClose(device_->controller);
    if (device_->joystick) SDL_JoystickClose(device_->joystick);
    if (device_->index >= 0) SDL_JoystickDetachVirtual(device_->index);
    settleDevices();
}

void VirtualGamepad::setButton(int button, bool down) {
    SDL_JoystickSetVirtualButton(device_->joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    SDL_JoystickUpdate();
}

namespace {

int SDLCALL takeRumble(void* userdata, Uint16 low, Uint16 high) {
    auto* rumble = static_cast<VirtualGamepad::Rumble*>(userdata);
    *rumble = {low, high, rumble->calls + 1};
    return 0;
}

} // namespace

VirtualGamepad::Rumble VirtualGamepad::rumble() const { return device_->rumble; }

int VirtualGamepad::setAxis(int axis, int value) {
    const auto reported = [&] {
        return int(SDL_GameControllerGetAxis(device_->controller, SDL_GameControllerAxis(axis)));
    };
    const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // A trigger's joystick range -32768..32767 is scaled to 0..32767; try the
    // joystick values around the one that scales to `value`.
    const int estimate = trigger ? value * 2 - 32768 : value;
    for (int raw = estimate - 4; raw <= estimate + 4; ++raw) {
        if (raw < -32768 || raw > 32767) continue;
        SDL_JoystickSetVirtualAxis(device_->joystick, axis, Sint16(raw));
        SDL_JoystickUpdate();
        if (reported() >= value) break;
    }
    return reported();
}

} // namespace qz::testkit
