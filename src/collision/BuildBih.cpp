// The mesh's own hierarchy: top-down median splits over face centroids.
#include "collision/CollisionMesh.h"
#include "collision/MedianSelect.h"
#include "collision/RayIndex.h"

#include <glm/common.hpp>

#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

namespace qz::collision {
namespace {

constexpr uint32_t kLeafFaces = 4;

// One pending node: node index and its range of faceOrder positions.
struct WorkItem {
    uint32_t node;
    uint32_t first;
    uint32_t count;
};

struct Box {
    glm::vec3 min{std::numeric_limits<float>::infinity()};
    glm::vec3 max{-std::numeric_limits<float>::infinity()};

    void add(glm::vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

void checkFaces(const CollisionMesh& mesh) {
    if (mesh.faces.size() > std::numeric_limits<uint32_t>::max())
        throw std::runtime_error("collision mesh: " + std::to_string(mesh.faces.size()) + " faces exceed 32-bit indices");
    const size_t vertexCount = mesh.vertices.size();
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const CollisionFace& f = mesh.faces[i];
        for (const uint32_t v : {f.a, f.b, f.c}) {
            if (v >= vertexCount)
                throw std::runtime_error("collision mesh: face " + std::to_string(i) + " names vertex " +
                                         std::to_string(v) + " of " + std::to_string(vertexCount));
        }
    }
}

} // namespace

void CollisionMesh::buildBih() {
    checkFaces(*this);
    nodes.clear();
    roots.clear();
    root = 0;
    rayIndex.reset();
    const uint32_t faceCount = uint32_t(faces.size());
    faceOrder.resize(faceCount);
    if (faceCount == 0) return;

    std::iota(faceOrder.begin(), faceOrder.end(), 0u);
    std::vector<glm::vec3> centroids(faceCount);
    for (uint32_t i = 0; i < faceCount; ++i) {
        const CollisionFace& f = faces[i];
        centroids[i] = (vertices[f.a] + vertices[f.b] + vertices[f.c]) / 3.0f;
    }

    nodes.reserve(faceCount / 2 + 1);
    nodes.push_back(BihNode{});
    std::vector<WorkItem> work{{0, 0, faceCount}};
    while (!work.empty()) {
        const WorkItem item = work.back();
        work.pop_back();

        Box box;
        Box centroidBox;
        for (uint32_t pos = item.first; pos < item.first + item.count; ++pos) {
            const uint32_t face = faceOrder[pos];
            const CollisionFace& f = faces[face];
            box.add(vertices[f.a]);
            box.add(vertices[f.b]);
            box.add(vertices[f.c]);
            centroidBox.add(centroids[face]);
        }
        BihNode& node = nodes[item.node];
        node.min = box.min;
        node.max = box.max;
        node.first = item.first;
        node.count = item.count;
        if (item.count <= kLeafFaces) continue;

        const glm::vec3 extent = centroidBox.max - centroidBox.min;
        const int axis = largestAxis(extent);
        if (!(extent[axis] > 0.0f)) continue; // coinciding centroids: one leaf

        const uint32_t half = item.count / 2;
        selectByKey(std::span<uint32_t>(faceOrder).subspan(item.first, item.count), half,
                    [&](uint32_t face) { return centroids[face][axis]; });
        const uint32_t left = uint32_t(nodes.size());
        node.first = left;
        node.count = 0;
        nodes.push_back(BihNode{}); // invalidates `node`
        nodes.push_back(BihNode{});
        work.push_back({left, item.first, half});
        work.push_back({left + 1, item.first + half, item.count - half});
    }
    rayIndex = RayIndex::build(*this, RayLayout::Rebuilt);
}

} // namespace qz::collision
