// Building the small collision meshes the player fuzz targets walk on.
#pragma once

#include "collision/CollisionMesh.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::fuzz {

/// Appends the quad a, b, c, d (in that order round its edge) to `m` as two
/// triangles of surface 0xFF.
inline void addQuad(collision::CollisionMesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    const uint32_t base = uint32_t(m.vertices.size());
    for (const glm::vec3& p : {a, b, c, d}) m.vertices.push_back(p);
    m.faces.push_back({base, base + 1, base + 2, 0, 0xFF, 0, 0, 0});
    m.faces.push_back({base, base + 2, base + 3, 0, 0xFF, 0, 0, 0});
}

} // namespace qz::fuzz
