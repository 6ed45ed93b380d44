#pragma once

#include "physics/BreakablePieces.h"
#include "physics/DrivenBodies.h"
#include "physics/HingeObjects.h"
#include "physics/Multibody.h"
#include "physics/Ragdolls.h"
#include "physics/SceneRecords.h"
#include "physics/Vehicles.h"
#include "physics/model/MassProperties.h"

#include <glm/mat4x4.hpp>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::physics {

/// The rigid-body world of the game: every body the simulation moves or
/// collides with, stepped once per world tick. Game units outside, metres
/// inside (kUnitsPerMetre).
///
/// Body sets are synchronised from complete request lists handed in before
/// every step: unchanged entries keep their bodies, changed ones are
/// rebuilt, vanished ones destroyed. Every body is created under a stable
/// name so that a saved state finds rebuilt bodies again.
///
/// Game thread only; the scene has no thread and no lock of its own. The
/// step throws nothing and reports on standard error with "physics: " lines.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    Scene(Scene&&) = delete;
    Scene& operator=(Scene&&) = delete;

    /// One step of `dt` seconds. With dt ≤ 0 or not finite only the static
    /// bodies, a pending state, the release of kicked pieces and the
    /// read-backs run: nothing is driven and the simulation does not advance.
    void step(float dt);

    /// The jointed parts' collision meshes by key (a key listed twice keeps
    /// the later list) and the weights pressing on them this step.
    void setLoads(std::span<const PartMeshes> partMeshes, std::span<const Load> loads);
    /// The player for the next steps; null while riding, dead or absent.
    void setActor(const Actor* actor);
    void setWaterVolumes(std::span<const WaterVolume> volumes);

    /// The loaded units: a unit keeps its shape and body while it is listed
    /// with the same name, mesh and offset.
    void setUnitMeshes(std::span<const UnitMeshRequest> units);
    /// The moving collision pieces: a piece keeps its body while its mesh
    /// (by identity) is listed; the step moves the body to its transform.
    void syncCollisionPieces(std::span<const collision::CollisionPiece> pieces);

    /// Adds a hinge-driven body for a model with these mass properties at
    /// this model-to-world matrix; returns its index in hingeBodies().
    int addHingeBody(const MassProperties& mass, const glm::mat4& transform);
    /// A hinge between the world and hinge body `part`, pivot and axis in the
    /// body's model space; returns the joint's index in hingeJoints().
    /// std::out_of_range for a bad part.
    int addHingeJoint(int part, glm::vec3 pivot, glm::vec3 axis);
    /// The joint's value in radians. std::out_of_range for a bad joint.
    float jointValue(int joint) const;
    /// Turns the joint's body about the joint to `value` and puts it there at
    /// rest. std::out_of_range for a bad joint.
    void setJointValue(int joint, float value);
    /// Removes every hinge joint and hinge-driven body.
    void clearObjects();

    /// The parts of the jointed objects and the links between their joints.
    /// The requests stay owned by the caller, in place until the next call:
    /// the step reads their drives and writes the simulated value and speed
    /// back into them.
    void syncMultibodies(const std::vector<std::pair<uint64_t, MultibodyPartRequest*>>& parts,
                         const std::vector<MultibodyLinkRequest>& links);

    /// The joint-driven bodies by key. The targets stay owned by the caller,
    /// in place until the next step, which drives the bodies by them and
    /// writes position and velocity back. A body keeps its state while its
    /// key is listed with the same model, transform and mass.
    void syncJoints3Bodies(const std::vector<std::pair<uint64_t, DrivenBodyTarget*>>& targets);
    /// The pieces of broken breakable objects: a piece keeps its body while
    /// its key is listed; a hinge lives while the piece's parent does.
    void syncBreakablePieces(std::span<const PieceRequest> pieces);
    /// The motorcycles: a vehicle keeps its body while its key is listed
    /// with the same description; its drive applies at the next step.
    void syncVehicles(std::span<const VehicleRequest> vehicles);
    /// The ragdolls: one keeps its bodies while its key is listed.
    void syncRagdolls(std::span<const RagdollRequest> ragdolls);
    /// The bones of the ragdoll with this key; empty when there is none.
    std::optional<RagdollPose> ragdollPose(int32_t key) const;

    /// The complete simulation state: the names and identifiers of every
    /// body, the joints' offsets, the constraint count and the recording of
    /// every body and constraint. The bodies' places are recorded relative
    /// to `frame` (game units, world), so that a state saved where the
    /// frame lies away from the origin restores into a world that has the
    /// frame elsewhere.
    std::string saveState(const glm::vec3& frame = glm::vec3(0.0f)) const;
    /// Tears every object body and joint down and reads the header of a
    /// saved state; the bodies built again under saved names get their saved
    /// identifiers, and the next step applies the recording, its places
    /// taken relative to `frame` (game units, world), when the scene was
    /// rebuilt alike. False (nothing kept) for a malformed header.
    /// Never throws.
    bool restoreState(std::string_view state, const glm::vec3& frame = glm::vec3(0.0f));

    /// The model-to-world matrix of the first loose piece with this key.
    std::optional<glm::mat4> bodyMatrix(int key) const;
    /// The state of the first vehicle with this key.
    std::optional<VehicleState> vehicleMatrix(int key) const;
    /// A blast at `centre` (game units) throwing hinge bodies, loose pieces
    /// and ragdolls away, within `radius`; strengths in game units per
    /// second at the centre and at the edge. Level walls shelter the
    /// primitives of loose pieces.
    void applyBlastImpulses(glm::vec3 centre, float radius, float centreStrength, float edgeStrength);
    /// Sets the loose piece with this key moving at `velocity` (game units
    /// per second) from a hit at `point`, marked as kicked until it has
    /// moved about its own size.
    void kickBody(int key, glm::vec3 velocity, glm::vec3 point);

    /// The hinge-driven bodies as the last step left them.
    const std::vector<HingeBodyState>& hingeBodies() const { return hingeBodies_; }
    /// The hinge joints; the objects code writes their limits and motors.
    std::span<HingeJointDesc> hingeJoints() { return hingeJoints_; }
    std::span<const HingeJointDesc> hingeJoints() const { return hingeJoints_; }

    class Impl;

private:
    friend struct SceneTestAccess;

    std::vector<HingeBodyState> hingeBodies_;
    std::vector<HingeJointDesc> hingeJoints_;
    std::unique_ptr<Impl> impl_;
};

} // namespace qz::physics
