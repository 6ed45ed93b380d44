#include "render/DisplayStart.h"

#include <cstdio>

namespace qz::render {
namespace {

/// Prints "<program>: <text>" and a line end on stderr.
void say(std::string_view program, const std::string& text) {
    std::fprintf(stderr, "%.*s: %s\n", int(program.size()), program.data(), text.c_str());
}

/// The renderer, its window and its initialisation; the exit code of a
/// failure (the renderer and window released then).
std::optional<int> openRenderWindow(const DisplayRequest& request, const RendererFactory& factory,
                                    RenderWindow& display) {
    std::string error, note;
    display.renderer = chooseRenderer(request.renderer, factory, display.name, note, error);
    if (!note.empty()) say(request.program, note);
    if (!display.renderer) {
        say(request.program, std::string(request.renderer) + " renderer unavailable: " + error + "; skipping");
        return 77;
    }
    const app::sdl::WindowSpec spec{request.title, request.width, request.height, display.renderer->windowFlags(),
                                    request.fullscreen, true, true};
    display.window = app::sdl::SdlWindow::create(spec, error);
    if (!display.window) {
        say(request.program, "SDL_CreateWindow: " + error);
        display.renderer.reset();
        return 1;
    }
    if (!display.renderer->init(display.window->handle(), error)) {
        say(request.program, error);
        display.renderer.reset();
        display.window.reset();
        return 1;
    }
    display.vsync = display.renderer->setVsync(request.vsync) && request.vsync;
    say(request.program, display.renderer->describe());
    return std::nullopt;
}

} // namespace

std::optional<int> startDisplay(const DisplayRequest& request, const RendererFactory& factory,
                                std::unique_ptr<app::sdl::SdlSession>& session, RenderWindow& display,
                                const std::function<void()>& afterSession) {
    std::string error;
    session = app::sdl::SdlSession::start(error);
    if (!session) {
        say(request.program, "SDL_Init failed (" + error + "); no display, skipping");
        return 77;
    }
    if (afterSession) afterSession();
    return openRenderWindow(request, factory, display);
}

} // namespace qz::render
