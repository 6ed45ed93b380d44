#pragma once

// A stand-in for the player's movement step in tests of the world around
// it: the player is put into the grapple throw and the given step stands in
// for the grapple handler in every tick the stand-in is handed to (the
// world's tick runs it at the player's place).

#include "game/playerstate/PlayerStateKind.h"
#include "game/world/player/GrappleStep.h"
#include "game/world/player/Player.h"

#include <functional>
#include <utility>

namespace qz::testkit {

/// The player's movement step in the grapple states, as a test gives it.
class PlayerStepStandIn final : public game::GrappleStep {
public:
    /// Puts `player` into the grapple throw and makes `step(actions,
    /// moveDirection, dt)` its movement step.
    template <typename Step>
    void install(game::Player& player, Step step) {
        player.current.state = game::player_state::kGrappleThrow;
        step_ = [step = std::move(step)](const game::Actions& actions, glm::vec2 moveDirection, float dt) mutable {
            step(actions, moveDirection, dt);
        };
    }
    /// Takes the step out again: the player's own grapple handler runs.
    void clear() { step_ = nullptr; }
    /// What a tick is handed: this stand-in while a step is installed, else
    /// null (the player's own handler).
    game::GrappleStep* handler() { return step_ ? this : nullptr; }

    void step(const game::Actions& actions, glm::vec2 moveDirection, float dt) override {
        step_(actions, moveDirection, dt);
    }

private:
    std::function<void(const game::Actions&, glm::vec2, float)> step_;
};

} // namespace qz::testkit
