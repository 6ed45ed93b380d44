#pragma once

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace qz::physics {

/// Mass, centre of mass and inertia of an object's physics model, in the
/// model's space and game units.
///
/// A model without massive primitives has mass 0, centre (0, 0, 0) and the
/// identity inertia.
struct MassProperties {
    float mass = 0.0f;                ///< kg, the sum of the primitives' masses
    glm::vec3 centreOfMass{0.0f};     ///< model space, game units
    glm::mat3 inertia{1.0f};          ///< about centreOfMass, kg·(game units)², model space
};

} // namespace qz::physics
