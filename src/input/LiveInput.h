#pragma once

#include "input/Actions.h"
#include "input/CompiledBindings.h"
#include "input/InputState.h"

#include <glm/vec2.hpp>

namespace qz::app {

/// Whether any input bound to the action at `action` (an index into
/// `actionNames`) is down. Inputs that cannot be down (scancode 0 or above
/// 511, gamepad inputs while no gamepad is active, axes other than the
/// triggers) are ignored; an unknown index or an empty list gives false.
bool actionValue(const CompiledBindings& bindings, const InputState& state, unsigned action);

/// One tick's actions from live input, without the mouse look: move and
/// look sticks with a dead zone of 0.15, the digital move actions added to
/// the move stick and the move vector kept at length 1 at most, and every
/// button action. `pause` stays false.
game::Actions liveActions(const CompiledBindings& bindings, const InputState& state);

/// Adds the mouse motion accumulated since the previous tick (`mouseDelta`,
/// in pixels; SDL's relative motion, y down) to the look members and clears
/// the accumulator.
void applyMouseLook(game::Actions& actions, const CompiledBindings& bindings, glm::vec2& mouseDelta);

} // namespace qz::app
