#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::physics {

/// A hinge-driven body as the step last read it back. Game units.
struct HingeBodyState {
    float invMass = 0.0f;                       ///< 1/mass; 0 for a massless part
    glm::mat3 invInertia{0.0f};                 ///< inverse model inertia; zero when massless
    glm::vec3 centreOfMass{0.0f};               ///< model space
    glm::vec3 position{0.0f};                   ///< world position of the centre of mass
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; ///< world rotation of the model
    glm::vec3 linearVelocity{0.0f};             ///< game units per second
    glm::vec3 angularVelocity{0.0f};            ///< radians per second
};

/// A hinge between the world and a hinge-driven body. The objects code
/// writes the limits and the motor; the step turns them into the joint's
/// limits and motor before every update.
struct HingeJointDesc {
    int32_t part = 0;                ///< index of the body in the hinge body list
    glm::vec3 localPivot{0.0f};      ///< model space
    glm::vec3 localAxis{0.0f};       ///< model space, normalised
    glm::vec3 worldPivot{0.0f};      ///< game units
    glm::vec3 worldAxis{0.0f};
    float limitMin = 0.0f;           ///< radians
    float limitMax = 1.4162635f;     ///< radians
    float motorTarget = 0.0f;        ///< joint value the motor drives to, radians
    bool motorEnabled = false;
    float motorMaxSpeed = 1.0f;      ///< radians per second
    float motorMaxTorque = 0.0f;     ///< the motor runs only above 0
};

/// The model-to-world matrix of a hinge-driven body: translation by its
/// position, its rotation, then translation by minus its centre of mass.
glm::mat4 partMatrix(const HingeBodyState& body);

} // namespace qz::physics
