#pragma once

// The objects' physics step: every list of bodies, joints, pieces and loads
// handed to the scene in a fixed order, the step, and the results carried
// back into loose objects and uber joint watches.
//
// Reads (through PhysicsStepContext): the object bodies' sources, the uber
// objects, the portables' insertions, the breakables, the objects' joints,
// the player's placement and capsule, the loaded units' collision and the
// merged collision's pieces. Changes: the scene, the uber and object joint
// states, the loose objects' places, the ragdolls (through RagdollContext)
// and the released objects' launch velocities (cleared); through
// PhysicsStepHost the ridden bike and the water volumes.

#include "game/world/objects/bodies/BodySteps.h"
#include "game/world/objects/joints/ObjectJoints.h"
#include "game/world/objects/bodies/Ragdolls.h"
#include "game/world/player/PlayerState.h"
#include "game/world/player/PlayerTuning.h"
#include "game/world/units/LoadedUnit.h"
#include "physics/Scene.h"

#include <glm/vec3.hpp>

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace qz::game {

/// What the physics step asks of the parts beside the objects.
class PhysicsStepHost {
public:
    virtual ~PhysicsStepHost() = default;
    /// The ridden motorcycle's vehicle for the scene; empty when none is ridden.
    virtual std::optional<physics::VehicleRequest> vehicleRequest() = 0;
    /// The water volumes of the merged markup, for the scene.
    virtual std::span<const physics::WaterVolume> waterVolumes() = 0;
    /// The ridden bike takes its vehicle's result of the step of `dt` seconds.
    virtual void pullVehicle(const physics::Scene& scene, float dt) = 0;
};

/// What the physics step reads and changes of the other parts (live references).
struct PhysicsStepContext {
    BodyContext bodies;                   ///< the bodies, their scene, the uber objects and the joints
    JointView jointView;                  ///< what the object joints' sync reads
    const PlayerState& player;            ///< his place (a load on the objects, the capsule) and grapple
    const PlayerTuning& tuning;           ///< his capsule's radius and height
    std::map<int, glm::vec3>& launches;   ///< launch velocities of released objects, units per second
    const std::vector<LoadedUnit>& units; ///< their collision meshes join the scene
    RagdollContext ragdolls;              ///< the ragdolls around the step (and the enemies' chunks)
    PhysicsStepHost& host;                ///< the ridden bike and the water
};

/// One physics step of `dt` seconds.
void stepPhysics(float dt, const PhysicsStepContext& context);

} // namespace qz::game
