#pragma once

// The programs' one display start-up: the platform session, the renderer
// chosen by name, its window and its initialisation, with the messages and
// exit codes every program that draws with a renderer gives.

#include "render/Renderer.h"
#include "render/RendererChoice.h"
#include "sdl/SdlSession.h"
#include "sdl/SdlWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qz::render {

/// What a program's display is started with.
struct DisplayRequest {
    std::string_view program;  ///< the messages' prefix ("qz-game")
    std::string_view renderer; ///< the renderer asked for: "auto", "opengl" or "vulkan"
    std::string title;         ///< the window's title
    int32_t width = 0;         ///< the window's width, screen units
    int32_t height = 0;        ///< the window's height, screen units
    bool fullscreen = false;   ///< the window starts in full screen
    bool vsync = false;        ///< presentation waits for the display's refresh
};

/// A window and the renderer that draws into it; the renderer is declared
/// after the window, so it goes first.
struct RenderWindow {
    std::unique_ptr<app::sdl::SdlWindow> window;
    std::unique_ptr<Renderer> renderer;
    std::string name;   ///< the chosen back end: "vulkan" or "opengl"
    bool vsync = false; ///< vsync asked for and taken by the renderer
};

/// Starts a program's display: the platform session for video and gamepads
/// (into `session`), then `afterSession` when given (what the program
/// starts on the session before its window: the game's intro movie and
/// sound), then the renderer chosen by name with `factory`, a resizable
/// window at the display's full pixel density with the renderer's window
/// flags, the renderer initialised on it and vsync set (into `display`);
/// last "<program>: <the renderer's description>" on stderr. Any note of
/// the choice is printed as "<program>: <note>".
///
/// Each failure is printed on stderr and gives the exit code: 77 when the
/// session cannot start ("<program>: SDL_Init failed (<why>); no display,
/// skipping") or no renderer can ("<program>: <name> renderer unavailable:
/// <why>; skipping"), 1 when the window cannot be made ("<program>:
/// SDL_CreateWindow: <why>") or the renderer's init fails ("<program>:
/// <why>"); the renderer and the window are released then, the session is
/// kept. Nothing on success. Exceptions of `afterSession` and the factory
/// reach the caller.
std::optional<int> startDisplay(const DisplayRequest& request, const RendererFactory& factory,
                                std::unique_ptr<app::sdl::SdlSession>& session, RenderWindow& display,
                                const std::function<void()>& afterSession = {});

} // namespace qz::render
