#pragma once

// One window of the platform layer (see SdlSession.h), and the window
// queries the renderers' callers make on the opaque handle the renderers are
// initialised with; no platform type appears here.

#include <cstdint>
#include <memory>
#include <string>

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

/// What a window is created with.
struct WindowSpec {
    std::string title;
    int32_t width = 0;      ///< screen units, at least 1
    int32_t height = 0;     ///< screen units, at least 1
    /// Window flags a renderer asks for, as `qz::render::Renderer::windowFlags`
    /// gives them (the platform's own flag values: kWindowOpenGl, kWindowVulkan).
    uint64_t rendererFlags = 0;
    bool fullscreen = false;
    bool resizable = false;
    bool highPixelDensity = false; ///< a drawable at the display's full pixel density
};

/// A window, destroyed with the object. Needs a live SdlSession; destroy it
/// before the session.
class SdlWindow {
public:
    /// Creates the window (centred nowhere in particular, shown). Null with
    /// the platform's error text in `error` when it cannot be made.
    static std::unique_ptr<SdlWindow> create(const WindowSpec& spec, std::string& error);

    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    /// The platform's handle, for `qz::render::Renderer::init` only.
    SDL_Window* handle() const { return window_; }

    /// The drawable size in pixels (larger than the window's size in screen
    /// units on a high-density display).
    void pixelSize(int32_t& width, int32_t& height) const;

    /// Relative mouse mode: the pointer hidden and held, motion reported as
    /// relative amounts only.
    void setRelativeMouse(bool on);

    /// Enters (true) or leaves (false) full screen (the platform's
    /// full-screen mode at the window's size). The result is not reported.
    void setFullscreen(bool on);
    /// Whether the window is in full screen now.
    bool fullscreen() const;
    /// Resizes the window to `width` x `height` screen units. The result is
    /// not reported.
    void setSize(int32_t width, int32_t height);
    /// The window's size in screen units.
    PixelSize size() const;
    /// The size of the desktop of the display the window is on, in screen
    /// units; 0 x 0 when the platform reports none.
    PixelSize desktopSize() const;

private:
    explicit SdlWindow(SDL_Window* window) : window_(window) {}
    SDL_Window* window_ = nullptr;
};

} // namespace qz::app::sdl
