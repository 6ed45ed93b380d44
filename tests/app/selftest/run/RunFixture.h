#pragma once

// The world and the scenarios the runner's tests play: a World from the
// test kit (two loaded units, "room" the current one at (1024, -512, 256)),
// the player placed where a test wants them, and scenarios from text.

#include "app/selftest/Scenario.h"
#include "app/selftest/run/SelfTest.h"
#include "game/world/World.h"
#include "support/game/RuntimeWorld.h"

#include <glm/vec3.hpp>

#include <memory>
#include <string>

namespace qz::app::runtest {

/// A scenario of one step with the members given (JSON text without braces),
/// entered by a level.
inline std::string oneStep(const std::string& step) {
    return R"({"version": 1, "name": "t", "level": "l", "steps": [{"step": "s", )" + step + "}]}";
}

inline std::unique_ptr<SelfTest> selfTestOf(const std::string& text) {
    return std::make_unique<SelfTest>(parseScenario(text, "t.json"));
}

/// A world just entered (nothing played), with the player at `at`, idle.
class RunWorld {
public:
    RunWorld() : kit_(false), world(*kit_.world) { place({0.0f, 0.0f, 0.0f}); }

    /// Moves the player to `at` in state `state` (as a tick of the movement code would).
    void place(glm::vec3 at, int state = game::player_state::kIdle) {
        world.player().current.position = at;
        world.player().current.state = state;
    }

    testkit::RuntimeWorld kit_;
    game::World& world;
};

} // namespace qz::app::runtest
