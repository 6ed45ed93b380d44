#pragma once

// The damaging primitives of the placed objects and uber sections: rebuilt
// when the number of script objects changes (each primitive's last position
// carried over by {uid, occurrence among that uid's primitives}), placed
// every tick and tested against the player; the hits of this tick.
//
// Reads (through HazardView): the script objects, the object bodies' piece
// sources and the merged collision's pieces, the uber objects' section
// transforms, poses and states, the player and his health, the tick count.
// Reads through HazardModels the objects' uber blocks and uber models, and
// through ObjectPhysicsSource their own physics models.
// Changes: its own state; through HazardHost the player's health and the
// scripts' hazard event.

#include "collision/CollisionMesh.h"
#include "game/world/objects/bodies/BodyRecords.h"
#include "game/world/objects/hazards/HazardRecords.h"
#include "game/world/objects/uber/UberObjects.h"
#include "game/combat/PlayerHealth.h"
#include "game/world/player/PlayerTuning.h"
#include "game/world/player/PlayerState.h"
#include "game/world/unit/ObjectPhysicsSource.h"
#include "physics/model/ObjectPhysics.h"
#include "script/Runtime.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// What the hazard step reads of the other parts (live references).
struct HazardView {
    const script::Runtime& script;                ///< the script objects
    const std::vector<PieceSource>& pieceSources; ///< one per attached piece of the merged collision
    const collision::CollisionMesh& collision;    ///< the merged collision (the attached pieces' transforms)
    const UberObjects& uber;                      ///< the uber sections' transforms, poses and states
    UberView uberView;                            ///< what the uber objects read
    const PlayerState& player;                    ///< the player now
    const PlayerTuning& tuning;                   ///< his capsule radius and body height, units
    const PlayerHealth& health;                   ///< his health (a dead player takes no hits)
    std::uint64_t ticks = 0;                      ///< completed ticks, stamped on the hits
};

/// The uber blocks and uber models a hazard rebuild reads the primitives
/// from (the objects' own models come from an ObjectPhysicsSource).
class HazardModels {
public:
    virtual ~HazardModels() = default;
    /// The object's uber block; null for an object without uber data.
    virtual const formats::UberObject* uberBlock(const script::Object& object) = 0;
    /// Physics model `model` of the object's uber models; null when absent.
    virtual const physics::ObjectPhysics* sectionModel(const script::Object& object, uint32_t model) = 0;
};

/// What the hazard step asks of the World's other parts.
class HazardHost {
public:
    virtual ~HazardHost() = default;
    /// Damage of `kind` to the player from (fromX, fromY); false when it was ignored.
    virtual bool damagePlayer(int kind, float amount, float fromX, float fromY) = 0;
    /// Tells the scripts that the hazard of object `uid` hurt the player.
    virtual void hazardHurt(int uid) = 0;
};

/// The hazard primitives and this tick's hits.
class Hazards {
public:
    // --- Reading ---
    /// The damaging primitives of the placed objects and uber sections.
    const std::vector<HazardPrimitive>& primitives() const { return hazards_; }
    /// The hazard hits of this tick.
    const std::vector<HazardHit>& hits() const { return hazardHits_; }
    /// Saved last positions (world units) waiting for the next rebuild, by
    /// {uid, occurrence among that uid's primitives}.
    const std::map<std::pair<int, int>, glm::vec3>& pendingPositions() const { return pendingHazards_; }
    /// The number of script objects when the primitives were last rebuilt; -1 forces one.
    std::int64_t objectCount() const { return hazardObjectCount_; }

    // --- The hazard step of the object tick ---
    /// Forgets the hits of the last tick.
    void clearHits() { hazardHits_.clear(); }
    /// Rebuilds the primitives from every script object of kind 2 or more
    /// (its uber sections' models, then its own), carrying the last
    /// positions over by {uid, occurrence}; `pieceSources` gives each
    /// primitive the attached piece of its segment.
    void rebuildObjectPrimitives(const script::Runtime& script, const std::vector<PieceSource>& pieceSources,
                                 HazardModels& models, ObjectPhysicsSource& objectModels);
    /// Every hazard primitive's world matrix, and the damage of those that
    /// reach the player (a hit each, and the scripts told).
    void tickHazards(const HazardView& view, HazardHost& host);

    // --- The saved state ---
    /// Replaces the pending last positions with `positions` (world units)
    /// and forces a rebuild.
    void restore(std::map<std::pair<int, int>, glm::vec3> positions);

    // --- Test set-up only (production code changes hazards by the operations above) ---
    /// Test only: the primitives.
    std::vector<HazardPrimitive>& primitivesForTest() { return hazards_; }
    /// Test only: the pending last positions.
    std::map<std::pair<int, int>, glm::vec3>& pendingForTest() { return pendingHazards_; }
    /// Test only: this tick's hits.
    std::vector<HazardHit>& hitsForTest() { return hazardHits_; }

private:
    /// Appends the damaging primitives of `model` for the object (section
    /// -1) or one of its uber sections.
    void addObjectHazards(const script::Object& object, const physics::ObjectPhysics& model, int32_t section,
                          const std::vector<PieceSource>& pieceSources);

    /// Saved last positions of hazard primitives waiting for the next
    /// rebuild, by {uid, occurrence among that uid's primitives}.
    std::map<std::pair<int, int>, glm::vec3> pendingHazards_;
    /// The damaging primitives of the placed objects and uber sections.
    std::vector<HazardPrimitive> hazards_;
    /// The number of script objects when hazards_ was last rebuilt; -1 forces one.
    std::int64_t hazardObjectCount_ = -1;
    /// The hazard hits of this tick (the object tick clears and fills it).
    std::vector<HazardHit> hazardHits_;
};

} // namespace qz::game
