#include "input/SdlWindow.h"

#include <SDL_video.h>

namespace qz::app::sdl {

PixelSize windowSizeInPixels(SDL_Window* window) {
    PixelSize size;
    if (window != nullptr) SDL_GetWindowSizeInPixels(window, &size.width, &size.height);
    return size;
}

} // namespace qz::app::sdl
