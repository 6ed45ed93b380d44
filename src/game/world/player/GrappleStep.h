#pragma once

// The step of the grapple states as a narrow interface, so that a tick can
// be handed another step to run in place of the rope's own handler.

#include "input/Actions.h"

#include <glm/vec2.hpp>

namespace qz::game {

/// One tick of the grapple states (throw, swing, pull, rappel) run in place
/// of the player's own rope handler. The player's tick still does its shared
/// bookkeeping before it and the deep-water check of the rope after it.
class GrappleStep {
public:
    virtual ~GrappleStep() = default;

    /// One tick in a grapple state: the tick's actions, `moveDirection` in
    /// world space (length at most 1), `dt` in seconds.
    virtual void step(const Actions& actions, glm::vec2 moveDirection, float dt) = 0;
};

} // namespace qz::game
