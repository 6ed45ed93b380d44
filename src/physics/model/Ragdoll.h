#pragma once

#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::physics {

/// One bone of a ragdoll: a capsule between two points of the character's
/// skeleton, with its share of the mass and the joint to its parent.
/// Lengths are game units, limits degrees as the file has them.
struct RagdollBone {
    int32_t startBone = 0;          ///< skeleton bone index of the capsule's start
    int32_t endBone = 0;            ///< skeleton bone index of the capsule's end
    glm::vec3 startOffset{0.0f};    ///< from the start bone
    glm::vec3 endOffset{0.0f};      ///< from the end bone
    int32_t parent = -1;            ///< index of the parent bone (always an earlier one); negative: the root
    float massPercent = 0.0f;       ///< share of the ragdoll's total mass
    float radius = 0.0f;            ///< capsule radius, the file's value times the radius scale
    int32_t jointKind = 0;          ///< 1 twist only, 2 twist and one swing, 3 twist and a cone
    glm::vec3 jointPivot{0.0f};     ///< from the capsule's start point
    glm::vec3 twistAxis{0.0f};
    glm::vec3 planeAxis{0.0f};
    std::array<float, 5> limits{};  ///< two twist limits, two swing limits (kind 2), one cone limit (kind 3)
    float jointFriction = 0.01f;    ///< at least 0.01
};

/// A character's ragdoll: at most 24 bones, each parent before its children.
struct RagdollDesc {
    float totalMass = 0.0f;         ///< kg, shared by the bones
    float radiusScale = 1.0f;       ///< already applied to every bone's radius
    std::vector<RagdollBone> bones;
};

/// The ragdoll of the object whose section file is given; empty when the
/// object has none. Throws vrx::FormatError on malformed data: "physics:
/// ragdoll of <n> bones" (more than 24), "physics: ragdoll bone parent out
/// of order", "physics: read past section end".
std::optional<RagdollDesc> loadRagdoll(const vrx::Drm& objectDrm);

} // namespace qz::physics
