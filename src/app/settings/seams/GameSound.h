#pragma once

// What the settings code uses of the game sound bridge (which turns world
// events into sounds; built elsewhere): its active flag and its language.

#include <cstdint>

namespace qz::app {

struct GameSound {
    bool active = false;  ///< the bridge runs (there is audio)
    int32_t language = 0; ///< the language index its voices are taken in
};

} // namespace qz::app
