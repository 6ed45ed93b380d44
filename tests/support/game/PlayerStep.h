#pragma once

// A stand-in for the player's movement step in tests of the world around
// it: the player is put into the grapple throw and the given step stands in
// for the grapple handler in the world's tick at the player's place.

#include "game/playerstate/PlayerStateKind.h"
#include "game/world/records/Player.h"

#include <utility>

namespace qz::testkit {

/// Makes `step(actions, moveDirection, dt)` the player's movement step.
template <typename Step>
void fakePlayerStep(game::Player& player, Step step) {
    player.current.state = game::player_state::kGrappleThrow;
    player.grappleStandIn = [step = std::move(step)](const game::Actions& actions, glm::vec2 moveDirection,
                                                      float dt) mutable { step(actions, moveDirection, dt); };
}

} // namespace qz::testkit
