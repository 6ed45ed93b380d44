#pragma once

// The ragdolls and torn-apart enemies around the physics step: the requests
// handed to the scene before it, the chunk pieces started for an enemy just
// torn apart, and the simulated bones and pieces carried back after it.
//
// Reads (through RagdollContext): the player's animation library and
// placement. Changes: the enemies' ragdoll poses and pieces, the player's
// ragdoll bones and phase, the scene's ragdolls.

#include "game/ai/Enemies.h"
#include "game/combat/PlayerCombat.h"
#include "game/world/player/PlayerState.h"
#include "physics/Scene.h"

#include <vector>

namespace qz::game {

struct AnimLibrary;

/// What the ragdoll step reads and changes of the other parts (live references).
struct RagdollContext {
    ai::Enemies& enemies;     ///< their ragdolls and chunk pieces follow the scene
    const AnimLibrary* anims; ///< the player's ragdoll and rest positions; null: he has none
    const PlayerState& player; ///< his placement (the ragdoll's frame)
    PlayerCombat& combat;     ///< his ragdoll bones (model space) and ragdoll phase
};

/// Before the step (`afterStep` false): chunk pieces start for enemies just
/// torn apart, and every starting or running ragdoll (the enemies', then the
/// player's) is handed to `scene`. After it (true): the simulated bones and
/// pieces are carried back and a settled player ragdoll ends (phase 3).
void syncRagdolls(physics::Scene& scene, bool afterStep, const RagdollContext& context);

/// The free bodies of torn-apart enemies' chunk pieces, appended to `free`:
/// each piece at the enemy's body transform times its piece matrix, with its
/// start velocities on the tick it was torn apart.
void addEnemyChunks(const ai::Enemies& enemies, std::vector<physics::PieceRequest>& free);

} // namespace qz::game
