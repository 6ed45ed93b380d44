#pragma once

#include "physics/Scene.h"
#include "physics/engine/Bodies.h"
#include "physics/engine/DynamicsWorld.h"
#include "physics/engine/JointHandle.h"
#include "physics/engine/LinkConstraint.h"
#include "physics/engine/Shape.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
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
    /// Every constraint of the scene in the fixed order Bullet solves them.
    std::vector<btTypedConstraint*> constraintOrder() const;
    void orderConstraints();
    void readBackHingeBodies();
    void readBackMultibodies();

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
    std::map<std::string, float> savedJointOffsets_;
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
