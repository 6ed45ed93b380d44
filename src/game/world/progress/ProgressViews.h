#pragma once

// What the progress part reads and changes of the other parts of the world,
// handed to it by the World's tick. Each view holds references into the
// World, valid for the one call it is made for.

#include "game/ai/Enemy.h"
#include "game/combat/PlayerCombat.h"
#include "game/combat/PlayerHealth.h"
#include "game/combat/WeaponData.h"
#include "game/world/player/Player.h"
#include "game/world/units/LoadedUnit.h"
#include "script/Runtime.h"

#include <glm/vec3.hpp>

#include <array>
#include <memory>
#include <span>

namespace qz::game {

/// What the pickup step reads: where the items lie and how much each
/// weapon may carry.
struct PickupView {
    std::span<const LoadedUnit> units;                   ///< the loaded set, in load order: rewards and weapon pickups
    std::span<const std::unique_ptr<ai::Enemy>> enemies; ///< the enemies, in uid order: the dead ones' weapons
    const std::array<WeaponData, 7>& weaponTuning;       ///< the reserve limits per ammunition level
};

/// The player as the pickup step changes him.
struct PickupPlayer {
    Player& player;       ///< turns to the item and plays the pickup clip
    PlayerCombat& combat; ///< a weapon pickup fills its reserve
    PlayerHealth& health; ///< the ammunition level (tailoring 1) read; a treasure heals
};

/// What the pickup step asks of the player's combat, answered by the World.
class PickupHost {
public:
    virtual ~PickupHost() = default;
    /// The reserve a pickup of `weapon` gives, rounds (0 for an unknown weapon).
    virtual int weaponPickupAmount(int weapon) const = 0;
    /// The maximum health for the health tailoring level and the upgrades
    /// collected (read after the pickup was collected), health points.
    virtual float maxHealth() const = 0;
};

/// What the checkpoints read: the checkpoint markers of the loaded units,
/// the script objects a checkpoint event names and the player.
struct CheckpointView {
    std::span<const LoadedUnit> units; ///< the loaded set, in load order
    const script::Runtime& script;     ///< the script objects by uid (their unit)
    glm::vec3 playerPosition{0.0f};    ///< the player's feet, world units
};

} // namespace qz::game
