// Ray casts: slab tests down the hierarchy, nearer child first, then the
// attached pieces in their own spaces.
#include "collision/CollisionMesh.h"
#include "collision/NodeStack.h"
#include "collision/PieceFrame.h"
#include "collision/Triangle.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::collision {
namespace {

constexpr float kTinyComponent = 1e-20f;

// A normalised ray with the reciprocals of its direction components, tiny
// components replaced by 1e-20 with their sign (so -0 becomes -1e-20).
struct Ray {
    glm::vec3 origin;
    glm::vec3 direction;
    float length;
    glm::vec3 reciprocal;
    /// Per axis: the component was replaced, the ray runs within one plane
    /// of that axis.
    bool flat[3] = {false, false, false};
    bool anyFlat = false;

    Ray(glm::vec3 o, glm::vec3 unitDirection)
        : origin(o), direction(unitDirection), length(glm::length(unitDirection)) {
        for (int i = 0; i < 3; ++i) {
            float c = unitDirection[i];
            if (std::fabs(c) <= kTinyComponent) {
                c = std::copysign(kTinyComponent, c);
                flat[i] = true;
                anyFlat = true;
            }
            reciprocal[i] = 1.0f / c;
        }
    }
};

struct Span {
    float near;
    float far;
};

// Entry and exit parameters of the ray through a box; entry raised to 0.
//
// On an axis whose component was replaced by 1e-20 the products stand for
// plus or minus infinity, except where the origin lies exactly on the box's
// face on that axis: there the product is 0 and would end (or, for -1e-20,
// begin) the slab at the origin, losing the faces that lie in that plane.
// Such an axis therefore counts as an unbounded slab when the origin lies
// within [min, max] and as a miss otherwise.
Span slab(const Ray& ray, const BihNode& node) {
    const glm::vec3 t1 = (node.min - ray.origin) * ray.reciprocal;
    const glm::vec3 t2 = (node.max - ray.origin) * ray.reciprocal;
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        if (ray.anyFlat && ray.flat[i]) {
            if (ray.origin[i] >= node.min[i] && ray.origin[i] <= node.max[i]) continue;
            return {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
        }
        const float lo = t1[i] < t2[i] ? t1[i] : t2[i];
        const float hi = t1[i] < t2[i] ? t2[i] : t1[i];
        if (lo > tNear) tNear = lo;
        if (hi < tFar) tFar = hi;
    }
    if (tNear < 0.0f) tNear = 0.0f;
    return {tNear, tFar};
}

// A node waiting on the stack with the slab values computed when its parent
// ordered it; they do not change, only `best` does.
struct PendingNode {
    uint32_t node;
    Span span;
};

// Ordering value of a child: its entry, or +infinity when the ray leaves the
// box (or passes best) before entering it.
float childEntry(const Span& s, float best) {
    return s.near > std::min(s.far, best) ? std::numeric_limits<float>::infinity() : s.near;
}

} // namespace

CollisionHit CollisionMesh::raycastStatic(uint8_t mask, glm::vec3 origin, glm::vec3 direction,
                                          float maxDistance) const {
    CollisionHit result;
    const float length = glm::length(direction);
    if (!(length > 0.0f) || nodes.empty() || root >= nodes.size()) return result;
    const Ray ray(origin, direction / length);

    float best = maxDistance;
    TraversalStack<PendingNode> stack({root, slab(ray, nodes[root])});
    while (!stack.empty()) {
        const PendingNode pending = stack.pop();
        const Span& s = pending.span;
        if (!(s.near <= s.far && s.near <= best && std::isfinite(s.near))) continue;
        const BihNode& node = nodes[pending.node];
        if (!node.isLeaf()) {
            const PendingNode left{node.first, slab(ray, nodes[node.first])};
            const PendingNode right{node.first + 1, slab(ray, nodes[node.first + 1])};
            if (childEntry(right.span, best) > childEntry(left.span, best)) {
                stack.push(right);
                stack.push(left);
            } else {
                stack.push(left);
                stack.push(right);
            }
            continue;
        }
        for (uint32_t pos = node.first; pos < node.first + node.count; ++pos) {
            const uint32_t index = faceOrder[pos];
            const CollisionFace& face = faces[index];
            if (!isCandidate(face, mask)) continue;
            const std::optional<float> t =
                rayTriangle(ray.origin, ray.direction, ray.length, vertices[face.a], vertices[face.b], vertices[face.c]);
            if (!t || !(*t >= 0.0f && *t <= best)) continue;
            glm::vec3 normal = faceNormal(index);
            if (glm::dot(normal, ray.direction) > 0.0f) normal = -normal;
            result = {*t, ray.origin + ray.direction * *t, normal, index, -1, true};
            best = *t;
        }
    }
    return result;
}

CollisionHit CollisionMesh::raycastPieces(uint8_t mask, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                          CollisionHit best) const {
    const float limit = best.hit ? best.distance : maxDistance;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const CollisionPiece& piece = pieces[i];
        if (!piece.mesh) continue;
        const PieceFrame frame(piece.transform);
        const CollisionHit found = piece.mesh->raycastStatic(mask, frame.pointToPiece(origin),
                                                             frame.vectorToPiece(direction), limit);
        if (pieceHitWins(found, best)) best = frame.hitFromPiece(found, int32_t(i));
    }
    return best;
}

} // namespace qz::collision
