// The ray-cast layout: a binary tree collapsed into eight-wide nodes walked
// nearest child first, with slab tests over eight boxes at a time (AVX2) or
// four (SSE2), and the leaf triangles tested four at a time.
#include "collision/RayIndex.h"
#include "collision/CollisionMesh.h"
#include "collision/MedianSelect.h"
#include "collision/NodeSlabs.h"
#include "collision/RaySlab.h"
#include "collision/Triangle.h"

#include <emmintrin.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>

namespace qz::collision {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
/// Deepest hierarchy the index takes; the binary walk's 64-entry stack
/// bounds real hierarchies far below it.
constexpr uint32_t kMaxDepth = 64;
/// Each node pops one entry and pushes at most one per child.
constexpr size_t kStackSize = (RayIndex::kWidth - 1) * kMaxDepth + 1;
/// Layouts up to this size are walked without prefetching: they stay in
/// the processor's second-level cache between casts.
constexpr size_t kCachedBytes = size_t(512) << 10;

// How far past the nearest distance found the walk still looks, and within
// which another face contests it: a box's entry and a triangle's distance
// are rounded differently, so the binary walk may skip or reach a box whose
// entry lies a little past the nearest hit depending on its order.
float contestReach(float best) {
    return best + (std::fabs(best) + 1.0f) * 0x1p-13f;
}

float surfaceArea(const BihNode& node) {
    const glm::vec3 e = node.max - node.min;
    return e.x * e.y + e.y * e.z + e.z * e.x;
}

} // namespace

namespace {

// Checks that the hierarchy from mesh.root is a tree of valid indices that
// reaches every faceOrder position at most once.
class HierarchyWalk {
public:
    explicit HierarchyWalk(const CollisionMesh& mesh) : mesh_(mesh) {}

    /// False when the hierarchy is not a tree of valid indices within
    /// kMaxDepth levels. `positions` receives the faceOrder positions of its
    /// leaves.
    bool run(std::vector<uint32_t>& positions) {
        const CollisionMesh& m = mesh_;
        if (m.nodes.empty() || m.root >= m.nodes.size()) return false;
        std::vector<uint32_t> depth(m.nodes.size(), 0);
        reached_.assign(m.faceOrder.size(), false);
        std::vector<bool> seen(m.nodes.size(), false);
        seen[m.root] = true;
        std::vector<uint32_t> work{m.root};
        while (!work.empty()) {
            const uint32_t index = work.back();
            work.pop_back();
            const BihNode& node = m.nodes[index];
            if (node.isLeaf()) {
                if (!addLeaf(index, positions)) return false;
                continue;
            }
            if (node.first >= m.nodes.size() - 1 || depth[index] + 1 >= kMaxDepth) return false;
            for (const uint32_t child : {node.first, node.first + 1}) {
                if (seen[child]) return false;
                seen[child] = true;
                depth[child] = depth[index] + 1;
                work.push_back(child);
            }
        }
        return true;
    }

private:
    bool addLeaf(uint32_t leaf, std::vector<uint32_t>& positions) {
        const CollisionMesh& m = mesh_;
        const BihNode& node = m.nodes[leaf];
        if (node.first > m.faceOrder.size() || m.faceOrder.size() - node.first < node.count) return false;
        for (uint32_t pos = node.first; pos < node.first + node.count; ++pos) {
            const uint32_t face = m.faceOrder[pos];
            if (face >= m.faces.size() || reached_[pos]) return false;
            const CollisionFace& f = m.faces[face];
            if (f.a >= m.vertices.size() || f.b >= m.vertices.size() || f.c >= m.vertices.size()) return false;
            reached_[pos] = true;
            positions.push_back(pos);
        }
        return true;
    }

    const CollisionMesh& mesh_;
    std::vector<bool> reached_;
};

// A binary tree the wide layout is collapsed from: the mesh's own
// hierarchy, or one built for ray casts over the same faces. Leaves name
// `items[first .. first + count - 1]`, each a faceOrder position.
struct SourceTree {
    const std::vector<BihNode>& nodes;
    uint32_t root;
    const std::vector<uint32_t>* items; ///< null: a leaf's range is of positions themselves
};

// A face's bounding box.
struct FaceBox {
    glm::vec3 min;
    glm::vec3 max;
};

struct Bin {
    glm::vec3 min{kInfinity};
    glm::vec3 max{-kInfinity};
    uint32_t count = 0;

    void add(const FaceBox& box) {
        min = glm::min(min, box.min);
        max = glm::max(max, box.max);
        ++count;
    }
    void add(const Bin& bin) {
        min = glm::min(min, bin.min);
        max = glm::max(max, bin.max);
        count += bin.count;
    }
    float area() const {
        if (count == 0) return 0.0f;
        const glm::vec3 e = max - min;
        return e.x * e.y + e.y * e.z + e.z * e.x;
    }
};

constexpr int kBins = 16;
constexpr uint32_t kLeafTriangles = 4;

// Top-down binned surface-area splits of the faces at `items` (faceOrder
// positions), for the ray casts only: the mesh's own hierarchy keeps its
// median splits.
class SurfaceTreeBuilder {
public:
    SurfaceTreeBuilder(const CollisionMesh& mesh, std::vector<uint32_t>& items, std::vector<BihNode>& nodes)
        : items_(items), nodes_(nodes) {
        boxes_.resize(mesh.faceOrder.size());
        centres_.resize(mesh.faceOrder.size());
        for (const uint32_t pos : items) {
            const CollisionFace& f = mesh.faces[mesh.faceOrder[pos]];
            const glm::vec3 a = mesh.vertices[f.a];
            const glm::vec3 b = mesh.vertices[f.b];
            const glm::vec3 c = mesh.vertices[f.c];
            boxes_[pos] = {glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c))};
            centres_[pos] = (boxes_[pos].min + boxes_[pos].max) * 0.5f;
        }
    }

    void run() {
        nodes_.clear();
        nodes_.reserve(items_.size() / 2 + 1);
        nodes_.emplace_back();
        struct Work {
            uint32_t node, first, count, depth;
        };
        std::vector<Work> work{{0, 0, uint32_t(items_.size()), 0}};
        while (!work.empty()) {
            const Work item = work.back();
            work.pop_back();
            Bin box;
            Bin centres;
            for (uint32_t i = item.first; i < item.first + item.count; ++i) {
                box.add(boxes_[items_[i]]);
                centres.add(FaceBox{centres_[items_[i]], centres_[items_[i]]});
            }
            nodes_[item.node] = {box.min, box.max, item.first, item.count};
            if (item.count <= kLeafTriangles || item.depth + 1 >= kMaxDepth) continue;
            const uint32_t left = split(item.first, item.count, centres, box.area());
            if (left == 0) continue;
            const uint32_t child = uint32_t(nodes_.size());
            nodes_[item.node].first = child;
            nodes_[item.node].count = 0;
            nodes_.emplace_back();
            nodes_.emplace_back();
            work.push_back({child, item.first, left, item.depth + 1});
            work.push_back({child + 1, item.first + left, item.count - left, item.depth + 1});
        }
    }

private:
    // Reorders the range by the cheapest bin boundary and returns the size of
    // its left part; 0 keeps the range a leaf. Coinciding centres halve the
    // range in its order.
    uint32_t split(uint32_t first, uint32_t count, const Bin& centres, float area) {
        const std::span<uint32_t> range(items_.data() + first, count);
        const glm::vec3 extent = centres.max - centres.min;
        float bestCost = kInfinity;
        int bestAxis = -1;
        int bestBoundary = 0;
        // Bins along the widest axis of the centres only: a third of the
        // build's work for about the same walk.
        const int axis = largestAxis(extent);
        if (extent[axis] > 0.0f) {
            const float scale = float(kBins) / extent[axis];
            std::array<Bin, kBins> bins;
            for (const uint32_t pos : range)
                bins[size_t(binOf(centres_[pos][axis], centres.min[axis], scale))].add(boxes_[pos]);
            std::array<float, kBins> rightCost{};
            Bin right;
            for (int b = kBins - 1; b > 0; --b) {
                right.add(bins[size_t(b)]);
                rightCost[size_t(b)] = right.area() * float(right.count);
            }
            Bin left;
            for (int b = 0; b < kBins - 1; ++b) {
                left.add(bins[size_t(b)]);
                const float cost = left.area() * float(left.count) + rightCost[size_t(b + 1)];
                if (left.count > 0 && left.count < count && cost < bestCost) {
                    bestCost = cost;
                    bestAxis = axis;
                    bestBoundary = b + 1;
                }
            }
        }
        // No boundary separates the faces (coinciding centres, or all in one
        // bin): halve the range as it stands so that leaves stay small.
        if (bestAxis < 0) return count > 2 * kLeafTriangles ? count / 2 : 0;
        // A leaf costs a test per face; a split at least one more box test.
        if (count <= 2 * kLeafTriangles && !(bestCost < area * float(count))) return 0;
        const float lo = centres.min[bestAxis];
        const float scale = float(kBins) / extent[bestAxis];
        const auto middle = std::partition(range.begin(), range.end(), [&](uint32_t pos) {
            return binOf(centres_[pos][bestAxis], lo, scale) < bestBoundary;
        });
        return uint32_t(middle - range.begin());
    }

    static int binOf(float value, float lo, float scale) {
        const float b = (value - lo) * scale;
        if (!(b >= 0.0f)) return 0; // below, or not a number
        return b >= float(kBins - 1) ? kBins - 1 : int(b);
    }

    std::vector<uint32_t>& items_;
    std::vector<BihNode>& nodes_;
    std::vector<FaceBox> boxes_;
    std::vector<glm::vec3> centres_;
};

} // namespace

/// Fills a RayIndex's nodes and triangles from a binary source tree: two
/// children, then repeatedly the inner child of largest surface replaced by
/// its own two children, while fewer than kWidth.
class RayIndexBuilder {
public:
    RayIndexBuilder(const CollisionMesh& mesh, const SourceTree& source, RayIndex& index)
        : mesh_(mesh), source_(source), index_(index) {}

    void run() {
        const BihNode& top = source_.nodes[source_.root];
        index_.rootCount_ = top.count;
        index_.rootChild_ = top.isLeaf() ? addLeaf(top) : addNode(top);
    }

private:
    uint32_t addLeaf(const BihNode& leaf) {
        const uint32_t first = uint32_t(index_.groups_.size());
        for (uint32_t i = 0; i < leaf.count; ++i) {
            const size_t lane = i % 4;
            if (lane == 0) {
                RayIndex::TriangleGroup empty{};
                for (float& length : empty.crossLength) length = std::numeric_limits<float>::quiet_NaN();
                index_.groups_.push_back(empty);
            }
            RayIndex::TriangleGroup& group = index_.groups_.back();
            const uint32_t pos = source_.items ? (*source_.items)[leaf.first + i] : leaf.first + i;
            const uint32_t face = mesh_.faceOrder[pos];
            const CollisionFace& f = mesh_.faces[face];
            const glm::vec3 a = mesh_.vertices[f.a];
            const glm::vec3 e1 = mesh_.vertices[f.b] - a;
            const glm::vec3 e2 = mesh_.vertices[f.c] - a;
            for (int axis = 0; axis < 3; ++axis) {
                group.a[axis][lane] = a[axis];
                group.e1[axis][lane] = e1[axis];
                group.e2[axis][lane] = e2[axis];
            }
            group.crossLength[lane] = glm::length(glm::cross(e1, e2));
            group.face[lane] = face;
        }
        return first;
    }

    uint32_t addNode(const BihNode& inner) {
        const std::vector<BihNode>& tree = source_.nodes;
        std::array<uint32_t, RayIndex::kWidth> slots{inner.first, inner.first + 1};
        size_t used = 2;
        while (used < RayIndex::kWidth) {
            size_t widest = used;
            float widestArea = -kInfinity;
            for (size_t i = 0; i < used; ++i) {
                const BihNode& node = tree[slots[i]];
                if (!node.isLeaf() && (widest == used || surfaceArea(node) > widestArea)) {
                    widest = i;
                    widestArea = surfaceArea(node);
                }
            }
            if (widest == used) break;
            const uint32_t opened = slots[widest];
            slots[widest] = tree[opened].first;
            slots[used++] = tree[opened].first + 1;
        }

        const uint32_t made = uint32_t(index_.nodes_.size());
        index_.nodes_.emplace_back();
        for (size_t i = 0; i < RayIndex::kWidth; ++i) {
            uint32_t child = RayIndex::kNone;
            uint32_t count = 0;
            // An unused slot's box holds nothing; it is masked out of every test.
            BihNode box{glm::vec3(kInfinity), glm::vec3(-kInfinity), 0, 0};
            if (i < used) {
                box = tree[slots[i]];
                count = box.count;
                child = box.isLeaf() ? addLeaf(box) : addNode(box);
            }
            RayIndex::Node& node = index_.nodes_[made]; // the recursion may have moved it
            for (int axis = 0; axis < 3; ++axis) {
                node.bounds[axis][i] = box.min[axis];
                node.bounds[3 + axis][i] = box.max[axis];
            }
            node.child[i] = child;
            node.count[i] = count;
        }
        return made;
    }

    const CollisionMesh& mesh_;
    const SourceTree& source_;
    RayIndex& index_;
};

std::shared_ptr<const RayIndex> RayIndex::build(const CollisionMesh& mesh, RayLayout layout) {
    auto index = std::make_shared<RayIndex>();
    std::vector<uint32_t> positions;
    positions.reserve(mesh.faceOrder.size());
    if (!HierarchyWalk(mesh).run(positions)) return nullptr;
    index->groups_.reserve(positions.size() / 2 + 1);
    index->nodes_.reserve(positions.size() / 8 + 1);
    if (layout == RayLayout::Rebuilt && !positions.empty()) {
        std::vector<BihNode> tree;
        SurfaceTreeBuilder(mesh, positions, tree).run();
        RayIndexBuilder(mesh, SourceTree{tree, 0, &positions}, *index).run();
    } else {
        RayIndexBuilder(mesh, SourceTree{mesh.nodes, mesh.root, nullptr}, *index).run();
    }
    // Prefetching pays only for a layout that does not stay in the cache.
    index->prefetching_ = index->nodes_.size() * sizeof(Node) + index->groups_.size() * sizeof(TriangleGroup) >
                          kCachedBytes;
    index->wide_ = wideSlabsAvailable();
    index->vertexCount_ = mesh.vertices.size();
    index->faceCount_ = mesh.faces.size();
    index->nodeCount_ = mesh.nodes.size();
    index->orderCount_ = mesh.faceOrder.size();
    index->root_ = mesh.root;
    return index;
}

bool RayIndex::matches(const CollisionMesh& mesh) const {
    return mesh.vertices.size() == vertexCount_ && mesh.faces.size() == faceCount_ &&
           mesh.nodes.size() == nodeCount_ && mesh.faceOrder.size() == orderCount_ && mesh.root == root_;
}

namespace {

// Three coordinates of four lanes.
struct Lanes3 {
    __m128 x, y, z;
};

Lanes3 load3(const float (&v)[3][4]) {
    return {_mm_load_ps(v[0]), _mm_load_ps(v[1]), _mm_load_ps(v[2])};
}

// glm::cross and glm::dot, operation for operation.
Lanes3 cross3(const Lanes3& x, const Lanes3& y) {
    return {_mm_sub_ps(_mm_mul_ps(x.y, y.z), _mm_mul_ps(y.y, x.z)),
            _mm_sub_ps(_mm_mul_ps(x.z, y.x), _mm_mul_ps(y.z, x.x)),
            _mm_sub_ps(_mm_mul_ps(x.x, y.y), _mm_mul_ps(y.x, x.y))};
}

__m128 dot3(const Lanes3& a, const Lanes3& b) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

// rayTriangleEdges for the four lanes of a group, the same arithmetic lane
// by lane: bit i of the result is set when lane i is met at a distance in
// [0, reach], and t[i] holds it.
//
// Most lanes are missed, and the three divisions are the test's dearest
// part: the barycentric bounds are first checked on the numerators against
// det, with a margin far wider than the divisions' rounding, and only a
// group with a lane that may pass divides. That check never drops a lane
// the divided test keeps (on a lane it keeps, u and v lie in [0, 1] to
// within rounding), so the result is the divided test's on every lane.
int rayTriangles4(const RayIndex::TriangleGroup& group, const RayLanes& ray, float reach, float t[4]) {
    const Lanes3 d{ray.direction[0], ray.direction[1], ray.direction[2]};
    const Lanes3 e1 = load3(group.e1);
    const Lanes3 e2 = load3(group.e2);
    const Lanes3 p = cross3(d, e2);
    const __m128 det = dot3(e1, p);
    const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(int32_t(0x80000000u)));
    const __m128 absDet = _mm_andnot_ps(signBit, det);
    const __m128 threshold = _mm_mul_ps(ray.parallel, _mm_load_ps(group.crossLength));
    const __m128 parallelPass = _mm_cmpgt_ps(absDet, threshold);
    if (_mm_movemask_ps(parallelPass) == 0) return 0;
    const Lanes3 a = load3(group.a);
    const Lanes3 s{_mm_sub_ps(ray.origin[0], a.x), _mm_sub_ps(ray.origin[1], a.y), _mm_sub_ps(ray.origin[2], a.z)};
    const __m128 uTop = dot3(s, p);
    const Lanes3 q = cross3(s, e1);
    const __m128 vTop = dot3(d, q);
    {
        // Numerators with det's sign taken off: u = uTop / det = uSigned / |det|.
        const __m128 detSign = _mm_and_ps(det, signBit);
        const __m128 uSigned = _mm_xor_ps(uTop, detSign);
        const __m128 vSigned = _mm_xor_ps(vTop, detSign);
        const __m128 low = _mm_xor_ps(_mm_mul_ps(absDet, _mm_set1_ps(0x1p-16f)), signBit); // -|det| 2^-16
        const __m128 high = _mm_mul_ps(absDet, _mm_set1_ps(1.0f + 0x1p-16f));
        __m128 may = _mm_and_ps(parallelPass, _mm_cmpge_ps(uSigned, low));
        may = _mm_and_ps(may, _mm_cmpge_ps(vSigned, low));
        may = _mm_and_ps(may, _mm_cmple_ps(uSigned, high));
        may = _mm_and_ps(may, _mm_cmple_ps(_mm_add_ps(uSigned, vSigned), high));
        if (_mm_movemask_ps(may) == 0) return 0;
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 u = _mm_div_ps(uTop, det);
    __m128 pass = _mm_and_ps(parallelPass, _mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmple_ps(u, one)));
    const __m128 v = _mm_div_ps(vTop, det);
    pass = _mm_and_ps(pass, _mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmple_ps(_mm_add_ps(u, v), one)));
    if (_mm_movemask_ps(pass) == 0) return 0;
    const __m128 distance = _mm_div_ps(dot3(e2, q), det);
    pass = _mm_and_ps(pass, _mm_and_ps(_mm_cmpge_ps(distance, zero), _mm_cmple_ps(distance, _mm_set1_ps(reach))));
    _mm_storeu_ps(t, distance);
    return _mm_movemask_ps(pass);
}

} // namespace

/// The nearest candidate face met so far and how closely another contests it.
struct Nearest {
    float best;
    float limit; ///< contestReach(best): how far the walk still looks
    float runnerUp = kInfinity; ///< nearest distance of a candidate face other than the held one
    bool hit = false;
    uint32_t face = 0;
    const RayIndex::TriangleGroup* group = nullptr; ///< and lane: the edges of the face held
    int lane = 0;

    explicit Nearest(float maxDistance) : best(maxDistance), limit(contestReach(maxDistance)) {}

    void offer(float t, const RayIndex::TriangleGroup& at, int atLane) {
        if (hit && !(t < best)) {
            runnerUp = std::min(runnerUp, t);
            return;
        }
        if (hit) runnerUp = std::min(runnerUp, best);
        hit = true;
        best = t;
        limit = contestReach(best);
        face = at.face[atLane];
        group = &at;
        lane = atLane;
    }

    std::optional<CollisionHit> result(const SlabRay& ray) const {
        if (!hit) return CollisionHit{};
        if (runnerUp <= limit) return std::nullopt;
        // The group holds the face's edges as faceNormal makes them.
        const auto edge = [&](const float (&e)[3][4]) { return glm::vec3(e[0][lane], e[1][lane], e[2][lane]); };
        glm::vec3 normal = triangleNormal(edge(group->e1), edge(group->e2));
        if (glm::dot(normal, ray.direction) > 0.0f) normal = -normal;
        return CollisionHit{best, ray.origin + ray.direction * best, normal, face, -1, true};
    }
};

// Starts loading what a pushed child will read when it is taken: the
// memory latency of a large mesh overlaps with the work on nearer children.
void RayIndex::prefetch(const Pending& entry) const {
    const char* at = entry.count == 0 ? reinterpret_cast<const char*>(&nodes_[entry.child])
                                      : reinterpret_cast<const char*>(&groups_[entry.child]);
    const size_t bytes = entry.count == 0 ? sizeof(Node) : sizeof(TriangleGroup) * ((entry.count + 3) / 4);
    for (size_t offset = 0; offset < bytes && offset < 256; offset += 64) _mm_prefetch(at + offset, _MM_HINT_T0);
}

std::optional<CollisionHit> RayIndex::raycast(const CollisionMesh& mesh, uint8_t mask, const SlabRay& ray,
                                             float maxDistance) const {
    if (wide_)
        return ray.anyFlat ? walk<true, true>(mesh, mask, ray, maxDistance) : walk<false, true>(mesh, mask, ray, maxDistance);
    return ray.anyFlat ? walk<true, false>(mesh, mask, ray, maxDistance) : walk<false, false>(mesh, mask, ray, maxDistance);
}

__attribute__((always_inline)) inline void RayIndex::testLeaf(const CollisionMesh& mesh, uint8_t mask, const RayLanes& ray, float maxDistance,
                        const Pending& leaf, Nearest& nearest) const {
    const uint32_t groups = (leaf.count + 3) / 4;
    for (uint32_t g = leaf.child; g < leaf.child + groups; ++g) {
        const TriangleGroup& group = groups_[g];
        float t[4];
        int met = rayTriangles4(group, ray, std::min(maxDistance, nearest.limit), t);
        while (met != 0) {
            const int lane = __builtin_ctz(unsigned(met));
            met &= met - 1;
            if (!(t[lane] <= nearest.limit)) continue; // limit shrank within the group
            if (!mesh.isCandidate(mesh.faces[group.face[lane]], mask)) continue;
            nearest.offer(t[lane], group, lane);
        }
    }
}

// Depth first, nearest child first: a node with one passing child goes on
// to it directly, one with more pushes them farthest first (of equal
// entries the later child is taken first), sorting them in place on the
// stack, and takes the nearest.
template <bool AnyFlat, bool Wide>
std::optional<CollisionHit> RayIndex::walk(const CollisionMesh& mesh, uint8_t mask, const SlabRay& ray,
                                          float maxDistance) const {
    const RayLanes lanes(ray);
    Nearest nearest(maxDistance);
    std::array<Pending, kStackSize> stack;
    size_t size = 0;
    Pending current{rootChild_, 0, 0.0f};
    if (rootCount_ > 0) {
        const Span s = slab(ray, mesh.nodes[root_]);
        if (!spanPasses(s, nearest.limit)) return CollisionHit{};
        current = {rootChild_, rootCount_, s.near};
    }
    for (;;) {
        if (current.count == 0) {
            const Node& node = nodes_[current.child];
            float near[kWidth];
            int pass = 0;
            if constexpr (Wide)
                pass = slabsWide<AnyFlat>(node, ray, nearest.limit, near);
            else
                pass = slabAll<AnyFlat>(node, lanes, nearest.limit, near);
            if (pass != 0 && (pass & (pass - 1)) == 0) {
                const int i = __builtin_ctz(unsigned(pass));
                current = {node.child[i], node.count[i], near[i]};
                continue;
            }
            if (pass != 0) {
                size = pushSorted(node, pass, near, stack.data(), size);
                current = stack[--size];
                continue;
            }
        } else {
            testLeaf(mesh, mask, lanes, maxDistance, current, nearest);
        }
        // The next waiting child still within reach.
        do {
            if (size == 0) return nearest.result(ray);
            current = stack[--size];
        } while (!(current.near <= nearest.limit));
    }
}

size_t RayIndex::pushSorted(const Node& node, int pass, const float* near, Pending* stack, size_t size) const {
    const size_t base = size;
    while (pass != 0) {
        const int i = __builtin_ctz(unsigned(pass));
        pass &= pass - 1;
        const Pending entry{node.child[i], node.count[i], near[i]};
        if (prefetching_) prefetch(entry);
        size_t k = size++;
        while (k > base && stack[k - 1].near < entry.near) {
            stack[k] = stack[k - 1];
            --k;
        }
        stack[k] = entry;
    }
    return size;
}

} // namespace qz::collision
