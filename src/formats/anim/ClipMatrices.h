#pragma once

// A clip's bone matrices without the pose in between: for callers that need
// only where the bones are, such as the sections of uber objects.

#include "formats/anim/Clip.h"
#include "scene/model/Skeleton.h"

#include <glm/mat4x4.hpp>

#include <vector>

namespace qz::anim {

/// The model-space bone matrices of `clip` at `seconds` on `skeleton`, into
/// `matrices` (one per skeleton bone; its storage is reused): bit for bit
/// boneMatrices(skeleton, p.data(), p.size()) of p = clip.sample(skeleton,
/// loop, seconds), each bone sampled, given its local matrix and placed under
/// its parent in one pass.
void sampleBoneMatrices(const Clip& clip, const scene::Skeleton& skeleton, bool loop, double seconds,
                        std::vector<glm::mat4>& matrices);

} // namespace qz::anim
