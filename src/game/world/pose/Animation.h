#pragma once

// Player animation state the world holds besides the pose itself: the
// inverse-kinematics report of the last pose (the body's wetness, which the
// water part keeps, is included for the pose code that reads it).

#include "game/anim/HairSim.h"
#include "game/world/water/Wetness.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

namespace qz::game {

/// What the last pose's inverse kinematics did (the self-test's "ik" probes).
struct IkReport {
    bool feet = false;                       ///< the ground under the player was found
    bool hands = false;                      ///< the hang hand step ran
    bool look = false;                       ///< the look step ran
    std::array<bool, 2> footPlanted{};       ///< per foot (0 left, 1 right)
    std::array<glm::vec3, 2> footGround{};   ///< world ground point under each planted foot
    std::array<float, 2> footError{};        ///< height of the foot above its goal after the step, units
    float pelvis = 0.0f;                     ///< how far the pelvis was lowered, units
    std::array<float, 2> handBefore{};       ///< hand to ledge point before the step, units
    std::array<float, 2> handError{};        ///< the same after the step
    float lookYaw = 0.0f;                    ///< radians, the clamped look offsets
    float lookPitch = 0.0f;
    float secondArm = 0.0f;                  ///< radians, the off-arm turn
};

} // namespace qz::game
