#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::collision {

/// One node of a bounding-interval hierarchy: an axis-aligned box over the
/// vertices of the faces below it.
struct BihNode {
    glm::vec3 min{0.0f}; ///< box minimum corner
    glm::vec3 max{0.0f}; ///< box maximum corner
    /// Leaf: first position of its faces in CollisionMesh::faceOrder.
    /// Inner node: index of the left child; the right child is first + 1.
    uint32_t first = 0;
    /// Leaf: number of faces (faceOrder positions first .. first + count - 1).
    /// 0 marks an inner node.
    uint32_t count = 0;

    bool isLeaf() const { return count != 0; }
};

} // namespace qz::collision
