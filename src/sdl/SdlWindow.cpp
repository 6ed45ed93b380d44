// SDL 2 stands in for SDL 3 here: SDL_CreateWindow with an undefined
// position for SDL 3's SDL_CreateWindow(title, w, h, flags),
// SDL_WINDOW_ALLOW_HIGHDPI for SDL_WINDOW_HIGH_PIXEL_DENSITY,
// SDL_GetWindowSizeInPixels as in SDL 3, and the process-wide
// SDL_SetRelativeMouseMode for SDL_SetWindowRelativeMouseMode.
#include "sdl/SdlWindow.h"

#include <SDL.h>

namespace qz::app::sdl {

// The renderer flag values are the platform's own (render/Renderer.h).
static_assert(SDL_WINDOW_OPENGL == 0x2 && SDL_WINDOW_VULKAN == 0x10000000);

PixelSize windowSizeInPixels(SDL_Window* window) {
    PixelSize size;
    if (window != nullptr) SDL_GetWindowSizeInPixels(window, &size.width, &size.height);
    return size;
}

std::unique_ptr<SdlWindow> SdlWindow::create(const WindowSpec& spec, std::string& error) {
    uint32_t flags = uint32_t(spec.rendererFlags);
    if (spec.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (spec.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (spec.highPixelDensity) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Window* window = SDL_CreateWindow(spec.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          spec.width, spec.height, flags);
    if (window == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<SdlWindow>(new SdlWindow(window));
}

SdlWindow::~SdlWindow() { SDL_DestroyWindow(window_); }

void SdlWindow::pixelSize(int32_t& width, int32_t& height) const {
    const PixelSize size = windowSizeInPixels(window_);
    width = size.width;
    height = size.height;
}

void SdlWindow::setRelativeMouse(bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }

void SdlWindow::setFullscreen(bool on) { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN : 0); }

bool SdlWindow::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void SdlWindow::setSize(int32_t width, int32_t height) { SDL_SetWindowSize(window_, width, height); }

PixelSize SdlWindow::size() const {
    PixelSize size;
    SDL_GetWindowSize(window_, &size.width, &size.height);
    return size;
}

PixelSize SdlWindow::desktopSize() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) return {};
    return {mode.w, mode.h};
}

} // namespace qz::app::sdl
