// SDL 2's game controllers behind the gamepad interface (SDL 2's "game
// controller" is the newer "gamepad").
#include "sdl/SdlGamepads.h"

#include "sdl/SdlStart.h"

#include <SDL.h>

#include <array>
#include <utility>

namespace qz::app::sdl {
namespace {

/// Type strings by SDL 2's game controller type number. The types that the
/// newer gamepad numbering folds into its standard type keep their own word.
constexpr std::array<std::pair<SDL_GameControllerType, const char*>, 13> kTypeNames = {{
    {SDL_CONTROLLER_TYPE_XBOX360, "xbox360"},
    {SDL_CONTROLLER_TYPE_XBOXONE, "xboxone"},
    {SDL_CONTROLLER_TYPE_PS3, "ps3"},
    {SDL_CONTROLLER_TYPE_PS4, "ps4"},
    {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, "switchpro"},
    {SDL_CONTROLLER_TYPE_VIRTUAL, "virtual"},
    {SDL_CONTROLLER_TYPE_PS5, "ps5"},
    {SDL_CONTROLLER_TYPE_AMAZON_LUNA, "amazonluna"},
    {SDL_CONTROLLER_TYPE_GOOGLE_STADIA, "googlestadia"},
    {SDL_CONTROLLER_TYPE_NVIDIA_SHIELD, "nvidiashield"},
    {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, "joyconleft"},
    {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT, "joyconright"},
    {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, "joyconpair"},
}};

std::string guidText(SDL_JoystickGUID guid) {
    std::array<char, 33> text{};
    SDL_JoystickGetGUIDString(guid, text.data(), int(text.size()));
    return text.data();
}

} // namespace

bool initGamepads() {
    return startSubsystems(SDL_INIT_GAMECONTROLLER);
}

void shutDown() { SDL_Quit(); }

bool gamepadsAvailable() { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }

Version linkedVersion() {
    SDL_version version;
    SDL_GetVersion(&version);
    return {version.major, version.minor, version.patch};
}

std::string gamepadTypeName(int type) {
    for (const auto& [number, name] : kTypeNames)
        if (int(number) == type) return name;
    return {};
}

std::vector<GamepadInfo> listGamepads() {
    std::vector<GamepadInfo> pads;
    if (!gamepadsAvailable()) return pads;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (!SDL_IsGameController(index)) continue;
        GamepadInfo info;
        if (const char* name = SDL_GameControllerNameForIndex(index)) info.name = name;
        info.type = gamepadTypeName(int(SDL_GameControllerTypeForIndex(index)));
        info.guid = guidText(SDL_JoystickGetDeviceGUID(index));
        pads.push_back(std::move(info));
    }
    return pads;
}

struct OpenGamepads::Handles {
    std::vector<SDL_GameController*> open;
};

OpenGamepads::OpenGamepads() : handles_(std::make_unique<Handles>()) {
    if (!gamepadsAvailable()) return;
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (!SDL_IsGameController(index)) continue;
        if (SDL_GameController* pad = SDL_GameControllerOpen(index)) handles_->open.push_back(pad);
    }
}

OpenGamepads::~OpenGamepads() {
    for (SDL_GameController* pad : handles_->open) SDL_GameControllerClose(pad);
}

std::size_t OpenGamepads::size() const { return handles_->open.size(); }

void discardEvents() {
    // Polling until SDL_PollEvent says "empty" is not enough: it stops at the
    // marker that its pump appends, and events queued behind the marker
    // would arrive later. Pump once, then drop the whole queue.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

std::optional<GamepadEvent> pollEvent() {
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return std::nullopt;
    GamepadEvent out;
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        out.kind = GamepadEvent::Kind::buttonDown;
        out.code = event.cbutton.button;
    } else if (event.type == SDL_CONTROLLERAXISMOTION) {
        out.kind = GamepadEvent::Kind::axisMotion;
        out.code = event.caxis.axis;
        out.value = event.caxis.value;
    }
    return out;
}

} // namespace qz::app::sdl
