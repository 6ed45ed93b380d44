#pragma once

#include <cstdint>

namespace qz::app {

/// The members of the game's World that the graphics choices and the
/// edited settings write, and the tick counter their log lines show, held
/// by reference. The game binds them to its World's members of the same
/// names; the settings code needs nothing else of the World.
struct WorldSettings {
    const uint64_t& ticks; ///< the World's completed ticks
    float& baseFov;        ///< field of view, degrees
    bool& trainingText;    ///< the training texts are shown
    bool& helperButtons;   ///< the helper button prompts are shown
};

} // namespace qz::app
