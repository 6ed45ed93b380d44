#pragma once

#include "physics/BreakablePieces.h"
#include "physics/DrivenBodies.h"
#include "physics/Ragdolls.h"
#include "physics/Scene.h"
#include "physics/Vehicles.h"
#include "physics/engine/Bodies.h"
#include "physics/engine/DynamicsWorld.h"
#include "physics/engine/JointHandle.h"
#include "physics/engine/LinkConstraint.h"
#include "physics/engine/RayVehicle.h"
#include "physics/engine/Shape.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qz::physics {

/// A part of a jointed object (body "j" + key).
struct MultibodyPart {
    uint64_t key = 0;                       ///< all ones while a synchronisation marks it consumed
    MultibodyPartRequest description;       ///< a copy of the request it was built from
    BodyId body;
    std::unique_ptr<JointHandle> joint;
    float appliedValue = 0.0f;              ///< value and speed the body was last placed with
    float appliedSpeed = 0.0f;
    MultibodyPartRequest* request = nullptr; ///< the caller's request until the next read-back
    bool carriesPiece = false;              ///< a breakable piece's shape has been attached
    bool hasMesh = false;                   ///< the body carries a mesh shape (loads look for it)
};

/// A link between two parts' joints.
struct MultibodyLink {
    uint64_t key1 = 0;
    uint64_t key2 = 0;
    float ratio = 0.0f; ///< as requested, before any unit conversion
    std::unique_ptr<LinkConstraint> link;
};

/// A loaded unit's static body "t" + name.
struct UnitBody {
    std::string name;
    const collision::CollisionMesh* mesh = nullptr; ///< null once a synchronisation consumed the entry
    glm::vec3 offset{0.0f};
    ShapeRef shape;          ///< built once by the step, kept while the entry lives
    BodyId body;
    bool shapeBuilt = false;
};

/// A moving collision piece's kinematic body "p" + index.
struct CollisionPieceBody {
    std::shared_ptr<const collision::CollisionMesh> mesh; ///< identifies the entry
    glm::mat4 transform{1.0f};                             ///< piece space to world, game units
    BodyId body;
};

/// A joint-driven body (body "f" + key) and its constraint to the world.
struct DrivenBody {
    uint64_t key = 0;                       ///< all ones while a synchronisation marks it consumed
    const ObjectPhysics* model = nullptr;   ///< the description it was built from
    glm::mat4 transform{1.0f};
    float requestedMass = 0.0f;
    BodyId body;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    glm::vec3 origin{0.0f};                 ///< the centre of mass at rest, world, game units
    glm::vec3 lastPosition{0.0f};           ///< position and velocity last placed or read back
    glm::vec3 lastVelocity{0.0f};
    DrivenBodyTarget* target = nullptr;     ///< the objects code's target until the next read-back
    float mass = 0.0f;                      ///< kg
    /// The centre of mass (metres) a restored state put the body at, until
    /// it moves or is placed: while it stays there, the read-back keeps the
    /// offset the body was built with, which the saved game carries
    /// exactly, where its place carries it only to a float's rounding.
    std::optional<btVector3> restoredAt;
};

/// A loose piece of a broken object (body "l" + signed key).
struct LoosePiece {
    uint32_t key = 0;                       ///< 0x80000000 while a synchronisation marks it consumed
    BodyId body;
    glm::vec3 centreOfMass{0.0f};           ///< model space, game units
    const ObjectPhysics* model = nullptr;   ///< the latest request's model
    glm::vec3 origin{0.0f};                 ///< where a kick left it, game units
    float releaseDistance = 0.0f;           ///< above 0 while kicked, game units
    std::unique_ptr<btHingeConstraint> hinge; ///< to the piece it hangs from
    uint32_t parentKey = 0;
};

/// A motorcycle (body "v" + key) and its ray vehicle.
struct Vehicle {
    int32_t key = 0;                        ///< the smallest int32 while a synchronisation marks it consumed
    const VehicleDesc* desc = nullptr;
    BodyId body;
    glm::vec3 centreOfMass{0.0f};           ///< model space, game units
    std::unique_ptr<RayVehicle> constraint;
    VehicleDrive drive;
    glm::vec3 moveBy{0.0f};                 ///< pending until the next step
    glm::vec3 addVelocity{0.0f};
};

/// A ragdoll (bodies "r" + key + "." + bone) and its joints.
struct Ragdoll {
    int32_t key = 0;                        ///< the smallest int32 while a synchronisation marks it consumed
    std::vector<BodyId> bodies;
    std::vector<std::unique_ptr<btGeneric6DofSpring2Constraint>> constraints;
};

/// The kinds of constraint of the saved recording.
inline constexpr uint8_t kConstraintHinge = 1;
inline constexpr uint8_t kConstraintSlider = 2;
inline constexpr uint8_t kConstraintSixDof = 3;
inline constexpr uint8_t kConstraintLink = 4;
inline constexpr uint8_t kConstraintVehicle = 5;

/// One constraint of the scene in its fixed place: a typed constraint of
/// the world's list or a vehicle's action.
struct OrderedConstraint {
    uint8_t kind = 0;
    btTypedConstraint* typed = nullptr;
    RayVehicle* vehicle = nullptr;
    LinkConstraint* link = nullptr;
};

/// A stable name: the kind's letter and a number in decimal ("h3", "j12").
template <typename Number>
std::string stableName(char kind, Number number) {
    std::string name(1, kind);
    name += std::to_string(number);
    return name;
}

/// The name of a loose piece's body: "l" and the key as a signed number.
std::string pieceName(uint32_t key);

/// Where a load's ray met a jointed part.
struct LoadHit {
    BodyId body;
    btVector3 point; ///< metres
    float fraction = 0.0f;
};

/// Everything of the scene but the two hinge lists.
class Scene::Impl final : public StepHooks {
public:
    Impl(std::vector<HingeBodyState>& hingeBodies, std::vector<HingeJointDesc>& hingeJoints);
    ~Impl() override;

    /// Creates a body under its stable name: a name of a restored state gets
    /// its saved identifier back, any other the lowest index neither in use
    /// nor reserved, sequence 0. The invalid id when no body can be made.
    BodyId createBody(const BodySettings& settings, const std::string& name, bool activate);
    /// Destroys the body and frees its index; `id` becomes invalid.
    void destroyBody(BodyId& id);
    /// While a body of a layer that meets the static world exists, every
    /// unit and collision piece has its body, and the actor his capsule while
    /// a body his capsule meets exists; otherwise they are destroyed.
    void buildStaticBodies();

    void step(float dt);
    void driveHingeJoints(float dt);
    void driveMultibodies(float dt);
    void moveCollisionPieces(float dt);
    void moveActor(float dt);
    void pressLoads(float dt);
    /// The ray of one load against every part with a mesh; the nearest hit.
    std::optional<LoadHit> loadHit(const Load& load) const;
    /// Every constraint of the scene in the fixed order Bullet solves and the
    /// saved state records them: hinge joints, jointed parts' joints, driven
    /// bodies, links, vehicles, ragdolls, hinged pieces.
    std::vector<OrderedConstraint> constraintOrder() const;
    /// Empties the world's constraint list and its vehicles' actions and
    /// adds them again in the fixed order.
    void orderConstraints();
    void readBackHingeBodies();
    void readBackMultibodies();
    void applyBuoyancy(float dt);
    void releaseKickedPieces();

    /// The joint limits [lo, hi] (radians or metres): moves the offset and
    /// rebuilds the constraint when the range does not fit around it.
    void applyJointLimits(JointHandle& joint, float lo, float hi);
    void clearJointLimits(JointHandle& joint);
    void rebuildJoint(JointHandle& joint);
    void removeConstraint(btTypedConstraint* constraint);

    void buildMultibodyPart(MultibodyPart& part, const MultibodyPartRequest& request);
    void placeMultibodyPart(MultibodyPart& part, float value, float speed);
    void destroyMultibodyPart(MultibodyPart& part);
    ShapeRef multibodyShape(uint64_t key, const MultibodyPartRequest& request) const;

    void buildDrivenBody(DrivenBody& body, DrivenBodyTarget& target);
    void placeDrivenBody(DrivenBody& body, const DrivenBodyTarget& target);
    void destroyDrivenBody(DrivenBody& body);
    void driveDrivenBody(DrivenBody& body, DrivenBodyTarget& target);
    void driveDrivenBodies();
    void readBackDrivenBodies();

    void buildLoosePiece(LoosePiece& piece, const PieceRequest& request);
    void hingePiece(LoosePiece& piece, const LoosePiece& parent, const PieceRequest& request);
    void attachPieceToPart(const PieceRequest& request);

    /// False when the body could not be made; the record then holds what was.
    bool buildVehicle(Vehicle& vehicle, const VehicleRequest& request);
    void destroyVehicle(Vehicle& vehicle);
    void driveVehicles();

    void buildRagdoll(Ragdoll& ragdoll, const RagdollRequest& request);
    void destroyRagdoll(Ragdoll& ragdoll);

    /// The blast's push of one body: a velocity change away from the centre.
    void radialPush(BodyId id, const glm::vec3& centre, float radius, float centreStrength, float edgeStrength);
    /// True when a unit's body lies on the ray from `from` along `d` (game units).
    bool sheltered(const glm::vec3& from, const glm::vec3& d) const;
    void pushPrimitives(const LoosePiece& piece, const glm::mat4& model, const glm::vec3& centre, float radius,
                        float centreStrength);

    /// Every body of the scene under its stable name, in the saved order
    /// (the units' by name, whatever order they streamed in).
    std::vector<std::pair<std::string, BodyId>> namedBodies() const;
    /// Destroys every object body and joint (a restore's first step).
    void tearDownObjects(Scene& scene);
    /// Step 2: applies a pending recording when the scene was rebuilt alike.
    void applyPendingState();
    /// Checks the whole recording and, when it fits, rebuilds the world
    /// canonically with its values; false (and nothing written) otherwise.
    bool applyRecording(std::string_view recording);

    void beforeSolve(float dt) override;
    void afterSolve(float dt) override;

    BulletParts bullet_;
    Bodies bodies_;
    std::vector<HingeBodyState>& hingeBodies_;
    std::vector<HingeJointDesc>& hingeJoints_;
    std::vector<BodyId> hingeBodyIds_;
    std::vector<std::unique_ptr<JointHandle>> hingeJointHandles_;
    std::vector<MultibodyPart> multibodyParts_;
    std::vector<MultibodyLink> links_;
    std::vector<UnitBody> units_;
    std::vector<CollisionPieceBody> collisionPieces_;
    std::vector<Load> loads_;
    std::map<uint64_t, std::vector<collision::CollisionPiece>> partMeshes_;
    std::optional<Actor> actor_;
    std::vector<WaterVolume> waterVolumes_;
    BodyId actorBody_;
    std::vector<bool> usedIndices_;
    std::map<std::string, BodyId> savedIds_;
    std::set<uint32_t> reservedIndices_;
    /// Bodies rebuilt since the restore whose saved identifier was held by
    /// another body; any makes the pending state unfit to apply.
    size_t unplacedIds_ = 0;
    std::map<std::string, float> savedJointOffsets_;
    std::vector<DrivenBody> joints3Bodies_;
    std::vector<LoosePiece> pieces_;
    std::vector<Vehicle> vehicles_;
    std::vector<Ragdoll> ragdolls_;
    /// The recording of a restored state, until the next step applies it.
    std::optional<std::string> pendingState_;
    /// The saved bodies' identifiers in the saved order, each with whether
    /// its recorded place is relative to the saved frame (every body but a
    /// unit's, whose shape carries the unit's place).
    std::vector<std::pair<BodyId, bool>> pendingBodies_;
    /// Where the restored state's frame lies in this world, metres.
    btVector3 pendingFrame_{0, 0, 0};
    uint32_t pendingConstraintCount_ = 0;
    /// The step length of the last update; 0 before the first and after a
    /// restore. Warm starts scale by dt over it (by 1 when it is 0).
    float previousDt_ = 0.0f;
};

/// Conversions at the scene's boundary.
inline btVector3 toBullet(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBullet(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
/// The rotation of a matrix's 3 × 3 part as a unit quaternion; the identity
/// when it has no length (or is not finite).
glm::quat rotationOf(const glm::mat4& m);

} // namespace qz::physics
