#pragma once

// The platform layer's video and gamepad start-up and its clock. Together
// with SdlWindow.h, SdlEvent.h, SdlGamepad.h and SdlNames.h this is the only
// interface through which the project reaches the platform layer; no
// platform type appears here.

#include <cstdint>
#include <memory>
#include <string>

namespace qz::app::sdl {

/// The platform layer started for video and gamepads, for the life of the
/// object; shut down again when it is destroyed. At most one lives at a time.
class SdlSession {
public:
    /// Starts video and gamepad support. Null, with the platform's error
    /// text in `error` and the platform shut down again, when that fails
    /// (no display, no video driver).
    static std::unique_ptr<SdlSession> start(std::string& error);

    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;

private:
    SdlSession() = default;
};

/// The platform layer's text for its last failure.
std::string lastError();

/// A monotonic clock in nanoseconds (from the platform's high-resolution
/// counter); only differences between two readings mean anything.
uint64_t ticksNs();

} // namespace qz::app::sdl
