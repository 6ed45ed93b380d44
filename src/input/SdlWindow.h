#pragma once

// Window queries of the platform layer. The window is the opaque handle the
// renderers are initialised with; no platform type appears here.

struct SDL_Window;

namespace qz::app::sdl {

/// The drawable size of a window in pixels.
struct PixelSize {
    int width = 0;  ///< pixels
    int height = 0; ///< pixels
};

/// The size in pixels of `window`'s drawable area (which differs from its
/// size in screen units on high-density displays); 0 x 0 for a null window.
PixelSize windowSizeInPixels(SDL_Window* window);

} // namespace qz::app::sdl
