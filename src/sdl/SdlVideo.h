#pragma once

// Start-up and shut-down of the platform layer's subsystems, windows, its
// tick clock and the events a movie reacts to. No platform type appears
// here but the opaque window handle.

#include <cstdint>
#include <optional>
#include <string>

#include "sdl/SdlSession.h" // lastError

struct SDL_Window;

namespace qz::app::sdl {

/// Initialises the video and gamepad subsystems; the platform's error text
/// on failure (no display), nothing on success.
std::optional<std::string> initVideoAndGamepads();

/// Initialises the audio subsystem; the platform's error text on failure.
std::optional<std::string> initAudio();

/// True when the audio subsystem is initialised.
bool audioInitialised();

/// Shuts every subsystem down.
void quitAll();

/// How a window is made.
struct WindowFlags {
    bool resizable = false;
    bool fullscreen = false;
};

/// A window of `width` x `height` screen units at an undefined position, or
/// null on failure (lastError() tells why).
SDL_Window* createWindow(const std::string& title, int width, int height, WindowFlags flags);

/// Destroys a window made by createWindow; null does nothing.
void destroyWindow(SDL_Window* window);

/// The platform's high-resolution tick in nanoseconds (from its performance
/// counter); only differences are meaningful.
uint64_t tickNs();

/// The OpenGL context current on this thread and its window; both null
/// when none is.
struct GlCurrent {
    SDL_Window* window = nullptr;
    void* context = nullptr;
};
GlCurrent currentGl();
/// Makes `current` current again; nothing when it holds no context.
void makeGlCurrent(const GlCurrent& current);

/// What the pending events asked of a movie.
struct MovieEvents {
    bool closeRequested = false; ///< a quit request (also a pending SIGINT or SIGTERM) or a window close request
    bool inputPressed = false;   ///< a key, mouse button or gamepad button press
};

/// Drains the event queue and sums up what a movie reacts to; every other
/// event is dropped.
MovieEvents pollMovieEvents();

} // namespace qz::app::sdl
