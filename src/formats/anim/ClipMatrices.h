#pragma once

// A clip's bone matrices without the pose in between: for callers that need
// only where the bones are, such as the sections of uber objects.

#include "formats/anim/ChannelTable.h"
#include "scene/model/Skeleton.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <span>
#include <vector>

namespace qz::anim {

/// The model-space bone matrices at `seconds` on `skeleton` of the clip
/// `table` was built from, into `matrices` (one per skeleton bone; its
/// storage is reused): bit for bit boneMatrices(skeleton, p.data(),
/// p.size()) of p = clip.sample(skeleton, loop, seconds), each bone
/// interpolated, given its local matrix and placed under its parent in one
/// pass.
void sampleBoneMatrices(const ChannelTable& table, const scene::Skeleton& skeleton, bool loop, double seconds,
                        std::vector<glm::mat4>& matrices);

/// The same, and in the same pass the skin matrices of those bone matrices
/// into `skin` (its storage reused): bit for bit skinMatrices(rest.data(),
/// rest.size(), …) with `rest` the skeleton's rest positions.
void sampleBoneMatrices(const ChannelTable& table, const scene::Skeleton& skeleton, bool loop, double seconds,
                        std::span<const glm::vec3> rest, std::vector<glm::mat4>& matrices,
                        std::vector<glm::mat4>& skin);

} // namespace qz::anim
