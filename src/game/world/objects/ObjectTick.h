#pragma once

// The object tick: the breakables, the body rebuild, the uber sections, the
// timed physics step, the watches delivered to the scripts, the inserted
// objects and the poles they make, the joints and their sounds, the
// attached pieces and the carried markup, the hazards, and the player
// carried along by what he stands on or hangs from.
//
// Reads (through ObjectTickContext): the loaded units, everything the
// physics step reads, the breakables' and hazards' views. Changes: every
// part of objects/, the merged collision's attached pieces and markup, the
// player's place (carried by his carrier, or falling when his markup went);
// through the hosts the breakables', hazards' and physics step's requests.

#include "collision/CollisionMesh.h"
#include "game/world/objects/bodies/ObjectCollision.h"
#include "game/world/objects/bodies/ObjectMarkup.h"
#include "game/world/objects/bodies/PhysicsStep.h"
#include "game/world/objects/breakables/Breakables.h"
#include "game/world/objects/hazards/Hazards.h"
#include "game/world/objects/portables/Portables.h"
#include "game/world/player/Player.h"
#include "game/world/player/PlayerState.h"
#include "game/world/units/LoadedUnit.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <optional>
#include <vector>

namespace qz::game {

/// What the object tick reads and changes of the other parts (live references).
struct ObjectTickContext {
    PhysicsStepContext physics;           ///< the physics step's parts (the bodies, uber objects and joints among it)
    Breakables& breakables;               ///< refreshed for the loaded units and ticked
    BreakableView breakableView;          ///< what the breakables read
    BreakableHost& breakableHost;         ///< what the breakables ask
    Portables& portables;                 ///< the insertions: their receivers' slides and poles
    ObjectMarkup& markup;                 ///< the markup the objects carry
    Player& player;                       ///< carried by his carrier; falls when his markup goes
    const std::vector<LoadedUnit>& units; ///< the loaded set (the breakables' units)
    std::size_t generation = 0;           ///< the unit set's rebuild count
    HazardView hazardView;                ///< what the hazard step reads
    HazardHost& hazardHost;               ///< what the hazard step asks

    /// The body steps' parts.
    const BodyContext& bodies() const { return physics.bodies; }
    /// The script objects.
    script::Runtime& script() const { return physics.bodies.script(); }
    /// The merged collision and markup.
    collision::CollisionMesh& collision() const { return physics.bodies.collision; }
};

/// One object tick of `dt` seconds; answers the wall-clock milliseconds of
/// its physics step (steady clock).
double tickObjects(float dt, const ObjectTickContext& context);
/// Inserted objects sit in their receivers (a receiver with a slide moves
/// while the player hangs on the pole) and long ones become poles.
void tickInsertions(float dt, const ObjectTickContext& context);
/// The markup items carried by script objects and uber sections follow
/// their carriers (carryObjectMarkup); items no longer seen are switched
/// off, and a player hanging on one falls. Ends with the breakables'
/// markup refresh.
void rebuildObjectCollision(const MarkupCarryContext& carry, Player& player, const Breakables& breakables);

/// What the player stands on or hangs from before the objects move on.
struct CarrierCapture {
    int ground = -1;                          ///< attached piece under the player, -1 none
    glm::mat4 groundTransform{1.0f};          ///< that piece's transform then
    glm::vec3 groundPosition{0.0f};           ///< the player's position then
    int markup = -1;                          ///< the markup he hangs from or climbs, -1 none
    std::optional<glm::mat4> markupTransform; ///< its carrier's transform then
};

/// Probes the ground under the player and takes his carrier markup.
CarrierCapture captureCarrier(const PlayerState& player, const collision::CollisionMesh& collision,
                              const ObjectMarkup& markup);
/// Moves the player with his carrier markup's motion since the capture,
/// turning him with it, and with him the points, headings, wall normal and
/// take-off velocity his traversal states steer by; when the carrier did
/// not move (or there is none), moves him with the ground piece's motion.
void carryPlayer(PlayerState& player, const collision::CollisionMesh& collision, const ObjectMarkup& markup,
                 const CarrierCapture& capture);

} // namespace qz::game
