// The platform session that the program's windows need in a test: SDL's
// offscreen video driver unless the environment chooses another, started
// once for the whole test program.
#pragma once

#include "sdl/SdlSession.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace qz::app::test {

/// True when the session runs; `why` says why it could not start (the
/// first attempt's reason; later calls do not try again).
inline bool ensureOffscreenSession(std::string& why) {
    static std::unique_ptr<sdl::SdlSession> session;
    static bool tried = false;
    static std::string failure;
    if (!tried) {
        tried = true;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        session = sdl::SdlSession::start(failure);
    }
    if (!session) why = failure;
    return session != nullptr;
}

} // namespace qz::app::test
