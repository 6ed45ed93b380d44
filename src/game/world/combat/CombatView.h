#pragma once

// What the player's combat reads of the other parts, handed in by the tick
// (or by the World's forwarding calls) with each call: live references into
// the World, valid for that call.

#include "collision/CollisionMesh.h"
#include "game/combat/WeaponData.h"
#include "game/camera/CameraPose.h"
#include "game/world/records/PlayerState.h"
#include "script/Runtime.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <vector>

namespace qz::game {

struct AnimLibrary;

/// What the combat steps read of the other parts.
struct CombatView {
    const AnimLibrary* anims = nullptr;         ///< the player's library; null before one is loaded
    const std::array<WeaponData, 7>& weapons;   ///< the weapon tuning, by weapon number
    const PlayerState& player;                  ///< the player's current state, world units
    const script::Runtime& script;              ///< the script objects and the game state (the owned items)
    const collision::CollisionMesh& collision;  ///< the merged collision of the loaded units, world units
    const CameraPose& camera;                   ///< the drawn camera's pose, world units
    const std::vector<glm::mat4>& bones;        ///< the player's model-space bones of this tick
};

} // namespace qz::game
