#include "TestRig.h"

#include "sdl/SdlSession.h"
#include "support/process/XvfbServer.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace qz::app::test {
namespace {

std::unique_ptr<sdl::SdlSession> gSession;
std::unique_ptr<sdl::SdlWindow> gWindow;

/// Closes the window and the platform layer while the X server still runs:
/// registered after the test kit's handler that stops its Xvfb, so it runs
/// before it (closing them against a dead server never returns).
void closeWindow() {
    gWindow.reset();
    gSession.reset();
}

} // namespace

sdl::SdlWindow* testWindow(std::string& why) {
    static std::once_flag once;
    static std::string reason;
    std::call_once(once, [] {
        if (!testkit::ensureXDisplay(reason)) return;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        gSession = sdl::SdlSession::start(reason);
        if (!gSession) return;
        std::atexit(closeWindow);
        gWindow = sdl::SdlWindow::create({.title = "qz settings test", .width = 1280, .height = 720}, reason);
    });
    why = reason;
    return gWindow.get();
}

} // namespace qz::app::test
