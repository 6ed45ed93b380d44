#include "TestRig.h"

#include "input/SdlSession.h"
#include "support/XvfbServer.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace qz::app::test {

sdl::SdlWindow* testWindow(std::string& why) {
    static std::once_flag once;
    static std::string reason;
    static std::unique_ptr<sdl::SdlSession> session;
    static std::unique_ptr<sdl::SdlWindow> window;
    std::call_once(once, [] {
        if (!testkit::ensureXDisplay(reason)) return;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        session = sdl::SdlSession::start(reason);
        if (!session) return;
        window = sdl::SdlWindow::create({.title = "qz settings test", .width = 1280, .height = 720}, reason);
    });
    why = reason;
    return window.get();
}

} // namespace qz::app::test
