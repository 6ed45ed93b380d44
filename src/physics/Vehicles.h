#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qz::physics {

struct ObjectPhysics;

/// One wheel of a motorcycle's physics description. Model space (Z up, -Y
/// forward), game units.
struct VehicleWheelDesc {
    glm::vec3 position{0.0f};      ///< attachment point
    float suspensionLength = 0.0f; ///< maximum
    float radius = 0.0f;
    float width = 0.0f;
    float mass = 0.0f;             ///< 0 or less: the default wheel inertia
    float springFrequency = 0.0f;  ///< Hz
    float springDamping = 0.0f;    ///< damping ratio
    float driveShare = 0.0f;       ///< share of the engine force
    float maxBrakeTorque = 0.0f;
    float maxHandBrakeTorque = 0.0f;
    float maxSteerAngle = 0.0f;    ///< radians
    float forcePointFraction = 0.0f; ///< above 0: the suspension pushes at a point of its own
    float friction = 0.0f;         ///< above 0: scales the tyre curves; else the default curves
};

/// A motorcycle's physics description, made and owned by the motorcycle code.
struct VehicleDesc {
    const ObjectPhysics* physics = nullptr; ///< shape and mass of the frame; null: no vehicle
    std::vector<VehicleWheelDesc> wheels;   ///< the driven wheel last
    float maxPitchRollAngle = 0.0f;         ///< radians; 0 or less: no limit
    float maxTorque = 0.0f;                 ///< engine torque at the curve's 1
    float minRpm = 0.0f;
    float maxRpm = 0.0f;
    std::vector<float> torqueCurve;         ///< relative torque over 0 to maxRpm
    float gearRatio = 0.0f;
    float reverseGearRatio = 0.0f;
    float reverseTorque = 0.0f;
    float leanGain = 0.0f;
};

/// The drive inputs of one step, sixteen 32-bit fields.
struct VehicleDrive {
    float throttle = 0.0f;     ///< 0 or less: no engine force
    float steer = 0.0f;        ///< right positive
    float brake = 0.0f;
    float handBrake = 0.0f;
    bool reverse = false;      ///< reverse gear
    float leanTarget = 0.0f;   ///< radians; the roll is driven to minus this
    float yawTorque = 0.0f;    ///< N·m about the bike's up axis
    float sideForce = 0.0f;    ///< N along the bike's local X
    float maxYawRate = 0.0f;   ///< rad/s; above 0 limits the yaw rate
    int32_t forceWheel = -1;   ///< where wheelForce acts; negative: nowhere
    int32_t pinWheel = -1;     ///< the wheel whose contact must not slide; negative: none
    glm::vec3 wheelForce{0.0f}; ///< N, the bike's local frame
    float rpmOverride = 0.0f;  ///< above 0: the engine speed for the torque curve
    float torqueScale = 0.0f;  ///< factor on the engine torque
};

/// One wanted motorcycle.
struct VehicleRequest {
    int32_t key = 0;                 ///< the object's uid; the smallest int32 is reserved
    const VehicleDesc* desc = nullptr; ///< null: no vehicle
    glm::mat4 transform{1.0f};       ///< model to world, game units; used when it is built
    VehicleDrive drive;
    glm::vec3 moveBy{0.0f};          ///< game units, at the next step
    glm::vec3 addVelocity{0.0f};     ///< game units per second, at the next step
};

/// A motorcycle as the last step left it.
struct VehicleState {
    glm::mat4 transform{1.0f};  ///< model to world, game units
    glm::vec3 velocity{0.0f};   ///< game units per second
    uint32_t wheelContacts = 0; ///< bit i: wheel i touches the ground
    float wheelAngle = 0.0f;    ///< rotation of the last wheel, radians
    float engineRpm = 0.0f;
};

} // namespace qz::physics
