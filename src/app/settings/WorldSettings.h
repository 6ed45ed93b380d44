#pragma once

#include <cstdint>
#include <functional>

namespace qz::app {

/// What the graphics choices and the edited settings reach of the game's
/// World: the tick counter their log lines show (a copy: the World does not
/// tick while settings apply), and the cameras' base field of view and the
/// World's switches, set through the calls. The game binds them to its
/// World; the settings code needs nothing else of the World.
struct WorldSettings {
    uint64_t ticks = 0;                     ///< the World's completed ticks when the settings were made
    std::function<void(float)> setBaseFov;  ///< sets the cameras' field of view, degrees
    /// Copies the training-text and helper-button switches into the World.
    std::function<void(bool trainingText, bool helperButtons)> setSwitches;
};

} // namespace qz::app
