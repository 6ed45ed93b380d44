#pragma once

#include "game/anim/AnimLibrary.h"
#include "scene/model/Skeleton.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::game {

/// Gravity, damping and follow of one hair chain.
struct HairChainParams {
    float gravity = 0.0f; ///< units/s², downward (−Z)
    float damping = 0.0f; ///< fraction of velocity lost per step
    float follow = 0.0f;  ///< pull toward the point's own bone position per step
    friend bool operator==(const HairChainParams&, const HairChainParams&) = default;
};

/// A collision capsule of the hair: from bone A's origin to the point
/// `offset` in bone B's frame.
struct HairCollider {
    int32_t boneA = 0;
    int32_t boneB = 0;
    glm::vec3 offset{0.0f}; ///< units, in bone B's frame
    float radius = 0.0f;    ///< units; 0 switches the capsule off
    friend bool operator==(const HairCollider&, const HairCollider&) = default;
};

/// Tuning of the hair simulation; the default constructor gives the one set
/// the game uses.
struct HairSettings {
    float gravity = 5151.9873f; ///< units/s², for chains without their own parameters
    float damping = 0.08f;
    float follow = 0.04f;
    std::vector<HairChainParams> chainParams{
        {3792.6f, 0.05131674f, 0.0f}, {3792.6f, 0.1339746f, 0.0f}, {3792.6f, 0.1339746f, 0.0f}};
    float carry = 0.8f;       ///< share of the bone's own motion every free point takes over
    int32_t iterations = 16;  ///< constraint passes per step
    std::vector<HairCollider> colliders{{14, 16, {0.0f, 0.0f, -20.0f}, 38.0f}, {17, 17, {0.0f, 0.0f, 40.0f}, 30.0f}};
};

/// The player's hair: every hair bone is a point moved by Verlet integration
/// under gravity, dragged along with its bone, held at fixed distances from
/// its neighbours and pushed out of collision capsules; applyToBones sets
/// the hair bones' matrices from the points. Positions are world space,
/// units. Default-constructed: no hair.
struct HairSim {
    HairSim() = default;
    /// Copies the hair data and takes the settings over. A segment naming a
    /// bone outside the skeleton empties segments and links (no hair);
    /// otherwise every collider is shrunk so that no free segment's rest
    /// position lies inside it, and one naming a bone outside the skeleton
    /// is switched off (radius 0).
    HairSim(std::span<const HairSegment> hairSegments, std::span<const HairLink> hairLinks,
            const scene::Skeleton& skeleton, HairSettings settings);

    /// Puts every point at its bone's world position, with no velocity.
    void reset(std::span<const glm::mat4> bones, const glm::mat4& model);
    /// One simulation step of `dt` seconds (reset first when the position
    /// count differs from the segment count); nothing without segments.
    void step(std::span<const glm::mat4> bones, const glm::mat4& model, float dt);
    /// Writes the points back into the hair bones' model-space matrices;
    /// nothing unless there is one point per segment.
    void applyToBones(std::span<glm::mat4> bones, const glm::mat4& model) const;

    /// The number of simulated points.
    std::size_t points() const { return positions.size(); }

    std::vector<HairSegment> segments;
    std::vector<HairLink> links;
    float gravity = 0.0f;
    float damping = 0.0f;
    float follow = 0.0f;
    std::vector<HairChainParams> chainParams;
    float carry = 0.0f;
    int32_t iterations = 0;
    std::vector<HairCollider> colliders;
    std::vector<glm::vec3> restPositions;     ///< model space, per skeleton bone
    std::vector<glm::vec3> positions;         ///< world space, per segment
    std::vector<glm::vec3> previousPositions; ///< at the previous step
    std::vector<glm::vec3> previousTargets;   ///< where the bones put the points at the last step
    std::vector<int32_t> firstChild;          ///< first segment whose parent it is; −1 none

    friend bool operator==(const HairSim&, const HairSim&) = default;
};

} // namespace qz::game
