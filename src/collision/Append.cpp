// Appending meshes: copies another mesh's triangles and hierarchy, rebased,
// instead of rebuilding one over all triangles.
#include "collision/CollisionMesh.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace qz::collision {
namespace {

void checkIndexRange(size_t total, const char* what) {
    if (total > std::numeric_limits<uint32_t>::max())
        throw std::runtime_error(std::string("collision mesh: appended ") + what + " exceed 32-bit indices");
}

// Appends `other`, whose hierarchy is current, to `mesh`.
void appendCurrent(CollisionMesh& mesh, const CollisionMesh& other, glm::vec3 offset) {
    checkIndexRange(mesh.vertices.size() + other.vertices.size(), "vertices");
    checkIndexRange(mesh.faces.size() + other.faces.size(), "faces");
    checkIndexRange(mesh.nodes.size() + other.nodes.size(), "nodes");
    const uint32_t v0 = uint32_t(mesh.vertices.size());
    const uint32_t f0 = uint32_t(mesh.faces.size());
    const uint32_t n0 = uint32_t(mesh.nodes.size());
    const size_t g0 = mesh.groupTable.size();
    mesh.rayIndex.reset(); // made again by finishMerge

    mesh.vertices.reserve(mesh.vertices.size() + other.vertices.size());
    mesh.faces.reserve(mesh.faces.size() + other.faces.size());
    mesh.faceOrder.reserve(mesh.faceOrder.size() + other.faceOrder.size());
    mesh.nodes.reserve(mesh.nodes.size() + other.nodes.size());

    mesh.groupTable.insert(mesh.groupTable.end(), other.groupTable.begin(), other.groupTable.end());
    mesh.groupEnabled.insert(mesh.groupEnabled.end(), other.groupEnabled.begin(), other.groupEnabled.end());
    for (const glm::vec3 v : other.vertices) mesh.vertices.push_back(v + offset);
    for (CollisionFace f : other.faces) {
        f.a += v0;
        f.b += v0;
        f.c += v0;
        f.group = uint16_t(f.group + g0);
        mesh.faces.push_back(f);
    }
    for (const uint32_t face : other.faceOrder) mesh.faceOrder.push_back(face + f0);
    for (BihNode node : other.nodes) {
        node.min += offset;
        node.max += offset;
        node.first += node.isLeaf() ? f0 : n0;
        mesh.nodes.push_back(node);
    }
    if (!other.nodes.empty()) mesh.roots.push_back(n0 + other.root);
}

} // namespace

void CollisionMesh::append(const CollisionMesh& other, glm::vec3 offset) {
    if (&other == this || !other.hierarchyCurrent()) {
        // Appending a mesh to itself reads what it writes; a stale hierarchy
        // is rebuilt. Either way work on a copy of the triangle data only.
        CollisionMesh copy;
        copy.vertices = other.vertices;
        copy.faces = other.faces;
        copy.groupTable = other.groupTable;
        copy.groupEnabled = other.groupEnabled;
        if (other.hierarchyCurrent()) {
            copy.nodes = other.nodes;
            copy.faceOrder = other.faceOrder;
            copy.root = other.root;
        } else {
            copy.buildBih();
        }
        appendCurrent(*this, copy, offset);
        return;
    }
    appendCurrent(*this, other, offset);
}

} // namespace qz::collision
