#pragma once

// The portable objects' steps: picked up, carried, stowed (at most 8,
// hidden at the player) and inserted into receivers (an object's own
// socket or an uber section's slot), and taken out again.
//
// Reads (through PortableContext): the script objects, the loaded units and
// the player's unit, the merged collision, the uber objects' sections, the
// spot search's parts; through PortableHost the combat's hosted types, hold
// points and melee move. Changes: the portables, the script objects (their
// places, visibility, units and graph transitions), the uber sections'
// transitions, the merged markup's pole items (taken out), the player's
// grounded place (pushed off walls by what he carries), the body rebuild
// request; through PortableHost the combat's pick-up move.

#include "collision/CollisionMesh.h"
#include "game/combat/HostedType.h"
#include "game/world/combat/CombatRecords.h"
#include "game/world/combat/PickupCandidate.h"
#include "game/world/objects/PickupSpots.h"
#include "game/world/objects/bodies/ObjectBodies.h"
#include "game/world/objects/portables/Portables.h"
#include "game/world/objects/uber/UberObjects.h"
#include "game/world/player/Player.h"
#include "game/world/units/LoadedUnit.h"
#include "script/Runtime.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::game {

/// What the portable steps ask of the player's combat.
class PortableHost {
public:
    virtual ~PortableHost() = default;
    /// The hosted type of object `name` (its carrying clips and hold
    /// radius); null when it has none.
    virtual const HostedType* hostedType(const std::string& name) = 0;
    /// The point the player holds a carried object at now, world units.
    virtual glm::vec3 hostedHoldPoint() const = 0;
    /// Where a held object sits now, world units.
    virtual glm::vec3 hostedHoldPosition() const = 0;
    /// Starts the player's pick-up of `object` (the pick-up move, or held at once).
    virtual void startHostedPickup(script::Object& object) = 0;
    /// The melee move running now.
    virtual MeleeMove meleeMove() const = 0;
};

/// What the portable steps read and change of the other parts (live references).
struct PortableContext {
    PickupContext pickup;                 ///< the spot search's parts (the script objects, uber objects, portables)
    Portables& portables;                 ///< the held, stowed and inserted objects
    ObjectBodies& bodies;                 ///< asked for a rebuild when an object goes in
    Player& player;                       ///< his state and place; pushed off walls by what he carries
    collision::CollisionMesh& collision;  ///< the merged collision and markup (the poles of inserted objects)
    const std::vector<LoadedUnit>& units; ///< the loaded set, in load order
    std::size_t currentUnit = 0;          ///< the player's unit, an index into `units`
    PortableHost& host;                   ///< the combat's carrying

    /// The script objects.
    script::Runtime& script() const { return pickup.script(); }
    /// The uber objects.
    UberObjects& uber() const { return pickup.uber; }
};

/// Interact presses become pick-ups, insertions and removals; carried and
/// stowed objects are kept where they belong.
void tickPortables(bool interactPressed, const PortableContext& context);
/// Objects waiting for a receiver (`pendingReceiver`) go into it once its
/// graph takes an inserted object; never one inserted before.
void insertPending(const PortableContext& context);
/// Puts object `uid` away; false for a missing object, a full list (8) or a
/// uid already stowed.
bool stowObject(int uid, const PortableContext& context);
/// Hands the runtime the carried uids and the player's unit; nothing
/// without loaded units or when the player's unit index is out of range.
void syncRuntimeCarried(const PortableContext& context);
/// Inserts `object` into the candidate's kind-5 spot; false when the state,
/// the spot or the receiver's graph does not allow it.
bool tryInsert(script::Object& object, const PickupCandidate& target, const PortableContext& context);

} // namespace qz::game
