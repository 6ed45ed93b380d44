#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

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
};

} // namespace qz::scene
