#pragma once

#include "collision/CollisionMesh.h"
#include "physics/BreakablePieces.h"
#include "physics/DrivenBodies.h"
#include "physics/Scene.h"
#include "physics/Vehicles.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/model/Ragdoll.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <vector>

namespace qz::physics {

/// A pendulum: a 3 kg hinge-driven body (centre of mass 100 below its
/// pivot, inertia 900) hinged about X at `pivot` (game units), limits
/// (-3.5, 0.5), a motor to 0.4 rad/s with unlimited torque. Returns the
/// joint's index.
int addPendulum(Scene& scene, glm::vec3 pivot);

/// A loose piece of `model` placed at `at` (a translation), without hinge.
PieceRequest pieceRequest(uint32_t key, const ObjectPhysics* model, glm::vec3 at);

/// A motorcycle on `frame` (the kit's frame is a 40 × 200 × 40 box of
/// 200 kg centred 60 above the origin): two wheels of radius 30 at y = ±75,
/// 40 above the origin, 40 of suspension at 3 Hz and damping 0.7, brakes of
/// 1500, friction 1; the rear (last) wheel driven, a torque curve
/// (0.5, 1, 0.8) of 100 up to 8000 rpm, gear 3, lean gain 2.
VehicleDesc bikeDesc(const ObjectPhysics& frame);

/// Everything the objects code hands the scene, for a scene with a bit of
/// every body set: a floor unit, a moving collision piece, the player, four
/// loose pieces (the last hinged to the third), a motorcycle, a two-bone
/// ragdoll, a wheel and a gate linked by their joints, a lift and a
/// hinge-driven body. `sync` hands it in again, as after a load.
struct PhysicsWorld {
    collision::CollisionMesh floor;
    std::shared_ptr<collision::CollisionMesh> paddle;
    ObjectPhysics crate;
    ObjectPhysics frame;
    VehicleDesc bike;
    RagdollDesc doll;
    std::vector<glm::vec3> joints;
    std::vector<glm::mat4> bones;
    MultibodyPartRequest wheel, gate;
    DrivenBodyTarget lift;
    Actor actor{{-400, 0, 0}, 20, 150, 80};
    VehicleDrive drive;               ///< the bike's drive at every tick
    std::vector<WaterVolume> water;   ///< handed in at every tick

    PhysicsWorld();

    /// The four pieces' requests; their keys are large (negative as int32).
    std::vector<PieceRequest> pieces() const;
    /// Every list, as the objects code hands them at tick `tick` (the
    /// collision piece turns, the wheel's drive and the lift's motor change
    /// with it).
    void sync(Scene& scene, int tick = 0);
    /// The hinge-driven objects, rebuilt as the objects code does after a load.
    static void addHinges(Scene& scene);
    /// `steps` ticks from `from`: sync, then a step of 1/60 s.
    void run(Scene& scene, int from, int steps);
};

} // namespace qz::physics
