#pragma once

// Player animation state the world holds for the pose code: the hair
// simulation, body wetness and the pose blending cache. Their steps are the
// player animation code's (seams/AnimationSeams.h until it is built).

#include "game/world/seams/AnimationSeams.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qz::anim {
struct Clip;
}

namespace qz::game {

/// The player's hair simulation: K points, each with three positions (model
/// space, units). The three lists always hold K entries each; constructed
/// with no points (the pose code sizes them from the outfit's hair).
struct HairSim {
    std::vector<glm::vec3> positions; ///< current
    std::vector<glm::vec3> previous;  ///< at the previous step
    std::vector<glm::vec3> driven;    ///< where the bones put them at the last step

    /// K, the number of points.
    std::size_t points() const { return positions.size(); }
    friend bool operator==(const HairSim&, const HairSim&) = default;
};

/// One layer of the player's animation (the pose code's record, in its
/// field order; the pose code gives the unnamed values their meaning).
/// Clips point into the World's AnimLibrary.
struct AnimLayer {
    const anim::Clip* clip = nullptr; ///< null: none
    double time = 0.0;                ///< seconds of clip time
    std::array<float, 3> values{};
    std::array<bool, 2> flags{};
    const anim::Clip* secondClip = nullptr; ///< null: none
    float secondValue = 0.0f;
    bool secondFlag = false;
    friend bool operator==(const AnimLayer&, const AnimLayer&) = default;
};

/// Pose blending state of posePlayer; constructed empty.
struct PoseCache {};

/// Wetness of the player's body: seven regions, spread along the bones.
/// Its step, `update`, is the animation code's.
struct Wetness : WetnessSeams {
    static constexpr int kRegions = 7;
    std::array<float, kRegions> regions{}; ///< 0..1 each; a wetting event sets all to 1
    std::vector<float> bones;              ///< per-bone values
    uint8_t wetBits = 0;                   ///< in-water bit per region (127: all)
};

} // namespace qz::game
