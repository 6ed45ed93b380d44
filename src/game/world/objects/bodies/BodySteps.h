#pragma once

// The object bodies' steps: the rebuild of every object's collision pieces,
// piece sources, segment pieces, slide axes and hinge bodies, and the syncs
// that keep those pieces on their objects.
//
// Also the list of the objects the physics step moves, as they are drawn.
//
// Reads (through BodyContext): the script objects, the uber objects, the
// portables' insertions and slides, the breakables, the objects' joints and
// hinge limits. Changes: the object bodies and their scene, the merged
// collision's attached pieces, the joints' scene hinges, the hazards' object
// primitives, the objects' motion and the uber poses of restored objects.

#include "collision/CollisionMesh.h"
#include "game/world/objects/breakables/Breakables.h"
#include "game/world/objects/hazards/Hazards.h"
#include "game/world/objects/bodies/ObjectBodies.h"
#include "game/world/objects/joints/ObjectJoints.h"
#include "game/world/objects/bodies/ObjectTransforms.h"
#include "game/world/objects/portables/Portables.h"
#include "game/world/objects/uber/UberObjects.h"
#include "game/world/unit/ObjectPhysicsSource.h"

#include <glm/mat4x4.hpp>

#include <map>
#include <string>
#include <vector>

namespace qz::game {

/// What the body steps read and change of the other parts (live references).
struct BodyContext {
    ObjectBodies& bodies;                ///< the piece sources, segment pieces, slide axes and the scene
    collision::CollisionMesh& collision; ///< the merged collision: its pieces are the attached pieces
    UberObjects& uber;                   ///< the uber objects' blocks, states, models and poses
    UberContext uberContext;             ///< what the uber objects are handed (the script objects among it)
    ObjectJoints& joints;                ///< the hinge limits, the pole extensions and the scene hinges
    const Portables& portables;          ///< the insertions and the slides
    const Breakables& breakables;        ///< their instances and states
    Hazards& hazards;                    ///< the object primitives, rebuilt with the bodies
    HazardModels& hazardModels;          ///< the uber blocks and models the hazard rebuild reads
    ObjectPhysicsSource& models;         ///< the objects' physics models
    std::vector<std::string>& warnings;  ///< takes a malformed object file's line

    /// The script objects.
    script::Runtime& script() const { return uberContext.script; }
    /// Where the objects are, over the same parts.
    ObjectPlaces places() const { return {uber, uberContext, models}; }
};

/// What the list of moving objects reads of the other parts (live references).
struct DynamicObjectsView {
    const UberObjects& uber;      ///< the uber objects' blocks, states and sections
    UberView uberView;            ///< the script objects and the scene's body matrices among it
    const ObjectJoints& joints;   ///< the scene hinges
    const Breakables& breakables; ///< their instances and states
};

/// The script objects the physics step moves (loose, hinged, or uber
/// objects on an engaged joint or with a detached section), by uid: their
/// drawn world transforms, one per section for uber objects; and the pieces
/// of broken breakables, where the scene holds them.
std::map<int, std::vector<glm::mat4>> dynamicObjects(const DynamicObjectsView& view);

/// Rebuilds every object's collision pieces, piece sources, segment pieces,
/// slide axes and hinge bodies from scratch (hinge angles kept by uid), then
/// the breakables' pieces, the signature, the segment pieces' places and the
/// hazards' object primitives; a restored objects state also has its pieces posed.
void addObjectBodies(const BodyContext& context);
/// The segment pieces follow their objects.
void syncSegmentPieces(const BodyContext& context);
/// The attached pieces follow their objects, sections, joints and bones.
void syncAttachedPieces(const BodyContext& context);
/// Appends the collision pieces and piece sources of every breakable that
/// is not broken (the body rebuild's last step).
void addBreakableCollision(const BodyContext& context);

} // namespace qz::game
