#include "physics/engine/DynamicsWorld.h"

#include "physics/Layers.h"
#include "physics/Units.h"
#include "physics/engine/Body.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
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

/// The continuous collision sweep of a body: the first thing it would run
/// into over its motion, skipping itself, what it may not collide with,
/// what it already touches (the solver has those) and what it moves away
/// from.
class ContinuousSweep : public btCollisionWorld::ClosestConvexResultCallback {
public:
    ContinuousSweep(const btCollisionObject& me, const btVector3& from, const btVector3& to, btOverlappingPairCache& pairs,
                    float allowedPenetration)
        : ClosestConvexResultCallback(from, to), me_(me), pairs_(pairs), allowedPenetration_(allowedPenetration) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (other == &me_ || !ClosestConvexResultCallback::needsCollision(proxy) || !me_.checkCollideWith(other)) return false;
        if (const btBroadphasePair* pair = pairs_.findPair(const_cast<btBroadphaseProxy*>(me_.getBroadphaseHandle()), proxy);
            pair && pair->m_algorithm) {
            btManifoldArray manifolds;
            pair->m_algorithm->getAllContactManifolds(manifolds);
            for (int m = 0; m < manifolds.size(); ++m)
                if (manifolds[m]->getNumContacts() > 0) return false;
        }
        return true;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& hit, bool normalInWorld) override {
        if (hit.m_hitCollisionObject == &me_ || !hit.m_hitCollisionObject->hasContactResponse()) return 1.0f;
        const btVector3 normal =
            normalInWorld ? hit.m_hitNormalLocal : hit.m_hitCollisionObject->getWorldTransform().getBasis() * hit.m_hitNormalLocal;
        if (normal.dot(m_convexToWorld - m_convexFromWorld) >= -allowedPenetration_) return 1.0f;
        return ClosestConvexResultCallback::addSingleResult(hit, normalInWorld);
    }

private:
    const btCollisionObject& me_;
    btOverlappingPairCache& pairs_;
    float allowedPenetration_;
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

void DynamicsWorld::integrateTransforms(btScalar dt) {
    if (hooks_) hooks_->afterSolve(dt);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& rigid = *m_nonStaticRigidBodies[i];
        if (const Body* body = bodyOf(&rigid); body && rigid.isActive() && !rigid.isStaticOrKinematicObject())
            clampVelocities(rigid, *body);
    }
    // Bullet sweeps only convex shapes; a body of several parts (a moved or
    // compound shape) gets the same sweep of its sphere here: its motion
    // this step stops where the sphere would first strike.
    struct Stopped {
        btRigidBody* rigid;
        btVector3 linear, angular;
    };
    std::vector<Stopped> stopped;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& rigid = *m_nonStaticRigidBodies[i];
        if (rigid.isStaticOrKinematicObject() || !rigid.isActive() || rigid.getCollisionShape()->isConvex()) continue;
        const float fraction = sweptFraction(rigid, dt);
        if (fraction >= 1.0f) continue;
        stopped.push_back({&rigid, rigid.getLinearVelocity(), rigid.getAngularVelocity()});
        rigid.setLinearVelocity(rigid.getLinearVelocity() * fraction);
        rigid.setAngularVelocity(rigid.getAngularVelocity() * fraction);
    }
    btDiscreteDynamicsWorld::integrateTransforms(dt);
    for (const Stopped& s : stopped) {
        s.rigid->setLinearVelocity(s.linear);
        s.rigid->setAngularVelocity(s.angular);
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

float DynamicsWorld::sweptFraction(btRigidBody& rigid, float dt) {
    const float threshold = rigid.getCcdSquareMotionThreshold();
    if (!getDispatchInfo().m_useContinuous || !(threshold > 0.0f) || !rigid.getBroadphaseHandle()) return 1.0f;
    btTransform predicted;
    rigid.predictIntegratedTransform(dt, predicted);
    const btVector3 from = rigid.getWorldTransform().getOrigin();
    if (!((predicted.getOrigin() - from).length2() > threshold)) return 1.0f;
    ContinuousSweep sweep(rigid, from, predicted.getOrigin(), *getBroadphase()->getOverlappingPairCache(),
                          getDispatchInfo().m_allowedCcdPenetration);
    sweep.m_collisionFilterGroup = rigid.getBroadphaseHandle()->m_collisionFilterGroup;
    sweep.m_collisionFilterMask = rigid.getBroadphaseHandle()->m_collisionFilterMask;
    btSphereShape sphere(rigid.getCcdSweptSphereRadius());
    predicted.setBasis(rigid.getWorldTransform().getBasis());
    convexSweepTest(&sphere, rigid.getWorldTransform(), predicted, sweep);
    return sweep.hasHit() ? std::clamp(sweep.m_closestHitFraction, 0.0f, 1.0f) : 1.0f;
}

BulletParts::BulletParts() {
    installGlobalHooks();
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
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
