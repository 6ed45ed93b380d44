// The box tree over the hierarchies appended into a merged mesh.
#include "collision/BoxTree.h"
#include "collision/MedianSelect.h"
#include "collision/RayIndex.h"

#include <glm/common.hpp>

#include <limits>
#include <stdexcept>
#include <vector>

namespace qz::collision {
namespace {

BihNode buildOver(CollisionMesh& mesh, std::span<uint32_t> items) {
    if (items.size() == 1) return mesh.nodes[items[0]];

    glm::vec3 lo(std::numeric_limits<float>::infinity());
    glm::vec3 hi(-std::numeric_limits<float>::infinity());
    for (const uint32_t item : items) {
        const BihNode& node = mesh.nodes[item];
        const glm::vec3 centre = (node.min + node.max) * 0.5f;
        lo = glm::min(lo, centre);
        hi = glm::max(hi, centre);
    }
    const int axis = largestAxis(hi - lo);
    const size_t half = items.size() / 2;
    selectByKey(items, half, [&](uint32_t item) {
        const BihNode& node = mesh.nodes[item];
        return node.min[axis] + node.max[axis];
    });

    const BihNode left = buildOver(mesh, items.first(half));
    const BihNode right = buildOver(mesh, items.subspan(half));
    const uint32_t index = uint32_t(mesh.nodes.size());
    mesh.nodes.push_back(left);
    mesh.nodes.push_back(right);
    return BihNode{glm::min(left.min, right.min), glm::max(left.max, right.max), index, 0};
}

} // namespace

BihNode buildBoxTree(CollisionMesh& mesh, std::span<uint32_t> items, uint32_t first, uint32_t count) {
    if (count == 0) throw std::runtime_error("collision mesh: box tree over no items");
    if (first > items.size() || items.size() - first < count)
        throw std::runtime_error("collision mesh: box tree items out of range");
    const std::span<uint32_t> range = items.subspan(first, count);
    for (const uint32_t item : range) {
        if (item >= mesh.nodes.size()) throw std::runtime_error("collision mesh: box tree item names no node");
    }
    // Every pair of the tree adds two nodes: keep 32-bit node indices.
    if (mesh.nodes.size() + 2 * size_t(count) > std::numeric_limits<uint32_t>::max())
        throw std::runtime_error("collision mesh: box tree exceeds 32-bit node indices");
    return buildOver(mesh, range);
}

void finishMerge(CollisionMesh& mesh) {
    if (mesh.roots.size() > 1) {
        std::vector<uint32_t> items = mesh.roots;
        const BihNode top = buildBoxTree(mesh, items, 0, uint32_t(items.size()));
        mesh.root = uint32_t(mesh.nodes.size());
        mesh.nodes.push_back(top);
    } else if (mesh.roots.size() == 1) {
        mesh.root = mesh.roots[0];
    } else {
        mesh.root = 0;
    }
    mesh.rayIndex = RayIndex::build(mesh, RayLayout::Collapsed);
}

} // namespace qz::collision
