#pragma once

#include "collision/BihNode.h"
#include "collision/CollisionMesh.h"

#include <cstdint>
#include <span>

namespace qz::collision {

/// Builds a box tree over `count` items from position `first` of `items`,
/// each item the index of a node of `mesh` (the appended unit roots): median
/// splits of the node box centres along the largest axis. The tree's nodes
/// below the top are appended to mesh.nodes; the top node is returned, not
/// appended. `items` is reordered. A single item returns a copy of its node.
/// Throws std::runtime_error ("collision mesh: ...") when count is 0, the
/// range leaves `items` or an item names no node.
BihNode buildBoxTree(CollisionMesh& mesh, std::span<uint32_t> items, uint32_t first, uint32_t count);

/// Sets the root of a mesh made by appending unit meshes, once after the
/// last append: with two or more appended roots a box tree over all of them
/// whose top node is appended and becomes the root; with one, that root;
/// with none, 0. Then makes the ray casts' layout over the result.
void finishMerge(CollisionMesh& mesh);

} // namespace qz::collision
