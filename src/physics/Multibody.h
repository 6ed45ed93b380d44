#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::physics {

/// One part of a jointed object: a body turning about (hinge) or sliding
/// along (slider) a world axis. The objects code keeps it as the state of an
/// engaged uber joint (its UberJointState) and leaves it in place until the
/// next synchronisation; the step writes the simulated amount and velocity
/// back into it and clears the push.
struct MultibodyPartRequest {
    bool hinge = true;           ///< rotation about the axis; false: sliding along it
    float amount = 0.0f;         ///< radians, or game units along the axis
    float velocity = 0.0f;       ///< per 1/30 s
    float mass = 0.0f;           ///< kg; 0 or less: massless
    float inertia = 0.0f;        ///< about the joint axis through the pivot, kg·(game units)²
    glm::vec3 axis{0.0f, 0.0f, 1.0f}; ///< world joint axis, unit
    glm::vec3 lever{0.0f};            ///< centre of mass relative to the pivot at amount 0, world orientation
    glm::vec3 pivot{0.0f};            ///< world, game units
    float lower = 0.0f;          ///< lower limit, radians or game units
    float upper = 0.0f;          ///< upper limit
    bool limited = false;        ///< the limits apply
    float motorSpeed = 0.0f;     ///< per 1/30 s
    float motorForce = 0.0f;     ///< game force or torque units
    bool motorOn = false;
    float push = 0.0f;           ///< a drive speed (per 1/30 s) that overrides the motor when not 0; lasts one step
    float pushForce = 0.0f;      ///< the push's largest force or torque
    bool pushOn = false;         ///< the push applies even at speed 0
};

/// value(key2) = value(key1) × ratio, in request units.
struct MultibodyLinkRequest {
    uint64_t key1 = 0;
    uint64_t key2 = 0;
    float ratio = 0.0f;
};

} // namespace qz::physics
