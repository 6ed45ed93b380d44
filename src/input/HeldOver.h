#pragma once

// The buttons still down when play resumes after a menu.

#include "input/Actions.h"

namespace qz::app {

/// The buttons that were down on the first game tick after a menu showed:
/// each one is kept from the game until it is released, so that the press
/// that closed the menu (Back on a button that is also bound to drop, Accept
/// on one bound to jump) does not act in the game as well. Only the bool
/// members of `held` are used; the move and look axes always pass.
struct HeldOver {
    game::Actions held; ///< the buttons kept from the game until released

    /// Holds back every button that is down in `actions`.
    void latch(const game::Actions& actions);
    /// Clears in `actions` every button still held back, and lets a button
    /// through again from the tick it is seen released.
    void filter(game::Actions& actions);
};

} // namespace qz::app
