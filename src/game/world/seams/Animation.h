#pragma once

// Player animation state the world holds for the pose code: the hair
// simulation, body wetness and the pose blending cache. Their steps are the
// player animation code's.

#include "game/world/seams/SeamCall.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qz::game {

/// The player's hair simulation; constructed empty.
struct HairSim {};

/// Pose blending state of posePlayer; constructed empty.
struct PoseCache {};

/// Wetness of the player's body: seven regions, spread along the bones.
struct Wetness {
    static constexpr int kRegions = 7;
    std::array<float, kRegions> regions{}; ///< 0..1 each; a wetting event sets all to 1
    std::vector<float> bones;              ///< per-bone values
    uint8_t wetBits = 0;                   ///< in-water bit per region (127: all)

    /// Regions rise by `frames` while in water, else dry slowly, then spread
    /// along the bones (the animation code's; the tick passes dt x 30).
    SeamCall<void(float frames)> update;
};

} // namespace qz::game
