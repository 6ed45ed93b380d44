#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>

namespace qz::physics {

struct ObjectPhysics;

/// What the objects code wants of a joint-driven body ("f") this step: the
/// body translates only, along three world axes, held by limits and moved
/// by velocity motors. The objects code keeps it as the state of an engaged
/// three-axis uber joint (its UberJoint3State) and leaves it in place until
/// the step has read it back; the step writes the offset and velocity back
/// and resets the steering fields.
struct DrivenBodyTarget {
    glm::vec3 offset{0.0f};    ///< written back: displacement from the placement, game units
    glm::vec3 velocity{0.0f};  ///< written back: game units per 1/30 s
    float mass = 0.0f;         ///< kg; 0 or less: the model's mass
    const ObjectPhysics* model = nullptr; ///< may be null
    glm::mat4 placement{1.0f}; ///< model to world at rest, game units
    glm::vec3 lower{0.0f};     ///< per axis the two limit values, game units; the smaller is the lower
    glm::vec3 upper{0.0f};
    std::array<bool, 3> limited{};  ///< per axis: the limits apply
    glm::vec3 motorSpeed{0.0f};     ///< per axis motor speed, game units per 1/30 s
    glm::vec3 motorForce{0.0f};     ///< game force units; 0 or less: unlimited
    std::array<bool, 3> motorOn{};
    float extra = 0.0f;             ///< friction of the axes not released, game force units; 0 or less: none
    glm::vec2 steerVelocity{0.0f};  ///< wanted horizontal velocity, game units per 1/30 s
    float steerExtra = 0.0f;        ///< wanted vertical velocity of a push; cleared by the read-back
    float maxSteer = 0.0f;          ///< largest velocity change per step times the mass; 0 or less: no limit
    bool steering = false;          ///< steer even with a zero steerVelocity
    float steerGain = 1.0f;         ///< share of the velocity error corrected per step
};

} // namespace qz::physics
