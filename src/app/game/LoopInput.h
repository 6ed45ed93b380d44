#pragma once

// The frame loop's per-tick input: what the event pump and the input
// handler fill and the ticks turn into actions (GameLoop.cpp, GameTick.cpp).

#include "input/Actions.h"
#include "input/HeldOver.h"
#include "input/InputState.h"
#include "sdl/SdlGameEvents.h"

#include <glm/vec2.hpp>

#include <cstdint>

namespace qz::app {

/// The opened gamepads, the live input state, the input tick, this tick's
/// and the previous tick's actions and the mouse look.
struct LoopInput {
    sdl::GamepadSet gamepads;  ///< the gamepads the game has opened
    InputState state;          ///< keys, mouse buttons and gamepads as the input handler keeps them
    uint64_t tick = 0;         ///< ticks whose input has been formed, 0 at the first tick
    game::Actions actions;     ///< this tick's actions
    game::Actions previous;    ///< the previous tick's actions (presses are changes from them)
    glm::vec2 mouseLook{0.0f}; ///< mouse motion summed since the last game tick, pixels
    bool menuTicked = false;   ///< a front-end tick ran since the last game tick
    HeldOver heldOver;         ///< the buttons down when play resumed, kept from the game until released
};

} // namespace qz::app
