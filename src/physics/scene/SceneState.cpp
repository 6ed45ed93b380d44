// The saved scene state: a header of body names with their identifiers,
// joint names with their offsets and the constraint count, then the
// recording of every named body and every constraint ("QZPB"). A restore
// tears the object bodies down, keeps the names for the bodies built again,
// and applies the recording in the first step once the scene is alike.
// Places are recorded relative to a frame the caller names (a saved game's
// unit), so a game saved in a unit away from the origin restores into a
// world that has that unit at the origin; a unit's static body is recorded
// as it is, its shape carrying the unit's place.
#include "physics/scene/SceneImpl.h"

#include "physics/Units.h"
#include "physics/engine/StateBytes.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qz::physics {
namespace {

constexpr uint32_t kVersion = 1;
constexpr std::string_view kRecordingMagic = "QZPB";
constexpr uint32_t kRecordingVersion = 1;
/// Two transforms, two velocities, the activation state and the deactivation time.
constexpr size_t kBodyRecordSize = 4 * (12 + 12 + 3 + 3) + 4 + 4;
/// Identifier bits of an index of kMaxBodies or more (and of the invalid id).
constexpr uint32_t kOutOfRangeBits = 0x7FF000;
/// Bounds of a recorded body: 100 km from the origin, 10 km/s or rad/s
/// (far beyond the velocity caps), rotations to 10⁻³.
constexpr float kWorldReach = 1e5f;
constexpr float kMaxSpeed = 1e4f;
constexpr float kRotationTolerance = 1e-3f;

struct BodyRecord {
    btTransform world, interpolation;
    btVector3 linear, angular;
    uint32_t activation = 0;
    float deactivationTime = 0.0f;
};

struct WheelRecord {
    float angle = 0.0f, angularVelocity = 0.0f, suspensionLength = 0.0f;
};

struct ConstraintRecord {
    uint8_t kind = 0;
    bool enabled = true;
    float totalLambda = 0.0f;
    std::vector<WheelRecord> wheels;
    float rpm = 0.0f;
};

/// A unit's static body ("t" + name): recorded outside any frame.
bool unitBodyName(std::string_view name) { return !name.empty() && name.front() == 't'; }

btTransform shifted(btTransform t, const btVector3& by) {
    t.setOrigin(t.getOrigin() + by);
    return t;
}

/// One body's record, its places moved by `shift` (metres).
void writeBody(StateWriter& out, const Body* body, const btVector3& shift) {
    if (!body) {
        for (size_t k = 0; k < kBodyRecordSize; ++k) out.u8(0);
        return;
    }
    const btRigidBody& rigid = *body->rigid;
    out.transform(shifted(rigid.getCenterOfMassTransform(), shift));
    out.transform(shifted(rigid.getInterpolationWorldTransform(), shift));
    out.vector(rigid.getLinearVelocity());
    out.vector(rigid.getAngularVelocity());
    out.u32(uint32_t(rigid.getActivationState()));
    out.f32(rigid.getDeactivationTime());
}

BodyRecord readBody(StateReader& in) {
    BodyRecord r;
    r.world = in.transform();
    r.interpolation = in.transform();
    r.linear = in.vector();
    r.angular = in.vector();
    r.activation = in.u32();
    r.deactivationTime = in.f32();
    return r;
}

bool finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

/// A transform a body can take: finite, within the world's reach, and a
/// rotation (orthonormal, not mirrored, to a float's rounding).
bool placeable(const btTransform& t) {
    if (!finite(t.getOrigin()) || t.getOrigin().length2() > kWorldReach * kWorldReach) return false;
    const btMatrix3x3& b = t.getBasis();
    for (int r = 0; r < 3; ++r) {
        if (!finite(b[r])) return false;
        for (int c = 0; c < 3; ++c)
            if (std::fabs(b[r].dot(b[c]) - (r == c ? 1.0f : 0.0f)) > kRotationTolerance) return false;
    }
    return b.determinant() > 0.0f;
}

/// A record the bodies can be given: see placeable, velocities finite and
/// within the caps, a Bullet activation state.
bool valid(const BodyRecord& r) {
    return placeable(r.world) && placeable(r.interpolation) && finite(r.linear) && finite(r.angular) &&
           r.linear.length2() <= kMaxSpeed * kMaxSpeed && r.angular.length2() <= kMaxSpeed * kMaxSpeed &&
           r.activation >= ACTIVE_TAG && r.activation <= DISABLE_SIMULATION && std::isfinite(r.deactivationTime);
}

} // namespace

std::vector<std::pair<std::string, BodyId>> Scene::Impl::namedBodies() const {
    std::vector<std::pair<std::string, BodyId>> out;
    for (size_t i = 0; i < hingeBodyIds_.size(); ++i) out.emplace_back(stableName('h', i), hingeBodyIds_[i]);
    for (const MultibodyPart& part : multibodyParts_) out.emplace_back(stableName('j', part.key), part.body);
    for (const DrivenBody& d : joints3Bodies_) out.emplace_back(stableName('f', d.key), d.body);
    for (const LoosePiece& piece : pieces_) out.emplace_back(pieceName(piece.key), piece.body);
    for (const Vehicle& v : vehicles_) out.emplace_back(stableName('v', v.key), v.body);
    for (const Ragdoll& doll : ragdolls_)
        for (size_t i = 0; i < doll.bodies.size(); ++i)
            out.emplace_back(stableName('r', doll.key) + "." + std::to_string(i), doll.bodies[i]);
    std::vector<std::pair<std::string, BodyId>> units;
    for (const UnitBody& unit : units_)
        if (unit.body.valid()) units.emplace_back("t" + unit.name, unit.body);
    std::sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.insert(out.end(), units.begin(), units.end());
    for (size_t i = 0; i < collisionPieces_.size(); ++i)
        if (collisionPieces_[i].body.valid()) out.emplace_back(stableName('p', i), collisionPieces_[i].body);
    if (actorBody_.valid()) out.emplace_back("a", actorBody_);
    return out;
}

std::string Scene::saveState(const glm::vec3& frame) const {
    const Impl& impl = *impl_;
    StateWriter out;
    out.u32(kVersion);
    const auto bodies = impl.namedBodies();
    out.u32(uint32_t(bodies.size()));
    for (const auto& [name, id] : bodies) {
        out.u32(uint32_t(name.size()));
        out.raw(name);
        out.u32(id.value);
    }
    std::vector<std::pair<std::string, float>> joints;
    for (size_t i = 0; i < impl.hingeJointHandles_.size(); ++i)
        joints.emplace_back(stableName('h', i), impl.hingeJointHandles_[i]->offset);
    for (const MultibodyPart& part : impl.multibodyParts_)
        joints.emplace_back(stableName('j', part.key), part.joint ? part.joint->offset : 0.0f);
    out.u32(uint32_t(joints.size()));
    for (const auto& [name, offset] : joints) {
        out.u32(uint32_t(name.size()));
        out.raw(name);
        out.f32(offset);
    }
    const std::vector<OrderedConstraint> constraints = impl.constraintOrder();
    out.u32(uint32_t(constraints.size()));

    out.raw(kRecordingMagic);
    out.u32(kRecordingVersion);
    out.u32(uint32_t(bodies.size()));
    const btVector3 toFrame = -toBullet(frame) * kMetresPerUnit;
    for (const auto& [name, id] : bodies)
        writeBody(out, impl.bodies_.find(id), unitBodyName(name) ? btVector3(0, 0, 0) : toFrame);
    out.u32(uint32_t(constraints.size()));
    for (const OrderedConstraint& c : constraints) {
        out.u8(c.kind);
        out.u8(c.typed && !c.typed->isEnabled() ? 0 : 1);
        if (c.kind == kConstraintLink) out.f32(c.link->totalLambda());
        if (c.kind == kConstraintVehicle) {
            const auto& wheels = c.vehicle->wheels();
            out.u32(uint32_t(wheels.size()));
            for (const RayWheelState& w : wheels) {
                out.f32(w.angle);
                out.f32(w.angularVelocity);
                out.f32(w.suspensionLength);
            }
            out.f32(c.vehicle->engineRpm());
        }
    }
    return out.take();
}

void Scene::Impl::tearDownObjects(Scene& scene) {
    for (MultibodyLink& link : links_) removeConstraint(link.link.get());
    for (MultibodyPart& part : multibodyParts_) destroyMultibodyPart(part);
    for (DrivenBody& d : joints3Bodies_) destroyDrivenBody(d);
    joints3Bodies_.clear();
    scene.clearObjects();
    for (LoosePiece& piece : pieces_) {
        if (piece.hinge) removeConstraint(piece.hinge.get());
        if (piece.body.valid()) destroyBody(piece.body);
    }
    for (Vehicle& v : vehicles_) destroyVehicle(v);
    for (Ragdoll& doll : ragdolls_) destroyRagdoll(doll);
    for (UnitBody& unit : units_)
        if (unit.body.valid()) destroyBody(unit.body);
    for (CollisionPieceBody& piece : collisionPieces_)
        if (piece.body.valid()) destroyBody(piece.body);
    if (actorBody_.valid()) destroyBody(actorBody_);
    links_.clear();
    multibodyParts_.clear();
    pieces_.clear();
    vehicles_.clear();
    collisionPieces_.clear();
    ragdolls_.clear();
}

bool Scene::restoreState(std::string_view state, const glm::vec3& frame) {
    Impl& impl = *impl_;
    impl.tearDownObjects(*this);
    impl.pendingState_.reset();
    impl.pendingBodies_.clear();
    impl.savedIds_.clear();
    impl.reservedIndices_.clear();
    impl.savedJointOffsets_.clear();
    impl.unplacedIds_ = 0;

    StateReader in(state);
    const uint32_t version = in.u32();
    const uint32_t bodies = in.u32();
    if (version != kVersion || in.failed()) return false;
    const auto name = [&]() {
        uint32_t length = in.u32();
        if (length > state.size()) length = 0;
        return std::string(in.raw(length));
    };
    std::vector<std::pair<BodyId, bool>> order;
    for (uint32_t i = 0; i < bodies && !in.failed(); ++i) {
        std::string n = name();
        const BodyId id{in.u32()};
        if (in.failed()) break;
        // An index out of range, or one named twice: the state is damaged.
        if ((id.value & kOutOfRangeBits) || impl.reservedIndices_.count(id.index())) {
            impl.savedIds_.clear();
            impl.reservedIndices_.clear();
            return false;
        }
        order.emplace_back(id, !unitBodyName(n));
        impl.savedIds_[std::move(n)] = id;
        impl.reservedIndices_.insert(id.index());
    }
    const uint32_t joints = in.u32();
    for (uint32_t i = 0; i < joints && !in.failed(); ++i) {
        std::string n = name();
        const float offset = in.f32();
        if (in.failed()) break;
        if (!std::isfinite(offset)) {
            // A joint offset that is not a number would spread through the
            // rebuilt joint's bodies: the state is damaged.
            impl.savedIds_.clear();
            impl.reservedIndices_.clear();
            impl.savedJointOffsets_.clear();
            return false;
        }
        impl.savedJointOffsets_[std::move(n)] = offset;
    }
    impl.pendingConstraintCount_ = in.u32();
    if (in.failed()) {
        impl.savedIds_.clear();
        impl.reservedIndices_.clear();
        impl.savedJointOffsets_.clear();
        return false;
    }
    impl.pendingState_ = std::string(in.rest());
    impl.pendingBodies_ = std::move(order);
    impl.pendingFrame_ = toBullet(frame) * kMetresPerUnit;
    return true;
}

void Scene::Impl::applyPendingState() {
    if (!pendingState_) return;
    // Names left over, or all back but another number of constraints: the
    // scene was not rebuilt alike (the count is then 0).
    if (!savedIds_.empty() || unplacedIds_ > 0 || constraintOrder().size() != pendingConstraintCount_)
        std::fprintf(stderr, "physics: saved scene not rebuilt alike (%zu bodies missing), state not restored\n",
                     savedIds_.size() + unplacedIds_);
    else if (!applyRecording(*pendingState_))
        std::fprintf(stderr, "physics: recorded state did not apply\n");
    pendingState_.reset();
    pendingBodies_.clear();
    pendingFrame_ = btVector3(0, 0, 0);
    savedIds_.clear();
    reservedIndices_.clear();
    savedJointOffsets_.clear();
    unplacedIds_ = 0;
}

bool Scene::Impl::applyRecording(std::string_view recording) {
    // The whole recording is checked before anything of it is written:
    // counts against the bytes left, kinds against the rebuilt scene, and
    // every value against what a body or constraint can take.
    StateReader in(recording);
    if (in.raw(kRecordingMagic.size()) != kRecordingMagic || in.u32() != kRecordingVersion) return false;
    const uint32_t bodyCount = in.u32();
    if (in.failed() || bodyCount != pendingBodies_.size() || bodyCount > in.left() / kBodyRecordSize) return false;
    std::vector<BodyRecord> bodyRecords;
    bodyRecords.reserve(bodyCount);
    for (uint32_t i = 0; i < bodyCount; ++i) {
        const auto [id, framed] = pendingBodies_[i];
        if (!bodies_.find(id)) return false;
        BodyRecord r = readBody(in);
        if (framed && !pendingFrame_.isZero()) {
            r.world = shifted(r.world, pendingFrame_);
            r.interpolation = shifted(r.interpolation, pendingFrame_);
        }
        bodyRecords.push_back(r);
        if (!in.failed() && !valid(bodyRecords.back())) return false;
    }
    const std::vector<OrderedConstraint> constraints = constraintOrder();
    const uint32_t constraintCount = in.u32();
    if (in.failed() || constraintCount != constraints.size() || constraintCount > in.left() / 2) return false;
    std::vector<ConstraintRecord> constraintRecords(constraintCount);
    for (uint32_t i = 0; i < constraintCount; ++i) {
        ConstraintRecord& r = constraintRecords[i];
        r.kind = in.u8();
        r.enabled = in.u8() != 0;
        if (r.kind != constraints[i].kind) return false;
        if (r.kind == kConstraintLink) {
            r.totalLambda = in.f32();
            if (!std::isfinite(r.totalLambda)) return false;
        }
        if (r.kind == kConstraintVehicle) {
            const uint32_t wheels = in.u32();
            if (in.failed() || wheels != constraints[i].vehicle->wheels().size() || wheels > in.left() / 12) return false;
            r.wheels.resize(wheels);
            for (WheelRecord& w : r.wheels) {
                w.angle = in.f32();
                w.angularVelocity = in.f32();
                w.suspensionLength = in.f32();
                if (!std::isfinite(w.angle) || !std::isfinite(w.angularVelocity) || !std::isfinite(w.suspensionLength))
                    return false;
            }
            r.rpm = in.f32();
            if (!std::isfinite(r.rpm)) return false;
        }
        if (in.failed()) return false;
    }
    if (in.left() != 0) return false;

    // A canonical world: every body out, the broad phase and the solver
    // reset, the recorded values written, then bodies back in ascending
    // identifier order and the constraints in their fixed order.
    btDiscreteDynamicsWorld& world = *bullet_.world;
    while (world.getNumConstraints() > 0) world.removeConstraint(world.getConstraint(0));
    for (Vehicle& v : vehicles_)
        if (v.constraint) world.removeAction(v.constraint.get());
    bodies_.removeAllFromWorld();
    bullet_.broadphase->resetPool(bullet_.dispatcher.get());
    bullet_.solver->reset();
    const auto writeBodies = [&] {
        for (uint32_t i = 0; i < bodyCount; ++i) {
            btRigidBody& rigid = *bodies_.find(pendingBodies_[i].first)->rigid;
            const BodyRecord& r = bodyRecords[i];
            rigid.setLinearVelocity(r.linear);
            rigid.setAngularVelocity(r.angular);
            rigid.setCenterOfMassTransform(r.world);
            rigid.setInterpolationWorldTransform(r.interpolation);
            rigid.clearForces();
            rigid.forceActivationState(int(r.activation));
            rigid.setDeactivationTime(r.deactivationTime);
        }
    };
    writeBodies();
    bodies_.addAllToWorld();
    writeBodies(); // adding a static body puts it to sleep
    for (DrivenBody& d : joints3Bodies_)
        if (bodies_.find(d.body)) d.restoredAt = bodies_.centreOfMass(d.body);
    orderConstraints();
    for (uint32_t i = 0; i < constraintCount; ++i) {
        const OrderedConstraint& c = constraints[i];
        const ConstraintRecord& r = constraintRecords[i];
        if (c.typed) c.typed->setEnabled(r.enabled);
        if (c.link) c.link->setTotalLambda(r.totalLambda);
        if (c.vehicle) {
            auto& wheels = c.vehicle->wheels();
            for (size_t w = 0; w < wheels.size(); ++w) {
                wheels[w].angle = r.wheels[w].angle;
                wheels[w].angularVelocity = r.wheels[w].angularVelocity;
                wheels[w].suspensionLength = r.wheels[w].suspensionLength;
            }
            c.vehicle->setEngineRpm(r.rpm);
        }
    }
    previousDt_ = 0.0f;
    return true;
}

} // namespace qz::physics
