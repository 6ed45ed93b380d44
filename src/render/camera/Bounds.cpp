#include "render/camera/Bounds.h"

#include "scene/model/Mesh.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::render {
namespace {

Aabb positionBox(const scene::Vertex* vertices, size_t count, const glm::mat4& model) {
    Aabb box;
    for (size_t i = 0; i < count; ++i) {
        const glm::vec3 p = glm::vec3(model * glm::vec4(vertices[i].position, 1.0f));
        box.min = glm::min(box.min, p);
        box.max = glm::max(box.max, p);
    }
    return box;
}

/// Whether row `r` of the matrix puts the sphere outside [-1, 1].
bool rowRejects(const glm::mat4& m, int r, const glm::vec3& c, float radius) {
    const float d = m[0][r] * c.x + m[1][r] * c.y + m[2][r] * c.z + m[3][r];
    const float extent =
        std::sqrt(m[0][r] * m[0][r] + m[1][r] * m[1][r] + m[2][r] * m[2][r]) * radius + 0.001f;
    return d - extent > 1.0f || d + extent < -1.0f;
}

} // namespace

Aabb meshBounds(const scene::Mesh& mesh) {
    return positionBox(mesh.vertices.data(), mesh.vertices.size(), mesh.transform);
}

glm::vec4 boundingSphere(const scene::Vertex* vertices, size_t count, const glm::mat4& model) {
    if (count == 0) return glm::vec4(0.0f);
    const Aabb box = positionBox(vertices, count, model);
    return glm::vec4((box.min + box.max) * 0.5f, glm::length(box.max - box.min) * 0.5f);
}

bool cullSphereXY(const glm::mat4& matrix, const glm::vec3& centre, float radius) {
    return rowRejects(matrix, 0, centre, radius) || rowRejects(matrix, 1, centre, radius);
}

} // namespace qz::render
