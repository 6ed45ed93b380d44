#pragma once

#include "physics/engine/Body.h"

#include <array>
#include <functional>
#include <memory>

class btDiscreteDynamicsWorld;

namespace qz::physics {

/// A body's pose: the body frame's origin and rotation, metres.
struct BodyPose {
    btVector3 position{0, 0, 0};
    btQuaternion rotation = btQuaternion::getIdentity();
};

/// The scene's bodies by identifier, and every operation on them. An
/// operation on an identifier without a live body (stale or invalid) does
/// nothing and reads zero.
///
/// Velocities set or added are clamped to the body's maximum velocities;
/// setting or adding a velocity that is not near zero, an impulse or a force
/// wakes the body.
class Bodies {
public:
    explicit Bodies(btDiscreteDynamicsWorld& world);
    ~Bodies();
    Bodies(const Bodies&) = delete;
    Bodies& operator=(const Bodies&) = delete;

    /// Creates the body under `id` and adds it to the world, awake when
    /// `activate` (static bodies never are). False, creating nothing, when
    /// the index is kMaxBodies or more, its slot is taken or the settings
    /// have no shape.
    bool create(const BodySettings& settings, BodyId id, bool activate);
    /// Removes the body from the world and destroys it.
    void destroy(BodyId id);

    Body* find(BodyId id);
    const Body* find(BodyId id) const;
    /// Every live body in ascending index order.
    void forEach(const std::function<void(Body&)>& visit);
    /// Number of live bodies on the layer.
    unsigned countOnLayer(uint8_t layer) const { return layerCounts_[layer]; }

    BodyPose pose(BodyId id) const;
    btVector3 centreOfMass(BodyId id) const;
    btVector3 linearVelocity(BodyId id) const;
    btVector3 angularVelocity(BodyId id) const;
    bool isActive(BodyId id) const;
    bool isDynamic(BodyId id) const;

    void setPose(BodyId id, const BodyPose& pose, bool activate);
    /// Moves the centre of mass there; the rotation stays to the bit.
    void setCentreOfMassPosition(BodyId id, const btVector3& position, bool activate);
    void setPoseAndVelocity(BodyId id, const BodyPose& pose, const btVector3& linear, const btVector3& angular);
    void setLinearVelocity(BodyId id, const btVector3& v);
    void setVelocities(BodyId id, const btVector3& linear, const btVector3& angular);
    void setAngularVelocity(BodyId id, const btVector3& w);
    void addLinearVelocity(BodyId id, const btVector3& dv);
    /// An impulse at a world point (at the centre of mass without one).
    void addImpulse(BodyId id, const btVector3& impulse);
    void addImpulse(BodyId id, const btVector3& impulse, const btVector3& point);
    /// A force for the next step, at a world point.
    void addForce(BodyId id, const btVector3& force, const btVector3& point);
    void addTorque(BodyId id, const btVector3& torque);
    /// Velocities that bring a kinematic body to the pose in `dt`.
    void moveKinematic(BodyId id, const BodyPose& target, float dt);
    void activate(BodyId id);

    /// Makes a body static at once: asleep, velocities and forces cleared.
    void makeStatic(BodyId id);
    /// Replaces the shape, keeping the body frame, mass and inertia.
    void setShape(BodyId id, ShapeRef shape, bool activate);
    void setLayer(BodyId id, uint8_t layer);
    void setQuality(BodyId id, MotionQuality quality);
    /// Sets the friction; the body's current contact points take it too.
    void setFriction(BodyId id, float friction);
    void setGravityFactor(BodyId id, float factor);
    void setUserData(BodyId id, uint64_t data);
    /// The two bodies never collide with each other.
    void ignorePair(BodyId a, BodyId b);

    /// Every body out of the world, and back in by ascending index (a
    /// restored state's canonical world).
    void removeAllFromWorld();
    void addAllToWorld();

private:
    void addToWorld(Body& body);
    void removeFromWorld(Body& body);
    void applyQuality(Body& body);

    btDiscreteDynamicsWorld& world_;
    std::array<std::unique_ptr<Body>, kMaxBodies> slots_;
    std::array<unsigned, 8> layerCounts_{};
};

/// |v|² ≤ 1e-12: the velocity counts as zero when deciding on waking.
bool nearZero(const btVector3& v);

} // namespace qz::physics
