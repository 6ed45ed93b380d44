#pragma once

// The game's event queue (see SdlSession.h): window and quit events plus
// every keyboard, mouse and gamepad event as the project's InputEvent, with
// the gamepads the game has opened. No platform type appears here.

#include "sdl/InputEvent.h"

#include <cstdint>
#include <map>
#include <string>

namespace qz::app::sdl {

/// The gamepads the game keeps open, by record id (the platform's joystick
/// instance id + 1). Closed with the object; needs a live SdlSession.
class GamepadSet {
public:
    GamepadSet() = default;
    ~GamepadSet();
    GamepadSet(const GamepadSet&) = delete;
    GamepadSet& operator=(const GamepadSet&) = delete;

    /// Opens the gamepad at platform device index `device` (what an "added"
    /// event names) unless it is open already; its record id, or 0 when it
    /// cannot be opened.
    uint32_t open(int32_t device);
    /// Closes the gamepad with record id `id`; false when it is not open.
    bool close(uint32_t id);
    /// The platform's name of the open gamepad `id`; empty when it has none
    /// or the gamepad is not open.
    std::string name(uint32_t id) const;
    /// Number of open gamepads.
    std::size_t size() const { return pads_.size(); }
    /// Sets both rumble motors of every open gamepad (low and high
    /// frequency, 0..65535) for `durationMs` milliseconds, after which they
    /// stop; 0 levels stop them at once. Pads without rumble are skipped.
    void rumble(uint16_t low, uint16_t high, uint32_t durationMs);

private:
    std::map<uint32_t, void*> pads_; ///< record id to the platform's controller handle
};

/// One event of the game's queue.
struct GameEvent {
    enum class Kind {
        Other,            ///< nothing the game looks at
        Quit,             ///< the user asked to close the program (also SIGINT or SIGTERM, see QuitSignals)
        PixelSizeChanged, ///< a window's drawable size changed: `width`, `height`
        Input,            ///< `input`
    };
    Kind kind = Kind::Other;
    int32_t width = 0;  ///< pixels
    int32_t height = 0; ///< pixels
    InputEvent input;
};

/// Takes the next event off the queue into `event`; false when the queue is
/// empty. A gamepad that is added is opened in `pads` when `openAdded` (its
/// event is Other when it is not opened); a removed gamepad is closed.
bool pollGameEvent(GameEvent& event, GamepadSet& pads, bool openAdded = true);

} // namespace qz::app::sdl
