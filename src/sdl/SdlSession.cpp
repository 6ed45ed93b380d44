// SDL 2 stands in for SDL 3 here: SDL_INIT_GAMECONTROLLER for
// SDL_INIT_GAMEPAD, and SDL_GetPerformanceCounter scaled to nanoseconds for
// SDL_GetTicksNS.
#include "sdl/SdlSession.h"

#include "sdl/SdlStart.h"

#include <SDL.h>

namespace qz::app::sdl {

std::unique_ptr<SdlSession> SdlSession::start(std::string& error) {
    if (!startSubsystems(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER)) {
        error = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    return std::unique_ptr<SdlSession>(new SdlSession());
}

SdlSession::~SdlSession() { SDL_Quit(); }

uint64_t ticksNs() {
    const uint64_t count = SDL_GetPerformanceCounter();
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    if (frequency == 0) return 0;
    // Split so that the product cannot overflow for any counter value.
    constexpr uint64_t kNsPerSecond = 1'000'000'000;
    return count / frequency * kNsPerSecond + count % frequency * kNsPerSecond / frequency;
}

std::string lastError() { return SDL_GetError(); }

} // namespace qz::app::sdl
