#pragma once

#include "collision/CollisionHit.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qz::collision {

struct CollisionMesh;
struct SlabRay;
struct RayLanes; // the ray splatted into vector lanes, private to the walk
struct Nearest;  // the walk's nearest face so far, private to it

/// How RayIndex::build lays out its tree: `Rebuilt` builds one of its own
/// over the hierarchy's faces by binned surface-area splits (for a mesh's own
/// hierarchy), `Collapsed` collapses the hierarchy itself (for a merged mesh,
/// whose finishing builds no tree over its triangles).
enum class RayLayout { Rebuilt, Collapsed };

/// The layout the mesh's own ray casts walk, derived from its hierarchy:
/// eight boxes per node, tested eight at a time where the processor has AVX2
/// (else four at a time, with the same results), each node on cache-line
/// boundaries, and the leaf triangles copied in walk order, four to a group
/// tested together, with their edges and cross-product length precomputed.
/// Boxes are exact boxes of the faces' vertices and the triangle test is the
/// binary walk's, so a ray finds the nearest face at the same distance as
/// the walk over `nodes`.
///
/// Which of several faces at (nearly) one distance that walk reports
/// depends on the order in which it reaches them and on rounding at their
/// boxes' faces; the index does not settle that. It looks a little beyond
/// the nearest hit, and a ray that meets another candidate face there is
/// left to the walk over `nodes` (`raycast` returns nothing).
///
/// Immutable once built; meshes share it by pointer on copy. It describes
/// the mesh it was built from only while the mesh's sizes and root are
/// unchanged (`matches`); the mesh's owner rebuilds the hierarchy after any
/// edit, which rebuilds the index.
class RayIndex {
public:
    /// The index over the faces of mesh's hierarchy from mesh.root, or null
    /// when there is nothing to index or the hierarchy is not a tree it can
    /// describe (a node reached twice, an index out of range, 64 levels or
    /// more); the ray casts then walk the hierarchy itself.
    static std::shared_ptr<const RayIndex> build(const CollisionMesh& mesh, RayLayout layout);

    /// True when mesh has the sizes and root this index was built for.
    bool matches(const CollisionMesh& mesh) const;

    /// Nearest candidate face along the ray (origin, unit direction) within
    /// maxDistance, as CollisionMesh::raycastStatic reports it; nothing when
    /// another candidate face lies within rounding reach of the nearest, so
    /// that the walk over `nodes` must choose between them.
    std::optional<CollisionHit> raycast(const CollisionMesh& mesh, uint8_t mask, const SlabRay& ray,
                                        float maxDistance) const;

    /// One child of a node: an inner node (count 0, child = node index), a
    /// leaf (count triangles, four to a group from group `child`) or unused
    /// (child kNone).
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr size_t kWidth = 8; ///< children per node (see NodeSlabs.h)
    struct alignas(64) Node {
        float bounds[6][kWidth]; ///< min x, y, z then max x, y, z of the children
        uint32_t child[kWidth];
        uint32_t count[kWidth];
    };
    /// Up to four leaf triangles, lane by lane; an unused lane has a
    /// cross-product length that is not a number, which no ray meets.
    /// The values the first test reads (edges and cross-product length)
    /// come first, in the group's first two cache lines.
    struct alignas(64) TriangleGroup {
        float e1[3][4];         ///< b - a, x, y and z
        float e2[3][4];         ///< c - a
        float crossLength[4];   ///< glm::length(glm::cross(e1, e2))
        float a[3][4];          ///< first corner
        uint32_t face[4];       ///< index in the mesh's faces
    };

private:
    /// A child waiting on the walk's stack with its entry distance (16
    /// bytes, so that an entry moves as one).
    struct alignas(16) Pending {
        uint32_t child;
        uint32_t count;
        float near;
    };
    void prefetch(const Pending& entry) const;
    template <bool AnyFlat, bool Wide>
    std::optional<CollisionHit> walk(const CollisionMesh& mesh, uint8_t mask, const SlabRay& ray,
                                     float maxDistance) const;
    /// Pushes the children of `node` whose bits are set in `pass` onto
    /// stack[size ..], farthest first; returns the new size.
    size_t pushSorted(const Node& node, int pass, const float* near, Pending* stack, size_t size) const;
    void testLeaf(const CollisionMesh& mesh, uint8_t mask, const RayLanes& ray, float maxDistance,
                  const Pending& leaf, Nearest& nearest) const;

    std::vector<Node> nodes_;
    std::vector<TriangleGroup> groups_; ///< leaf triangles in walk order
    uint32_t rootChild_ = kNone; ///< top entry: node index, or first triangle when rootCount > 0
    uint32_t rootCount_ = 0;
    bool prefetching_ = true; ///< whether the walk prefetches the children it pushes
    bool wide_ = false;       ///< whether the walk tests a node's boxes eight at a time (slabsWide)

    size_t vertexCount_ = 0;
    size_t faceCount_ = 0;
    size_t nodeCount_ = 0;
    size_t orderCount_ = 0;
    uint32_t root_ = 0;

    friend class RayIndexBuilder;
};

} // namespace qz::collision
