#pragma once

// Player animation state the world holds besides the pose itself: the body
// wetness and the inverse-kinematics report of the last pose.

#include "game/anim/HairSim.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

namespace qz::game {

/// Wetness of the player's body: seven regions, and one value per bone that
/// dries bone by bone along fixed chains, so that the drying runs across
/// the body as a front. Zero with the World.
struct Wetness {
    static constexpr int kRegions = 7;
    static constexpr int kBones = 160;
    std::array<float, kRegions> regions{}; ///< 0..1 each; a wetting event sets all to 1
    std::array<float, kBones> bones{};     ///< 0..1, bones 0..159
    uint8_t inWater = 0;                   ///< bit i (0x01 .. 0x40): region i is in water this tick

    /// Advances by `frames` frames of 1/30 s (the tick passes dt x 30):
    /// regions in water rise by `frames`, the others dry by 0.0002 a
    /// frame; then every chained bone follows its region, drying only once
    /// the bone before it on its chain has dried below the chain's threshold.
    void update(float frames);
};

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
