#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::collision {

/// The result of a collision query. Without a hit only `hit` is meaningful.
struct CollisionHit {
    /// Rays: distance from the origin along the normalised direction.
    /// Closest points: distance from the query point.
    /// Sweeps: time of impact, the fraction 0 to 1 of the motion.
    float distance = 0.0f;
    glm::vec3 point{0.0f};  ///< contact point in the queried mesh's space
    glm::vec3 normal{0.0f}; ///< contact normal; its direction depends on the query
    uint32_t face = 0;      ///< face index in the mesh that was hit (the piece's mesh for a piece hit)
    int32_t piece = -1;     ///< index into the queried mesh's pieces; -1 for its own faces
    bool hit = false;
};

} // namespace qz::collision
