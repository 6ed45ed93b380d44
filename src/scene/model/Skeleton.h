#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::anim {
struct Clip;
}

namespace qz::scene {

/// One bone: its parent and its rest translation relative to the parent.
struct Bone {
    int32_t parent = -1;      ///< index of the parent bone; negative for a root
    glm::vec3 offset{0.0f};   ///< rest translation, world units
};

/// A model's bone hierarchy. Rest positions are parent position plus offset.
struct Skeleton {
    std::vector<Bone> bones; ///< parents before children
    uint32_t id = 0;         ///< id of the render resource whose meshes it drives
    std::string name;

    /// The model-space midpoint of the two hands (bones 55 and 80) in `clip`
    /// at `time` seconds, sampled without looping, with the root bone (bone 0)
    /// held at its rest transform so that root motion does not move the
    /// hands. Empty for a skeleton of 80 bones or fewer. Defined with the clip
    /// code: callers link qz_formats_anim.
    std::optional<glm::vec3> handsMidpoint(const anim::Clip& clip, double time) const;
};

} // namespace qz::scene
