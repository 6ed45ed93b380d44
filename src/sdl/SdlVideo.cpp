#include "sdl/SdlVideo.h"

#include "base/QuitSignals.h"
#include "sdl/SdlStart.h"

#include <SDL.h>

namespace qz::app::sdl {

std::optional<std::string> initVideoAndGamepads() {
    if (!startSubsystems(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER)) return lastError();
    return std::nullopt;
}

std::optional<std::string> initAudio() {
    if (!startSubsystems(SDL_INIT_AUDIO)) return lastError();
    return std::nullopt;
}

bool audioInitialised() { return SDL_WasInit(SDL_INIT_AUDIO) != 0; }

void quitAll() { SDL_Quit(); }

SDL_Window* createWindow(const std::string& title, int width, int height, WindowFlags flags) {
    Uint32 f = 0;
    if (flags.resizable) f |= SDL_WINDOW_RESIZABLE;
    if (flags.fullscreen) f |= SDL_WINDOW_FULLSCREEN;
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, f);
}

void destroyWindow(SDL_Window* window) {
    if (window != nullptr) SDL_DestroyWindow(window);
}

GlCurrent currentGl() { return {SDL_GL_GetCurrentWindow(), SDL_GL_GetCurrentContext()}; }

void makeGlCurrent(const GlCurrent& current) {
    if (current.context) SDL_GL_MakeCurrent(current.window, current.context);
}

uint64_t tickNs() {
    static const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t count = SDL_GetPerformanceCounter();
    // Whole seconds and the remainder apart, so that the product cannot overflow.
    return count / frequency * 1000000000ull + count % frequency * 1000000000ull / frequency;
}

MovieEvents pollMovieEvents() {
    MovieEvents events;
    // Left pending: a program that plays a movie before its own loop (the
    // game's intro) quits there as well.
    events.closeRequested = quitSignalPending();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
        case SDL_QUIT:
            events.closeRequested = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) events.closeRequested = true;
            break;
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
            events.inputPressed = true;
            break;
        default:
            break;
        }
    }
    return events;
}

} // namespace qz::app::sdl
