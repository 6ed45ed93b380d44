#include "sdl/SdlStart.h"

#include <SDL.h>

namespace qz::app::sdl {

bool startSubsystems(uint32_t flags) {
    // Read when the event subsystem starts, which every other one starts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(flags) == 0;
}

} // namespace qz::app::sdl
