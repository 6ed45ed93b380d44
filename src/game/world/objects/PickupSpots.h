#pragma once

// The spots the player may interact with: every script object's spots (its
// own model's sets, or its uber sections' spot lists) tested against the
// player's reach and scored by bearing and distance; the spot sets of uber
// sections and the world places of an object's spots.
//
// Reads (through PickupContext): the script objects and the scripts' item
// names, the uber objects, the object models, the portables (what the
// player holds and has stowed) and the player's place. Changes: the object
// model cache and the uber objects, which make their records on first sight.

#include "game/world/combat/PickupCandidate.h"
#include "game/world/objects/bodies/ObjectModels.h"
#include "game/world/objects/bodies/ObjectTransforms.h"
#include "game/world/objects/portables/Portables.h"
#include "game/world/objects/uber/UberObjects.h"
#include "game/world/player/PlayerState.h"
#include "game/world/unit/ObjectPhysicsSource.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/model/SpotSet.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::game {

/// What the spot search reads and changes of the other parts (live references).
struct PickupContext {
    UberObjects& uber;                  ///< the uber objects, their sections and models
    UberContext uberContext;            ///< what the uber objects are handed (the script objects among it)
    ObjectModels& cache;                ///< the object model cache (the sections' spot sets)
    ObjectPhysicsSource& models;        ///< the objects' physics models
    const Portables& portables;         ///< the held and stowed objects
    const PlayerState& player;          ///< his position and facing, world units and radians

    /// The script objects.
    script::Runtime& script() const { return uberContext.script; }
    /// Where the objects are, over the same parts.
    ObjectPlaces places() const { return {uber, uberContext, models}; }
};

/// The object and spot the player would interact with now: the reachable
/// spot of best score (bearing against `yaw` plus distance), uid 0 when none.
PickupCandidate pickupCandidate(const PickupContext& context);
/// Whether the vertical line through `at` (the player's position, world
/// units) reaches `spot` of `model` placed by `objectTransform`.
bool spotReachable(glm::vec3 at, const physics::ObjectPhysics& model, const glm::mat4& objectTransform,
                   const physics::Spot& spot, const std::vector<glm::mat4>* bones);
/// The spot set that section `section` of uber object `uid` offers; null
/// when none.
const physics::SpotSet* sectionSpots(const PickupContext& context, int32_t uid, std::size_t section);
/// The world positions of object `uid`'s spots of `kind` (every kind but 0
/// when `kind` is 0); empty when the object does not exist.
std::vector<glm::vec3> useMarkerTransforms(const PickupContext& context, int uid, int kind);

} // namespace qz::game
