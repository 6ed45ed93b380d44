#pragma once

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <memory>
#include <vector>

class btBroadphaseInterface;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btSequentialImpulseConstraintSolver;

namespace qz::physics {

/// What the scene does inside one Bullet step.
class StepHooks {
public:
    virtual ~StepHooks() = default;
    /// After forces, gravity and damping changed the velocities, before
    /// collision detection and the solver.
    virtual void beforeSolve(float dt) = 0;
    /// After the solver, before the positions are integrated.
    virtual void afterSolve(float dt) = 0;
};

/// Bullet's discrete world with the scene's own laws of motion:
/// - forces (gravity included) become velocity before the solver, then
///   damping v·max(0, 1 − c·dt) and the body's velocity caps apply (Bullet's
///   own damping is 0 on every body);
/// - the caps apply again to the solved velocities;
/// - kinematic bodies move by the velocities the scene gave them (Bullet
///   would derive velocities from motion states instead);
/// - a dynamic body with continuous collision detection whose shape is not
///   convex (a compound, as every object model is) casts its convex parts
///   along its motion and stops where the first meets what it collides
///   with: Bullet's own sweep skips every shape that is not convex, so such
///   bodies fell through thin floors.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void setHooks(StepHooks* hooks) { hooks_ = hooks; }
    /// Actions (vehicles) run in each update before the solver, not after
    /// it as Bullet's own: in the order they were added.
    void addAction(btActionInterface* action) override;
    void removeAction(btActionInterface* action) override;
    int numActions() const { return int(actions_.size()); }

protected:
    /// The actions (vehicles), then forces, damping and velocity caps, then
    /// the hooks.
    void predictUnconstraintMotion(btScalar timeStep) override;

    void integrateTransforms(btScalar timeStep) override;
    void saveKinematicState(btScalar) override {}

private:
    /// Moves a dynamic body that is not convex by its velocities for
    /// `timeStep`, stopped where one of its convex parts first meets a body
    /// it collides with; false when the body has no sweep or moves less
    /// than its threshold (Bullet's own integration then moves it).
    bool sweepNonConvex(btRigidBody& rigid, btScalar timeStep);
    /// The first hit of `shape`'s convex parts (placed at `local` in the
    /// body) moved from `from` to `to`: a fraction of the motion, 1 none.
    btScalar firstHit(const btRigidBody& rigid, const btCollisionShape& shape, const btTransform& local,
                      const btTransform& from, const btTransform& to);

    StepHooks* hooks_ = nullptr;
    std::vector<btActionInterface*> actions_;
};

/// The Bullet objects of one scene, built with the scene's settings: a
/// dynamic-tree broad phase, the sequential-impulse solver (10 iterations,
/// erp 0.2 for joints and contacts, split impulse, a linear slop of 1/280 m,
/// warm starting, no random order), the contact rule of kicked pieces, and
/// gravity (0, 0, kGravityZ).
///
/// `fixed` is the static body constraints hold to the world with; it is not
/// in the world.
struct BulletParts {
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<DynamicsWorld> world;
    std::unique_ptr<btRigidBody> fixed;

    BulletParts();
    ~BulletParts();
};

/// The contact rule, run for every colliding pair after Bullet's own
/// narrow phase: a body marked kUserDataKicked against a layer-1 body keeps
/// only contact points whose normal has |z| ≥ 0.9 (a zero normal counts as
/// (0, 0, 1), NaN is dropped).
void contactRule(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

/// True when a contact normal passes the kicked-piece rule.
bool keepsKickedContact(const btVector3& normal);

} // namespace qz::physics
