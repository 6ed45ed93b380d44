#pragma once

// The "objects" state of a save or checkpoint: the uber objects' sections
// and joints, the held, stowed and inserted portables, the receivers'
// slides, the breakable states, the hazards' last places, the melee record
// and the physics scene's recorded bodies, written and read as one JSON
// object over the object parts.
//
// Reads: the uber objects, portables, breakables, hazards, the object
// bodies' scene and the combat part's melee record. Changes (restore only):
// the same parts, the object joints and the merged collision's attached
// pieces, which the next object tick rebuilds.

#include "collision/CollisionMesh.h"
#include "game/world/combat/Combat.h"
#include "game/world/objects/bodies/ObjectBodies.h"
#include "game/world/objects/breakables/Breakables.h"
#include "game/world/objects/hazards/Hazards.h"
#include "game/world/objects/joints/ObjectJoints.h"
#include "game/world/objects/portables/Portables.h"
#include "game/world/objects/uber/UberObjects.h"
#include "game/world/units/Units.h"

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <optional>

namespace qz::game {

/// The object parts the objects state is read from (const references into
/// the World).
struct ObjectsView {
    const UberObjects& uber;         ///< the uber objects and their pending saved states
    const Portables& portables;      ///< held, stowed and inserted objects, the slides
    const Breakables& breakables;    ///< the breakable states and instances
    const Hazards& hazards;          ///< the hazard primitives' last places
    const ObjectBodies& bodies;      ///< the physics scene whose bodies are recorded
    const Combat& combat;            ///< the melee record
};

/// The object parts the objects state is restored into (live references
/// into the World).
struct ObjectParts {
    UberObjects& uber;               ///< gets the pending saved states; its objects are made afresh
    Portables& portables;            ///< held, stowed, inserted, slides and placed
    Breakables& breakables;          ///< the breakable states; the instances are rebuilt
    Hazards& hazards;                ///< the hazards' last places
    ObjectJoints& joints;            ///< the object joints are forgotten
    ObjectBodies& bodies;            ///< the scene takes the recording; the bodies are rebuilt
    Combat& combat;                  ///< the melee record
    collision::CollisionMesh& collision; ///< the merged collision, whose attached pieces are cleared
};

/// Where the objects' state keeps its places: the offset of the player's
/// unit (game units, world), the origin while no unit is loaded. A save or
/// checkpoint taken in a unit streamed in beside the entered one thus loads
/// into a world that enters that unit at the origin.
glm::vec3 objectsFrame(const Units& units);

/// The objects state as JSON, its places (the hazards' last positions, the
/// released objects' places, the bodies of the physics recording) relative
/// to `frame` (game units, world). With no frame no places are written: no
/// hazards, no released objects' places and a physics record of version 0.
nlohmann::json saveObjectsState(const ObjectsView& parts, const std::optional<glm::vec3>& frame);

/// Reads a saveObjectsState object back: parsed first ("objects: ..." on a
/// malformed value, nothing changed), then committed; the derived records
/// are cleared for the next object tick to rebuild. Its places are taken
/// relative to `frame` (game units, world); with no frame they are not kept:
/// the hazards start afresh and the bodies are built from the objects' states.
void restoreObjectsState(ObjectParts& parts, const nlohmann::json& objects, const std::optional<glm::vec3>& frame);

} // namespace qz::game
