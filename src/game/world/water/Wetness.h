#pragma once

// The body's wetness: seven regions wetted in water and drying out of it,
// and the bones drying along their chains one after another. The water part
// keeps it; the pose and the drawn player read it.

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

} // namespace qz::game
