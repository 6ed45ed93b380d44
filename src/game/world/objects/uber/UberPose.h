#pragma once

// The last computed pose of each uber section, kept while what it was
// computed from stays the same: the object tick, the collision pieces, the
// markup, the hazards and the render scene all ask for the same poses.

#include "game/world/objects/uber/Uber.h"
#include "scene/model/Skeleton.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qz::game {

/// What a section's pose is computed from; two equal inputs give the same
/// pose. The pointers are compared only while a kept pose (UberPose) holds
/// what they point at, so an address is never reused meanwhile.
struct UberPoseInputs {
    const UberAnims* anims = nullptr;                   ///< the object's animation set
    const std::shared_ptr<const scene::Skeleton>* skeleton = nullptr; ///< the section model's, in anims
    int clip = -1;                                      ///< index into anims->clips
    float time = 0.0f;                                  ///< seconds into the clip
    bool loop = false;                                  ///< sampled wrapping
    glm::mat4 base{1.0f};                               ///< the section's root-motion base
};

/// One section's pose: its bone matrices (model space, the base applied)
/// and skin matrices, with what they were computed from.
struct UberPose {
    std::shared_ptr<const UberAnims> anims;
    std::shared_ptr<const scene::Skeleton> skeleton;
    int clip = -1;
    float time = 0.0f;
    bool loop = false;
    glm::mat4 base{1.0f};
    std::vector<glm::vec3> rest;   ///< the skeleton's rest positions
    std::vector<glm::mat4> bones;
    std::vector<glm::mat4> skin;

    /// Computed from these inputs: same objects, clip and loop flag, time
    /// and base equal in value (a NaN never matches).
    bool from(const UberPoseInputs& in) const {
        return anims.get() == in.anims && skeleton == *in.skeleton && clip == in.clip && loop == in.loop &&
               time == in.time && base == in.base;
    }
};

/// Uid -> its sections' last poses, one slot a section of its state (a
/// section never posed holds an empty pose, computed from nothing). Only
/// looked up and pruned, never walked in order.
using UberPoseCache = std::unordered_map<int, std::vector<UberPose>>;

} // namespace qz::game
