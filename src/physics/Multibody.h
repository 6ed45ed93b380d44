#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::physics {

/// One part of a jointed object: a body turning about (hinge) or sliding
/// along (slider) a world axis. Owned by the objects code, which keeps it
/// in place until the next synchronisation; the step writes the simulated
/// value and speed back into it and clears the drive.
struct MultibodyPartRequest {
    bool isHinge = true;
    float value = 0.0f;          ///< radians, or game units along the axis
    float speed = 0.0f;          ///< per 1/30 s
    float mass = 0.0f;           ///< kg; 0 or less: massless
    float axisInertia = 0.0f;    ///< about the joint axis through the pivot, kg·(game units)²
    glm::vec3 axis{0.0f, 0.0f, 1.0f};  ///< world joint axis
    glm::vec3 centreOffset{0.0f};      ///< centre of mass relative to the pivot at value 0
    glm::vec3 pivot{0.0f};             ///< world, game units
    float limitMin = 0.0f;
    float limitMax = 0.0f;
    bool hasLimits = false;
    float motorSpeed = 0.0f;     ///< per 1/30 s
    float motorMaxForce = 0.0f;  ///< game force or torque units
    bool motorOn = false;
    float driveSpeed = 0.0f;     ///< overrides the motor when not 0; lasts one step
    float driveMaxForce = 0.0f;
    bool driveOn = false;        ///< the drive applies even at speed 0
};

/// value(key2) = value(key1) × ratio, in request units.
struct MultibodyLinkRequest {
    uint64_t key1 = 0;
    uint64_t key2 = 0;
    float ratio = 0.0f;
};

} // namespace qz::physics
