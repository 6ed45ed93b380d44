#pragma once

#include "physics/engine/BodyId.h"
#include "physics/engine/Shape.h"

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>

#include <cstdint>
#include <memory>
#include <vector>

class btCompoundShape;
class btRigidBody;

namespace qz::physics {

enum class MotionType : uint8_t { Static, Kinematic, Dynamic };
/// LinearCast: continuous collision detection for fast bodies.
enum class MotionQuality : uint8_t { Discrete, LinearCast };
/// Calculate: mass and inertia from the shape at kShapeDensity;
/// CalculateInertia: the given mass, the shape's inertia scaled to it;
/// Provided: the given mass and inertia.
enum class MassMode : uint8_t { Calculate, CalculateInertia, Provided };

/// Everything a body is created from. Lengths in metres; the position and
/// rotation place the shape's frame (the body frame); the inertia is about
/// the centre of mass in the body frame. Defaults are the scene's defaults.
struct BodySettings {
    ShapeRef shape;
    btVector3 position{0, 0, 0};
    btQuaternion rotation = btQuaternion::getIdentity();
    btVector3 linearVelocity{0, 0, 0};
    btVector3 angularVelocity{0, 0, 0};
    uint64_t userData = 0;
    uint8_t layer = 0;
    MotionType motion = MotionType::Dynamic;
    bool translationOnly = false; ///< rotation locked
    MotionQuality quality = MotionQuality::Discrete;
    bool allowSleeping = true;
    float friction = 0.2f;
    /// m: the lever of the torque against rolling, per unit of contact force
    float rollingFriction = 0.0f;
    float restitution = 0.0f;
    float linearDamping = 0.05f;  ///< 1/s: v *= max(0, 1 - c dt) each step
    float angularDamping = 0.05f; ///< 1/s
    float maxLinearVelocity = 500.0f;     ///< m/s
    float maxAngularVelocity = 47.12389f; ///< rad/s (15 pi)
    float gravityFactor = 1.0f;
    MassMode massMode = MassMode::Calculate;
    float mass = 0.0f;                                  ///< kg, CalculateInertia and Provided
    btMatrix3x3 inertia = btMatrix3x3::getIdentity();   ///< kg·m², Provided
};

/// One live body of the scene.
///
/// Bullet keeps a body at its centre of mass with its axes along the
/// principal axes of inertia; `principal` is that frame in the body frame,
/// and the Bullet shape is the body's shape seen from it. Every read and
/// write of the body's pose goes through the body frame.
struct Body {
    BodyId id;
    ShapeRef shape;
    std::unique_ptr<btCompoundShape> frameShape; ///< the shape from the principal frame, when that is not the body frame
    std::unique_ptr<btRigidBody> rigid;
    btTransform principal = btTransform::getIdentity();
    MotionType motion = MotionType::Dynamic;
    MotionQuality quality = MotionQuality::Discrete;
    uint8_t layer = 0;
    bool allowSleeping = true;
    bool translationOnly = false;
    float invMass = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float maxLinearVelocity = 0.0f;
    float maxAngularVelocity = 0.0f;
    float gravityFactor = 1.0f;
    uint64_t userData = 0;
    std::vector<BodyId> ignored; ///< bodies this one never collides with

    Body();
    ~Body();
};

} // namespace qz::physics
