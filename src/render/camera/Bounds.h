#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>

namespace qz::scene {
struct Mesh;
struct Vertex;
} // namespace qz::scene

namespace qz::render {

/// An axis-aligned world-space box.
struct Aabb {
    glm::vec3 min{1e30f};  ///< the empty box has min 1e30 and max -1e30
    glm::vec3 max{-1e30f};
};

/// The world-space box of a scene mesh's vertex positions moved by its
/// transform; the empty box for a mesh without vertices.
Aabb meshBounds(const scene::Mesh& mesh);

/// The box of `count` vertex positions moved by `model`, as centre (xyz)
/// and half its diagonal (w); all zero for no vertices.
glm::vec4 boundingSphere(const scene::Vertex* vertices, size_t count, const glm::mat4& model);

/// True when the sphere lies outside [-1, 1] in x or in y after the affine
/// (orthographic) `matrix`, that is, when it can be culled.
bool cullSphereXY(const glm::mat4& matrix, const glm::vec3& centre, float radius);

} // namespace qz::render
