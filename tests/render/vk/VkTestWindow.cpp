#include "render/vk/VkTestWindow.h"

#include "support/process/XvfbServer.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>

namespace qz::render::vk::test {

namespace {

struct WindowState {
    SDL_Window* window = nullptr;
    std::string why;
};

WindowState makeWindow() {
    WindowState s;
    if (!testkit::ensureXDisplay(s.why)) return s;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        s.why = std::string("SDL_Init: ") + SDL_GetError();
        return s;
    }
    s.window = SDL_CreateWindow("qz vk test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240,
                                SDL_WINDOW_VULKAN | SDL_WINDOW_HIDDEN);
    if (s.window == nullptr) s.why = std::string("SDL_CreateWindow: ") + SDL_GetError();
    // Runs before the server is stopped (exit handlers run in reverse).
    std::atexit([] { SDL_Quit(); });
    return s;
}

}  // namespace

SDL_Window* vkTestWindow(std::string& why) {
    static std::once_flag once;
    static WindowState state;
    std::call_once(once, [] { state = makeWindow(); });
    why = state.why;
    return state.window;
}

}  // namespace qz::render::vk::test
