#pragma once

// What the water part reads of the other parts of the world, handed to it by
// the World's tick and hooks. Each view holds references into the World,
// valid for the one call it is made for.

#include "collision/CollisionMesh.h"
#include "collision/MarkupItem.h"
#include "game/ai/Enemy.h"
#include "game/combat/PlayerCombat.h"
#include "game/combat/PlayerHealth.h"
#include "game/world/player/Player.h"
#include "game/world/player/PlayerState.h"
#include "game/world/units/LoadedUnit.h"
#include "script/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qz::game {

/// The loaded units and the merged markup list, whose live water volumes
/// the water's modifiers rewrite.
struct WaterUnits {
    std::span<const LoadedUnit> units;            ///< the loaded set, in load order
    std::vector<formats::MarkupItem>& markups;    ///< the merged markup (`collision.markups`)
};

/// The player as the water's members, damage zones and air read him.
struct WaterPlayerView {
    const Player& player;                         ///< position, water search and body size
    const PlayerHealth& health;                   ///< read live: a hit of the water may change it
    const collision::CollisionMesh& collision;    ///< the merged collision the contact depth probes
    std::uint64_t ticks = 0;                      ///< completed ticks: the wave clock is ticks / 60 s
    std::optional<int> riddenBike;                ///< uid of the bike the player rides; empty when none
};

/// Damage to the player (the World's damagePlayer): damage kind, amount
/// (health points) and the point it comes from (world x, y); false when it
/// was ignored.
using WaterPlayerDamage = std::function<bool(int kind, float amount, float fromX, float fromY)>;

/// What the ripple field reads in its tick.
struct WaterTickView {
    std::uint64_t ticks = 0;                             ///< completed ticks: the wave clock is ticks / 60 s
    const PlayerState& player;                           ///< this tick's player
    const PlayerState& previousPlayer;                   ///< the copy taken at the start of the tick
    const collision::CollisionMesh& collision;           ///< the merged collision and markup
    std::span<const ShotRecord> shots;                   ///< this tick's shots
    std::span<const std::unique_ptr<ai::Enemy>> enemies; ///< the enemies, in uid order
    std::span<const script::Object> objects;             ///< the script objects, in the runtime's order
};

/// What the air and drowning step reads.
struct WaterAirView {
    const PlayerState& player;                   ///< state, clip, position and water volume index
    std::span<const formats::MarkupItem> markups; ///< the merged markup the volume index points into
    const PlayerHealth& health;                  ///< read live: drowning damage may kill
    std::uint64_t ticks = 0;                     ///< completed ticks
    bool wetsuit = false;                        ///< the outfit starts with "vessra_wetsuit": no drowning
    bool fadeBelowOne = false;                   ///< the scripts' eased environment value is below 1
};

} // namespace qz::game
