// The step: everything around one Bullet update in a fixed order, the
// constraint order, the loads on jointed parts, the water on loose pieces,
// the release of kicked pieces and the hinge read-back.
#include "physics/Units.h"
#include "physics/engine/Buoyancy.h"
#include "physics/scene/SceneImpl.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::physics {
namespace {

constexpr float kWaterDensity = 1000.0f; ///< kg/m³
constexpr float kLinearWaterDrag = 0.5f; ///< 1/s at full immersion
constexpr float kAngularWaterDrag = 0.01f;

} // namespace

void Scene::Impl::step(float dt) {
    const bool advance = dt > 0.0f && std::isfinite(dt);
    buildStaticBodies();
    applyPendingState();
    if (advance) {
        driveHingeJoints(dt);
        driveMultibodies(dt);
        driveDrivenBodies();
        driveVehicles();
        moveCollisionPieces(dt);
        moveActor(dt);
        pressLoads(dt);
        applyBuoyancy(dt);
    }
    releaseKickedPieces();
    if (advance) {
        orderConstraints();
        bullet_.world->stepSimulation(dt, 0);
        previousDt_ = dt;
    }
    readBackHingeBodies();
    readBackMultibodies();
    readBackDrivenBodies();
}

std::vector<OrderedConstraint> Scene::Impl::constraintOrder() const {
    std::vector<OrderedConstraint> order;
    const auto joint = [&](const JointHandle& handle) {
        if (handle.constraint)
            order.push_back({handle.isHinge ? kConstraintHinge : kConstraintSlider, handle.constraint.get(), nullptr, nullptr});
    };
    for (const auto& handle : hingeJointHandles_) joint(*handle);
    for (const MultibodyPart& part : multibodyParts_)
        if (part.joint) joint(*part.joint);
    for (const DrivenBody& d : joints3Bodies_)
        if (d.constraint) order.push_back({kConstraintSixDof, d.constraint.get(), nullptr, nullptr});
    for (const MultibodyLink& link : links_)
        if (link.link) order.push_back({kConstraintLink, link.link.get(), nullptr, link.link.get()});
    for (const Vehicle& v : vehicles_)
        if (v.constraint) order.push_back({kConstraintVehicle, nullptr, v.constraint.get(), nullptr});
    for (const Ragdoll& doll : ragdolls_)
        for (const auto& c : doll.constraints) order.push_back({kConstraintSixDof, c.get(), nullptr, nullptr});
    for (const LoosePiece& piece : pieces_)
        if (piece.hinge) order.push_back({kConstraintHinge, piece.hinge.get(), nullptr, nullptr});
    return order;
}

void Scene::Impl::orderConstraints() {
    // Bullet solves the constraints in the order of the world's list and
    // runs its actions in theirs: every step both are emptied (the list
    // from the front, so each removal finds its constraint at once) and
    // filled again in the fixed order.
    btDiscreteDynamicsWorld& world = *bullet_.world;
    while (world.getNumConstraints() > 0) world.removeConstraint(world.getConstraint(0));
    for (Vehicle& v : vehicles_)
        if (v.constraint) world.removeAction(v.constraint.get());
    for (const OrderedConstraint& c : constraintOrder()) {
        if (c.typed) world.addConstraint(c.typed);
        if (c.vehicle) world.addAction(c.vehicle);
    }
}

void Scene::Impl::applyBuoyancy(float dt) {
    if (waterVolumes_.empty()) return;
    const btVector3 gravity = bullet_.world->getGravity();
    for (LoosePiece& piece : pieces_) {
        Body* body = bodies_.find(piece.body);
        if (!body) continue;
        const glm::vec3 p = toGlm(bodies_.centreOfMass(piece.body)) * kUnitsPerMetre;
        const WaterVolume* volume = nullptr;
        for (const WaterVolume& w : waterVolumes_) {
            const float dx = p.x - w.centre.x, dy = p.y - w.centre.y;
            if (std::fabs(w.directionY * dy + w.directionX * dx) <= w.halfLength &&
                std::fabs(w.directionX * dy - w.directionY * dx) <= w.halfWidth && std::fabs(p.z - w.centre.z) <= w.halfHeight) {
                volume = &w;
                break;
            }
        }
        if (!volume) continue;
        btRigidBody& rigid = *body->rigid;
        if (body->motion != MotionType::Dynamic || !(rigid.getInvMass() > 0.0f)) continue;
        const btTransform frame = rigid.getCenterOfMassTransform() * body->principal.inverse();
        btVector3 low, high;
        rigid.getAabb(low, high);
        const float total = submergedPart(*body->shape, frame, high.z() + 1.0f).volume;
        if (!(total > 0.0f)) continue;
        const Submerged under = submergedPart(*body->shape, frame, volume->surfaceHeight * kMetresPerUnit);
        if (!(under.volume > 0.0f)) continue;
        btVector3 flow(0, 0, 0);
        if (volume->flow) flow = toBullet(volume->flow(volume->user, p.x, p.y, p.z)) * (kMetresPerUnit / 30.0f);
        // The water's weight that the submerged part displaces pushes at the
        // centre of buoyancy; the drags pull the velocity there towards the
        // flow and slow the turning, in proportion to the part under water.
        const float fraction = std::min(1.0f, under.volume / total);
        const btVector3 arm = under.centre - rigid.getCenterOfMassPosition();
        const btVector3 atCentre = rigid.getLinearVelocity() + rigid.getAngularVelocity().cross(arm);
        rigid.setLinearVelocity(rigid.getLinearVelocity() + kLinearWaterDrag * fraction * dt * (flow - atCentre));
        rigid.setAngularVelocity(rigid.getAngularVelocity() * (1.0f - kAngularWaterDrag * fraction * dt));
        rigid.applyImpulse(-kWaterDensity * under.volume * dt * gravity, arm);
        if (!rigid.isActive()) bodies_.activate(piece.body);
    }
}

void Scene::Impl::releaseKickedPieces() {
    for (LoosePiece& piece : pieces_) {
        if (!(piece.releaseDistance > 0.0f) || !bodies_.find(piece.body)) continue;
        const glm::vec3 p = toGlm(bodies_.centreOfMass(piece.body)) * kUnitsPerMetre;
        if (glm::distance(p, piece.origin) > piece.releaseDistance) {
            bodies_.setUserData(piece.body, 0);
            piece.releaseDistance = 0.0f;
        }
    }
}

void Scene::Impl::beforeSolve(float dt) {
    const float ratio = previousDt_ > 0.0f ? dt / previousDt_ : 1.0f;
    for (MultibodyLink& link : links_)
        if (link.link) link.link->warmStart(ratio);
}

void Scene::Impl::afterSolve(float) {
    for (MultibodyLink& link : links_)
        if (link.link) link.link->collect();
}

std::optional<LoadHit> Scene::Impl::loadHit(const Load& load) const {
    const btVector3 from = toBullet(load.position + glm::vec3(0, 0, 40)) * kMetresPerUnit;
    const btVector3 to = from + btVector3(0, 0, -0.25f);
    std::optional<LoadHit> best;
    for (const MultibodyPart& part : multibodyParts_) {
        if (!part.hasMesh) continue;
        const Body* body = bodies_.find(part.body);
        if (!body) continue;
        btCollisionWorld::ClosestRayResultCallback hit(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), body->rigid.get(),
                                        body->rigid->getCollisionShape(), body->rigid->getWorldTransform(), hit);
        if (!hit.hasHit()) continue;
        if (!best || hit.m_closestHitFraction < best->fraction)
            best = LoadHit{part.body, from + hit.m_closestHitFraction * (to - from), hit.m_closestHitFraction};
    }
    return best;
}

void Scene::Impl::pressLoads(float dt) {
    const btVector3 gravity = bullet_.world->getGravity();
    for (const Load& load : loads_)
        if (const std::optional<LoadHit> hit = loadHit(load)) bodies_.addImpulse(hit->body, dt * load.mass * gravity, hit->point);
}

void Scene::Impl::readBackHingeBodies() {
    for (size_t i = 0; i < hingeBodies_.size() && i < hingeBodyIds_.size(); ++i) {
        const BodyId id = hingeBodyIds_[i];
        if (!bodies_.find(id)) continue;
        HingeBodyState& state = hingeBodies_[i];
        const BodyPose pose = bodies_.pose(id);
        state.position = toGlm(pose.position) * kUnitsPerMetre;
        state.rotation = toGlm(pose.rotation);
        state.linearVelocity = toGlm(bodies_.linearVelocity(id)) * kUnitsPerMetre;
        state.angularVelocity = toGlm(bodies_.angularVelocity(id));
    }
}

} // namespace qz::physics
