#pragma once

#include <cstdint>
#include <functional>

namespace qz::app {

/// The members of the game's World that the graphics choices and the
/// edited settings write, and the tick counter their log lines show, held
/// by reference, and the cameras' base field of view, set through them. The
/// game binds them to its World; the settings code needs nothing else of
/// the World.
struct WorldSettings {
    const uint64_t& ticks;                  ///< the World's completed ticks
    std::function<void(float)> setBaseFov;  ///< sets the cameras' field of view, degrees
    /// Copies the training-text and helper-button switches into the World.
    std::function<void(bool trainingText, bool helperButtons)> setSwitches;
};

} // namespace qz::app
