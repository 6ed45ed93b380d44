// The step: everything around one Bullet update in a fixed order, the
// constraint order, the loads on jointed parts and the hinge read-back.
#include "physics/Units.h"
#include "physics/scene/SceneImpl.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>

namespace qz::physics {

void Scene::Impl::step(float dt) {
    const bool advance = dt > 0.0f && std::isfinite(dt);
    buildStaticBodies();
    if (advance) {
        driveHingeJoints(dt);
        driveMultibodies(dt);
        moveCollisionPieces(dt);
        moveActor(dt);
        pressLoads(dt);
        orderConstraints();
        bullet_.world->stepSimulation(dt, 0);
        previousDt_ = dt;
    }
    readBackHingeBodies();
    readBackMultibodies();
}

std::vector<btTypedConstraint*> Scene::Impl::constraintOrder() const {
    std::vector<btTypedConstraint*> order;
    for (const auto& handle : hingeJointHandles_)
        if (handle->constraint) order.push_back(handle->constraint.get());
    for (const MultibodyPart& part : multibodyParts_)
        if (part.joint && part.joint->constraint) order.push_back(part.joint->constraint.get());
    for (const MultibodyLink& link : links_)
        if (link.link) order.push_back(link.link.get());
    return order;
}

void Scene::Impl::orderConstraints() {
    // Bullet solves the constraints in the order of the world's list: every
    // step it is emptied (from the front, each removal then finds its
    // constraint at once) and filled again in the fixed order.
    btDiscreteDynamicsWorld& world = *bullet_.world;
    while (world.getNumConstraints() > 0) world.removeConstraint(world.getConstraint(0));
    for (btTypedConstraint* constraint : constraintOrder()) world.addConstraint(constraint);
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
