#pragma once

#include "physics/engine/BodyId.h"

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>
#include <glm/vec3.hpp>

#include <memory>

class btDiscreteDynamicsWorld;
class btRigidBody;
class btTypedConstraint;

namespace qz::physics {

class Bodies;

/// One hinge or slider joint between the world and one body.
///
/// The joint value is the constraint's own measure (hinge angle in radians,
/// or slider position in metres along the axis) plus `offset`. The
/// constraint is built with its zero where the joint value equals `offset`,
/// so the value stays continuous over more than a turn while the measure
/// stays within one.
struct JointHandle {
    bool isHinge = true;
    glm::vec3 pivot{0.0f};             ///< world, game units
    glm::vec3 axis{0.0f, 0.0f, 1.0f};  ///< world, unit length
    BodyId body;                       ///< the body the joint moves
    std::unique_ptr<btTypedConstraint> constraint; ///< hinge or slider, world to body
    float offset = 0.0f;
    btVector3 restPosition{0, 0, 0};   ///< body position at joint value 0, metres
    btQuaternion restRotation = btQuaternion::getIdentity();

    /// The limits and motor last given to the constraint, in the joint's
    /// own measure (radians or metres; relative to the offset).
    float limitLow = 0.0f;
    float limitHigh = 0.0f;
    bool limitsOn = false;
    bool motorOn = false;
    float motorTarget = 0.0f; ///< target velocity, rad/s or m/s; one not finite holds the joint
    float motorLimit = 0.0f;  ///< torque (N·m) or force (N); FLT_MAX unlimited

    JointHandle();
    ~JointHandle();

    /// The constraint's measure: hinge angle or slider position.
    float measure() const;
    float value() const { return measure() + offset; }

    /// Gives the Bullet constraint the limits and motor above, the motor's
    /// limit as an impulse over `dt` for a hinge.
    void applyLimitsAndMotor(float dt);
};

/// Builds the joint's constraint between `fixed` (the world) and the joint's
/// body with its zero at value `offset`, replacing the one the handle held
/// (the caller removed that from the world), and adds it to the world.
void createJointConstraint(JointHandle& joint, Bodies& bodies, btDiscreteDynamicsWorld& world, btRigidBody& fixed);

/// The joint's frame in the world, metres: a hinge turns about its Z axis
/// with X as the angle's zero; a slider slides along its X axis.
btTransform jointFrame(const JointHandle& joint);

/// A unit axis normal to `axis`: axis × X, or axis × Y when the axis lies
/// within about 25 degrees of X.
btVector3 normalAxis(const btVector3& axis);

} // namespace qz::physics
