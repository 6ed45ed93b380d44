#pragma once

#include "scene/model/Skeleton.h"

#include <glm/vec3.hpp>

#include <vector>

namespace qz::anim {

/// The local transform of one bone. The nine floats are laid out in the order
/// of a clip's nine channels (rotation, scale, translation; x, y, z each).
struct BonePose {
    glm::vec3 rotation{0.0f};    ///< rotation vector: unit axis times angle, radians
    glm::vec3 scale{1.0f};       ///< per-axis scale factors of the bone's local axes
    glm::vec3 translation{0.0f}; ///< world units, relative to the parent bone
};

/// One bone pose per skeleton bone, in bone order.
using Pose = std::vector<BonePose>;

/// The skeleton's rest pose: per bone no rotation, unit scale and the bone's
/// rest offset as translation.
Pose restPose(const scene::Skeleton& skeleton);
/// The same into `pose`, whose storage is reused.
void restPoseInto(const scene::Skeleton& skeleton, Pose& pose);

} // namespace qz::anim
