#include "physics/engine/DynamicsWorld.h"

#include "physics/Layers.h"
#include "physics/Units.h"
#include "physics/engine/Body.h"
#include "physics/engine/MeshContacts.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btActionInterface.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace qz::physics {
namespace {

/// Friction of a contact: the geometric mean of the two bodies' friction.
btScalar combinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::sqrt(a->getFriction() * b->getFriction());
}

/// Rolling friction of a contact: the larger of the two bodies'.
btScalar combinedRollingFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRollingFriction(), b->getRollingFriction());
}

/// Smooths contacts on the shared edges of triangle meshes.
bool adjustMeshContact(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int,
                       const btCollisionObjectWrapper* second, int part, int index) {
    btAdjustInternalEdgeContacts(point, second, first, part, index);
    return true;
}

/// Bullet's global hooks take the scene's rules, once per process; every
/// scene uses the same functions.
void installGlobalHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        gCalculateCombinedFrictionCallback = combinedFriction;
        gCalculateCombinedRollingFrictionCallback = combinedRollingFriction;
        gContactAddedCallback = adjustMeshContact;
    });
}

btVector3 clamped(const btVector3& v, float limit) {
    const float length2 = v.length2();
    if (length2 > limit * limit) return v * (limit / std::sqrt(length2));
    return v;
}

void clampVelocities(btRigidBody& rigid, const Body& body) {
    rigid.setLinearVelocity(clamped(rigid.getLinearVelocity(), body.maxLinearVelocity));
    rigid.setAngularVelocity(clamped(rigid.getAngularVelocity(), body.maxAngularVelocity));
}

const Body* bodyOf(const btCollisionObject* object) {
    return static_cast<const Body*>(object->getUserPointer());
}

bool kickedAgainstWorld(const btCollisionObject* a, const btCollisionObject* b) {
    const Body* first = bodyOf(a);
    const Body* second = bodyOf(b);
    if (!first || !second) return false;
    return (first->userData == kUserDataKicked && second->layer == kLayerWorld) ||
           (second->userData == kUserDataKicked && first->layer == kLayerWorld);
}

/// The closest hit of one convex part of a moving body, swept along the
/// body's motion, on a body it collides with and that answers contacts,
/// met while moving towards it (Bullet's sweep of its own integration,
/// which it keeps to itself).
class NotMeSweep : public btCollisionWorld::ClosestConvexResultCallback {
public:
    NotMeSweep(const btCollisionObject& me, const btVector3& from, const btVector3& to, btDispatcher& dispatcher)
        : ClosestConvexResultCallback(from, to), me_(me), dispatcher_(dispatcher) {}

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        if (result.m_hitCollisionObject == &me_ || !result.m_hitCollisionObject->hasContactResponse()) return 1.0f;
        // Moving away from the contact (or into it by less than allowed) is no hit.
        if (result.m_hitNormalLocal.dot(m_convexToWorld - m_convexFromWorld) >= -m_allowedPenetration) return 1.0f;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == &me_ || !ClosestConvexResultCallback::needsCollision(proxy)) return false;
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return dispatcher_.needsCollision(&me_, other) && dispatcher_.needsResponse(&me_, other);
    }

    btScalar m_allowedPenetration = 0.0f;

private:
    const btCollisionObject& me_;
    btDispatcher& dispatcher_;
};

} // namespace

bool keepsKickedContact(const btVector3& normal) {
    btVector3 axis(0, 0, 1);
    const float length2 = normal.length2();
    if (!(length2 <= std::numeric_limits<float>::min())) axis = normal / std::sqrt(length2);
    return std::fabs(axis.z()) >= 0.9f;
}

void contactRule(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    if (!pair.m_algorithm) return;
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!kickedAgainstWorld(a, b)) return;
    btManifoldArray manifolds;
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m) {
        btPersistentManifold* manifold = manifolds[m];
        for (int k = manifold->getNumContacts() - 1; k >= 0; --k)
            if (!keepsKickedContact(manifold->getContactPoint(k).m_normalWorldOnB)) manifold->removeContactPoint(k);
    }
}

void DynamicsWorld::predictUnconstraintMotion(btScalar dt) {
    // The actions see the motion the last update left (a vehicle at rest
    // has no speed for its dampers), before this update's forces.
    for (btActionInterface* action : actions_) action->updateAction(this, dt);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& rigid = *m_nonStaticRigidBodies[i];
        const Body* body = bodyOf(&rigid);
        if (!body || rigid.isStaticOrKinematicObject() || !rigid.isActive()) continue;
        btVector3 v = rigid.getLinearVelocity() + rigid.getTotalForce() * rigid.getInvMass() * dt * rigid.getLinearFactor();
        btVector3 w = rigid.getAngularVelocity() +
                      rigid.getInvInertiaTensorWorld() * rigid.getTotalTorque() * dt * rigid.getAngularFactor();
        rigid.clearForces();
        v *= std::max(0.0f, 1.0f - body->linearDamping * dt);
        w *= std::max(0.0f, 1.0f - body->angularDamping * dt);
        rigid.setLinearVelocity(clamped(v, body->maxLinearVelocity));
        rigid.setAngularVelocity(clamped(w, body->maxAngularVelocity));
    }
    if (hooks_) hooks_->beforeSolve(dt);
    btDiscreteDynamicsWorld::predictUnconstraintMotion(dt);
}

void DynamicsWorld::addAction(btActionInterface* action) {
    actions_.push_back(action);
}

void DynamicsWorld::removeAction(btActionInterface* action) {
    actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
}

btScalar DynamicsWorld::firstHit(const btRigidBody& rigid, const btCollisionShape& shape, const btTransform& local,
                                 const btTransform& from, const btTransform& to) {
    btScalar first = 1.0f;
    if (shape.isCompound()) {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            first = std::min(first, firstHit(rigid, *compound.getChildShape(i), local * compound.getChildTransform(i),
                                             from, to));
        return first;
    }
    if (!shape.isConvex()) return first;
    const btTransform a = from * local, b = to * local;
    NotMeSweep sweep(rigid, a.getOrigin(), b.getOrigin(), *getDispatcher());
    sweep.m_allowedPenetration = getDispatchInfo().m_allowedCcdPenetration;
    sweep.m_collisionFilterGroup = rigid.getBroadphaseProxy()->m_collisionFilterGroup;
    sweep.m_collisionFilterMask = rigid.getBroadphaseProxy()->m_collisionFilterMask;
    convexSweepTest(static_cast<const btConvexShape*>(&shape), a, b, sweep);
    return sweep.hasHit() ? std::min(first, sweep.m_closestHitFraction) : first;
}

bool DynamicsWorld::sweepNonConvex(btRigidBody& rigid, btScalar dt) {
    if (!rigid.isActive() || rigid.isStaticOrKinematicObject() || rigid.getCollisionShape()->isConvex()) return false;
    if (!getDispatchInfo().m_useContinuous || rigid.getCcdSquareMotionThreshold() == 0.0f) return false;
    btTransform predicted;
    rigid.predictIntegratedTransform(dt, predicted);
    const btTransform& from = rigid.getWorldTransform();
    if (!(rigid.getCcdSquareMotionThreshold() < (predicted.getOrigin() - from.getOrigin()).length2())) return false;
    // The body's convex parts cast along the motion, turned as they stand.
    btTransform to = predicted;
    to.setBasis(from.getBasis());
    const btScalar hit = firstHit(rigid, *rigid.getCollisionShape(), btTransform::getIdentity(), from, to);
    if (hit < 1.0f) {
        rigid.setHitFraction(hit);
        rigid.predictIntegratedTransform(dt * hit, predicted);
        rigid.setHitFraction(0.0f);
    }
    rigid.proceedToTransform(predicted);
    return true;
}

void DynamicsWorld::integrateTransforms(btScalar dt) {
    if (hooks_) hooks_->afterSolve(dt);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& rigid = *m_nonStaticRigidBodies[i];
        if (const Body* body = bodyOf(&rigid); body && rigid.isActive() && !rigid.isStaticOrKinematicObject())
            clampVelocities(rigid, *body);
    }
    // Bullet's own pass, body by body in its order, but for the bodies that
    // are not convex and sweep: those move here.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* rigid = m_nonStaticRigidBodies[i];
        rigid->setHitFraction(1.0f);
        if (!sweepNonConvex(*rigid, dt)) integrateTransformsInternal(&rigid, 1, dt);
    }
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& rigid = *m_nonStaticRigidBodies[i];
        if (!rigid.isKinematicObject() || !rigid.isActive()) continue;
        btTransform next;
        btTransformUtil::integrateTransform(rigid.getCenterOfMassTransform(), rigid.getLinearVelocity(),
                                            rigid.getAngularVelocity(), dt, next);
        rigid.setWorldTransform(next);
        rigid.setInterpolationWorldTransform(next);
    }
}

BulletParts::BulletParts() {
    installGlobalHooks();
    configuration = std::make_unique<MeshContactsConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    dispatcher->setNearCallback(contactRule);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
    btContactSolverInfo& info = world->getSolverInfo();
    info.m_numIterations = 10;
    info.m_erp = 0.2f;
    info.m_erp2 = 0.2f;
    info.m_splitImpulse = 1;
    info.m_linearSlop = kMetresPerUnit;
    info.m_solverMode = (info.m_solverMode | SOLVER_USE_WARMSTARTING) & ~SOLVER_RANDMIZE_ORDER;
    world->setGravity(btVector3(0, 0, kGravityZ));
    fixed = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, nullptr));
}

BulletParts::~BulletParts() = default;

} // namespace qz::physics
