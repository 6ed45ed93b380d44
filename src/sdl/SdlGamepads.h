#pragma once

// The gamepads of the platform layer, for a program without a platform
// window (the launcher): starting the subsystem, listing and opening the
// connected gamepads and reading their button and axis events. This is the
// only interface through which the project reaches them; no platform type
// appears here. Everything runs on the thread that started the subsystem.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdl/SdlSession.h" // lastError

namespace qz::app::sdl {

/// Starts the platform layer's gamepad subsystem (with the joystick and
/// event subsystems it needs). False when it cannot; `lastError` says why.
/// As every start of the platform layer, it installs no signal handlers
/// (QuitSignals handles SIGINT and SIGTERM).
bool initGamepads();

/// Shuts every subsystem of the platform layer down.
void shutDown();

/// Whether the gamepad subsystem runs.
bool gamepadsAvailable();

/// The version of the linked platform layer.
struct Version {
    int major = 0;
    int minor = 0;
    int micro = 0;
};
Version linkedVersion();

/// One connected gamepad as the platform layer describes it.
struct GamepadInfo {
    std::string name; ///< empty when the platform has none
    std::string type; ///< the type's string (see `gamepadTypeName`); empty when unknown
    std::string guid; ///< the joystick GUID, 32 lower-case hexadecimal characters
};

/// Updates the joystick state and lists the connected gamepads in the
/// platform's order. Empty when the subsystem does not run.
std::vector<GamepadInfo> listGamepads();

/// The string of gamepad type number `type` of the platform layer (its own
/// numbering); empty for the unknown type and numbers it does not have.
std::string gamepadTypeName(int type);

/// Every gamepad connected when it was made, open; closed again by the
/// destructor. Gamepads that fail to open are skipped.
class OpenGamepads {
public:
    OpenGamepads();
    ~OpenGamepads();
    OpenGamepads(const OpenGamepads&) = delete;
    OpenGamepads& operator=(const OpenGamepads&) = delete;

    std::size_t size() const;

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

/// Drops every pending event of the platform layer.
void discardEvents();

/// One event of the platform layer as far as gamepads care.
struct GamepadEvent {
    enum class Kind {
        buttonDown, ///< `code` is the button (0..25)
        axisMotion, ///< `code` is the axis (0..5; 4 and 5 the triggers), `value` its new value
        other,      ///< anything else (button releases, device changes, ...)
    };
    Kind kind = Kind::other;
    int code = 0;
    int value = 0; ///< axis value: sticks -32768..32767, triggers 0..32767
};

/// The next pending event, or none when the queue is empty.
std::optional<GamepadEvent> pollEvent();

} // namespace qz::app::sdl
