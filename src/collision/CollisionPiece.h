#pragma once

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>

namespace qz::collision {

struct CollisionMesh;

/// Another mesh attached to a CollisionMesh by a transform: a moving object
/// taking part in the same queries as the level.
struct CollisionPiece {
    uint32_t id = 0;                           ///< chosen by whoever attaches it (the objects use the uid)
    std::shared_ptr<const CollisionMesh> mesh; ///< empty: every query skips the piece
    glm::mat4 transform{1.0f};                 ///< piece space to the owning mesh's space (column-major)
};

} // namespace qz::collision
