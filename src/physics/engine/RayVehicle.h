#pragma once

#include <BulletDynamics/Dynamics/btActionInterface.h>
#include <LinearMath/btTransform.h>

#include <array>
#include <cstdint>
#include <vector>

class btCollisionObject;
class btRigidBody;

namespace qz::physics {

struct Body;

/// A friction curve: friction over slip, straight between its points and
/// flat past the last.
struct FrictionCurve {
    std::vector<std::array<float, 2>> points; ///< (slip, friction), slip ascending

    float at(float slip) const;
};

/// One wheel of a ray vehicle. Lengths in metres, in the body frame (the
/// vehicle body's frame, origin at its centre of mass).
struct RayWheelSettings {
    btVector3 position{0, 0, 0};        ///< attachment point
    float maxLength = 0.5f;             ///< suspension from 0 to this
    float radius = 0.3f;
    float width = 0.1f;
    float inertia = 0.9f;               ///< kg·m² about the axle
    float springFrequency = 1.5f;       ///< Hz
    float springDamping = 0.5f;         ///< damping ratio
    float maxSteerAngle = 0.0f;         ///< radians
    float maxBrakeTorque = 1500.0f;     ///< N·m
    float maxHandBrakeTorque = 4000.0f; ///< N·m
    bool forcePoint = false;            ///< the suspension pushes at forcePointPosition, not at the contact
    btVector3 forcePointPosition{0, 0, 0};
    FrictionCurve longitudinal;         ///< over the slip ratio
    FrictionCurve lateral;              ///< over the slip angle, degrees
};

/// What a wheel was doing after the last update.
struct RayWheelState {
    float angle = 0.0f;            ///< rotation about the axle, [0, 2π)
    float angularVelocity = 0.0f;  ///< rad/s, positive rolling forward
    float suspensionLength = 0.0f; ///< m; the maximum without contact
    float steerAngle = 0.0f;       ///< radians
    bool contact = false;
    btVector3 contactPoint{0, 0, 0};  ///< world, m
    btVector3 contactNormal{0, 0, 1};
    const btCollisionObject* ground = nullptr;
};

/// A wheeled vehicle whose wheels are suspension rays, an action that the
/// scene's world runs at the start of each update, before gravity and the
/// forces enter the velocities and the constraints and contacts are solved:
/// - each wheel casts a ray from its attachment point down the body's -Z
///   for the suspension length plus its radius, against the layers the
///   vehicle layer meets, steeper than 80° from the body's up not counting;
/// - the suspension is a spring k = m (2πf)² with damping 2ζ m 2πf, m the
///   body's mass per wheel, pushing only, along the ground's normal, with a
///   hard stop at length 0; in one step its damping at most stops the
///   point it pushes at;
/// - the tyre's friction is the curve's value at the wheel's slip, combined
///   with the ground's friction as √(curve · ground), times the suspension
///   impulse: the longitudinal impulse matches the wheel's surface speed
///   to the ground (the wheel spins up or down by its inertia), the lateral
///   one takes the sideways velocity away;
/// - brakes and hand brake that can hold a wheel still against the tyre
///   lock it (the tyre then stops the contact point); weaker ones slow the
///   wheel by their torque;
/// - the body's tilt from world up is held below the pitch and roll limit.
/// The engine is not driven: it idles at 1000 rpm.
class RayVehicle : public btActionInterface {
public:
    RayVehicle(Body& body, std::vector<RayWheelSettings> wheels, float maxPitchRoll);

    /// Steering right positive (-1 to 1), brake and hand brake 0 to 1.
    void setInput(float right, float brake, float handBrake);

    void updateAction(btCollisionWorld* world, btScalar dt) override;
    void debugDraw(btIDebugDraw*) override {}

    const Body& body() const { return body_; }
    const std::vector<RayWheelSettings>& wheelSettings() const { return settings_; }
    std::vector<RayWheelState>& wheels() { return wheels_; }
    const std::vector<RayWheelState>& wheels() const { return wheels_; }
    float engineRpm() const { return engineRpm_; }
    void setEngineRpm(float rpm) { engineRpm_ = rpm; }
    /// The world point where the suspension of wheel i pushes, and its
    /// attachment point in the world.
    btVector3 forcePoint(size_t i) const;
    btVector3 wheelPosition(size_t i) const;

    static constexpr float kIdleRpm = 1000.0f;

private:
    btTransform frame() const;
    void castWheel(btCollisionWorld& world, size_t i, const btTransform& frame);

    Body& body_;
    std::vector<RayWheelSettings> settings_;
    std::vector<RayWheelState> wheels_;
    float maxPitchRoll_;
    float right_ = 0.0f, brake_ = 0.0f, handBrake_ = 0.0f;
    float engineRpm_ = kIdleRpm;
};

} // namespace qz::physics
