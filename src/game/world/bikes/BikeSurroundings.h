#pragma once

// What the motorcycles need of the other parts of the world, handed in by
// the tick with each call: a read-only view of the loaded units, the merged
// collision, the animation library and the script objects; the rider they
// move; and the few things they ask of the other parts.

#include "collision/CollisionMesh.h"
#include "game/combat/PlayerCombat.h"
#include "game/combat/PlayerHealth.h"
#include "game/world/player/PlayerState.h"
#include "game/world/units/LoadedUnit.h"
#include "script/Runtime.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::game {

struct AnimLibrary;

/// What the bikes read of the other parts. The references are live: the
/// unit set may change under a call (a mount refocuses the streaming).
struct BikeView {
    const std::vector<LoadedUnit>& units;      ///< the loaded set, in load order
    const std::size_t& current;                ///< index of the current unit in `units` (valid while it is not empty)
    const collision::CollisionMesh& collision; ///< the merged collision of the loaded units, world units
    const AnimLibrary* anims = nullptr;        ///< the rider's clips and the bike's description; null before one is loaded
    const script::Runtime& script;             ///< the script objects (the bikes' own objects and placement targets)
    std::uint64_t ticks = 0;                   ///< the World's completed ticks

    /// The offset of the first loaded unit named `unit`, world units;
    /// (0, 0, 0) when none is.
    glm::vec3 unitOffset(const std::string& unit) const;
    /// The index in `units` of the first loaded unit named `unit`, if any.
    std::optional<std::size_t> unitIndex(const std::string& unit) const;
    /// The current unit; `units` must not be empty.
    const LoadedUnit& currentUnit() const { return units.at(current); }
};

/// The player as the bikes move it.
struct BikeRider {
    PlayerState& state;         ///< the player's current state, written while mounting, riding and dismounting
    const PlayerHealth& health; ///< read: a dead player mounts nothing and takes no landing damage
    PlayerCombat& combat;       ///< getting on a bike ends its weapon draw
};

/// What the bikes ask of the other parts while they act.
class BikeHost {
public:
    virtual ~BikeHost() = default;
    /// The world transform of marker `marker` of script object `object`;
    /// empty when the object's model has no such marker.
    virtual std::optional<glm::mat4> objectMarkerTransform(const script::Object& object, int marker) = 0;
    /// Makes loaded unit `index` the focus of the unit streaming (the unit
    /// set and the merged collision may change).
    virtual void focusUnit(std::size_t index) = 0;
    /// Puts the camera behind the player at heading `yaw` (radians), at the
    /// rest pitch, without a blend.
    virtual void cameraBehind(float yaw) = 0;
    /// Deals `amount` of damage of kind `kind` to the player, coming from
    /// (`fromX`, `fromY`) in world units.
    virtual void damagePlayer(int kind, float amount, float fromX, float fromY) = 0;
};

} // namespace qz::game
