#pragma once

// What the player's pose reads of the other parts of the world, handed in
// by the tick with each call, and the one thing of theirs it changes: the
// dead player's ragdoll bodies.

#include "collision/CollisionMesh.h"
#include "game/combat/PlayerCombat.h"
#include "game/world/player/PlayerState.h"
#include "game/world/player/PlayerTuning.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <vector>

namespace qz::game {

struct AnimLibrary;

/// What the pose reads of the other parts.
struct PoseView {
    /// The player's clips, skeleton, hair and ragdoll; null before one is loaded.
    const AnimLibrary* anims = nullptr;
    const PlayerState& player;                 ///< the player's state of this tick
    const PlayerState& previousPlayer;         ///< the player's state of the previous tick
    const PlayerTuning& tuning;                ///< the player's step height, ground snap and walkable slope
    const collision::CollisionMesh& collision; ///< the merged collision and markup (ground and ledges), world units
    const PlayerCombat& combat;                ///< the weapon, its aim, draw, shots and reload, the targets
    float throwTime = -1.0f;                   ///< seconds into the grenade throw clip; negative while none runs
};

/// The dead player's ragdoll bodies, which the pose starts once the death
/// clip has ended (the player combat's `ragdoll` and `ragdollPhase`).
struct PoseRagdoll {
    std::vector<glm::mat4>& bodies; ///< one matrix per ragdoll body, model space
    std::int32_t& phase;            ///< 0 none, 1 requested, 2 running, 3 over
};

} // namespace qz::game
