#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>

namespace qz::physics {

struct ObjectPhysics;

/// What the objects code wants of a joint-driven body ("f") this step: the
/// body translates only, along three world axes, held by limits and moved
/// by velocity motors. Owned by the objects code and kept in place until
/// the step has read it back; the step writes the position and velocity
/// back and resets the steering fields.
struct DrivenBodyTarget {
    glm::vec3 position{0.0f};  ///< written back: from the rest position, game units
    glm::vec3 velocity{0.0f};  ///< written back: game units per 1/30 s
    float mass = 0.0f;         ///< kg; 0 or less: the model's mass
    const ObjectPhysics* model = nullptr; ///< may be null
    glm::mat4 transform{1.0f}; ///< model to world at rest, game units
    std::array<float, 3> limitA{};  ///< per axis two limit values, game units; the smaller is the lower
    std::array<float, 3> limitB{};
    std::array<bool, 3> hasLimit{};
    std::array<float, 3> speed{};    ///< per axis motor speed, game units per 1/30 s
    std::array<float, 3> maxForce{}; ///< game force units; 0 or less: unlimited
    std::array<bool, 3> motorOn{};
    float friction = 0.0f;          ///< of the axes not released, game force units; 0 or less: none
    glm::vec2 steerVelocity{0.0f};  ///< wanted horizontal velocity, game units per 1/30 s
    float steerExtra = 0.0f;        ///< cleared by the read-back
    float maxSteer = 0.0f;          ///< largest velocity change per step times the mass; 0 or less: no limit
    bool steering = false;          ///< steer even with a zero steerVelocity
    float steerGain = 1.0f;         ///< share of the velocity error corrected per step
};

} // namespace qz::physics
