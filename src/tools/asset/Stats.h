#pragma once

#include "scene/model/Mesh.h"
#include "scene/model/SceneData.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <ostream>

namespace qz::tools::asset {

/// The figures `stats` prints for one mesh, over its (baked) vertices.
struct MeshStats {
    glm::vec3 boxMin{};        ///< +infinity without vertices
    glm::vec3 boxMax{};        ///< -infinity without vertices
    float normalMin = 1e9f;    ///< smallest vertex normal length
    float normalMax = 0.0f;    ///< largest vertex normal length
    glm::vec2 uvMin{};         ///< +infinity without vertices
    glm::vec2 uvMax{};         ///< -infinity without vertices
    size_t triangles = 0;      ///< index count / 3
    size_t badIndices = 0;     ///< triangles with an index not below the vertex count
    size_t degenerate = 0;     ///< triangles whose face normal is exactly zero
    size_t examined = 0;       ///< triangles neither bad nor degenerate
    size_t agreeing = 0;       ///< examined triangles whose first vertex normal faces the CCW face normal
    double agreement = 0.0;    ///< agreeing x 100 / examined; 0 when none was examined
};

/// The figures of `mesh`. The triangles examined are the index triples
/// (i-2, i-1, i) for i = 2, 5, 8 ... below the index count.
MeshStats meshStats(const scene::Mesh& mesh);

/// The `stats` report: one block per mesh in scene order, then each of the
/// scene's warnings as "warning: <text>".
void printStats(const scene::SceneData& scene, std::ostream& out);

} // namespace qz::tools::asset
