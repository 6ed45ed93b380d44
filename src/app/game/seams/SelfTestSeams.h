#pragma once

// The game program's calls into the self-test runner and the autopilot,
// which are not built yet. Each does nothing (and returns a
// value-initialised result) until the runner replaces it with the real
// function of the same name; installBuiltParts fills the ones that are
// built.

#include "game/world/seams/SeamCall.h"
#include "input/Actions.h"

#include <cstdint>
#include <string>

namespace qz::game {
class World;
}

namespace qz::app {

/// Self-test and autopilot.
struct SelfTestSeams {
    /// Whether a self-test runs and how far it is.
    game::SeamCall<bool()> loaded;
    game::SeamCall<bool()> finished;
    /// The actions of the running step at this tick (zero with none left).
    game::SeamCall<game::Actions(const game::World& world)> stepActions;
    /// The self-test's evaluation after each world tick.
    game::SeamCall<void(const game::World& world)> tick;
    /// A front-end tick while a step runs (the stall rule).
    game::SeamCall<void()> pausedTick;
    /// Applies the scenario's fixtures to the world (start-up).
    game::SeamCall<void(game::World& world)> applyFixtures;
    /// The report's summary text, its JSON text and whether every step passed.
    game::SeamCall<std::string()> summary;
    game::SeamCall<std::string()> reportJson;
    game::SeamCall<bool()> passed;
    /// The autopilot's actions for this tick.
    game::SeamCall<game::Actions(uint64_t inputTick, const game::World& world)> autopilotTick;
};

} // namespace qz::app
