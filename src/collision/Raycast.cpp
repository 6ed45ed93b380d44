// Ray casts: slab tests down the hierarchy, nearer child first, then the
// attached pieces in their own spaces.
#include "collision/CollisionMesh.h"
#include "collision/NodeStack.h"
#include "collision/PieceFrame.h"
#include "collision/RayIndex.h"
#include "collision/RaySlab.h"
#include "collision/Triangle.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::collision {
namespace {

// A node waiting on the stack with the slab values computed when its parent
// ordered it; they do not change, only `best` does.
struct PendingNode {
    uint32_t node;
    Span span;
};

// The walk over the hierarchy itself: nearer child first, on equal entries
// the right child; a later face at the same distance replaces an earlier one.
CollisionHit walkHierarchy(const CollisionMesh& mesh, uint8_t mask, const SlabRay& ray, float maxDistance) {
    const std::vector<BihNode>& nodes = mesh.nodes;
    const uint32_t root = mesh.root;
    CollisionHit result;
    float best = maxDistance;
    TraversalStack<PendingNode> stack({root, slab(ray, nodes[root])});
    while (!stack.empty()) {
        const PendingNode pending = stack.pop();
        const Span& s = pending.span;
        if (!spanPasses(s, best)) continue;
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
            const uint32_t index = mesh.faceOrder[pos];
            const CollisionFace& face = mesh.faces[index];
            if (!mesh.isCandidate(face, mask)) continue;
            const std::optional<float> t =
                rayTriangle(ray.origin, ray.direction, ray.length, mesh.vertices[face.a], mesh.vertices[face.b],
                            mesh.vertices[face.c]);
            if (!t || !(*t >= 0.0f && *t <= best)) continue;
            glm::vec3 normal = mesh.faceNormal(index);
            if (glm::dot(normal, ray.direction) > 0.0f) normal = -normal;
            result = {*t, ray.origin + ray.direction * *t, normal, index, -1, true};
            best = *t;
        }
    }
    return result;
}

// Whether the ray may meet the piece at all: its segment (in the piece's
// space a unit direction at most `limit` long) passes within the sphere
// around the piece's root box in the owning mesh's space. The sphere and the
// length are grown by the Frobenius norm of the transform's 3 x 3, a bound on
// how far it stretches, and a margin covers rounding, so a piece ruled out
// could not have been hit. A transform that is not finite is never ruled out.
bool pieceMayMeetRay(const CollisionPiece& piece, glm::vec3 origin, glm::vec3 direction, float limit) {
    const CollisionMesh& mesh = *piece.mesh;
    if (mesh.nodes.empty() || mesh.root >= mesh.nodes.size()) return false; // its raycastStatic finds nothing
    const glm::mat4& m = piece.transform;
    const float stretch = std::sqrt(glm::dot(glm::vec3(m[0]), glm::vec3(m[0])) +
                                    glm::dot(glm::vec3(m[1]), glm::vec3(m[1])) +
                                    glm::dot(glm::vec3(m[2]), glm::vec3(m[2])));
    const float length = glm::length(direction);
    const BihNode& box = mesh.nodes[mesh.root];
    const glm::vec3 centre = glm::vec3(m * glm::vec4((box.min + box.max) * 0.5f, 1.0f));
    const float radius = 0.5f * glm::distance(box.min, box.max) * stretch;
    const float reach = limit * stretch; // the piece-space limit is along a unit piece direction
    if (!std::isfinite(stretch) || !std::isfinite(radius) || !std::isfinite(reach) || !(length > 0.0f) ||
        !std::isfinite(centre.x + centre.y + centre.z))
        return true;
    const glm::vec3 unit = direction / length;
    const glm::vec3 toCentre = centre - origin;
    const float along = std::clamp(glm::dot(toCentre, unit), 0.0f, reach);
    const float miss = glm::distance(origin + unit * along, centre);
    const float margin = 1e-4f * (radius + glm::length(toCentre) + reach) + 1e-2f;
    return miss <= radius + margin;
}

} // namespace

CollisionHit CollisionMesh::raycastStatic(uint8_t mask, glm::vec3 origin, glm::vec3 direction,
                                          float maxDistance) const {
    const float length = glm::length(direction);
    if (!(length > 0.0f) || nodes.empty() || root >= nodes.size()) return {};
    const SlabRay ray(origin, direction / length);
    if (rayIndex && rayIndex->matches(*this)) {
        if (const std::optional<CollisionHit> hit = rayIndex->raycast(*this, mask, ray, maxDistance)) return *hit;
    }
    return walkHierarchy(*this, mask, ray, maxDistance);
}

CollisionHit CollisionMesh::raycastPieces(uint8_t mask, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                          CollisionHit best) const {
    const float limit = best.hit ? best.distance : maxDistance;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const CollisionPiece& piece = pieces[i];
        if (!piece.mesh || !pieceMayMeetRay(piece, origin, direction, limit)) continue;
        const PieceFrame frame(piece.transform);
        const CollisionHit found = piece.mesh->raycastStatic(mask, frame.pointToPiece(origin),
                                                             frame.vectorToPiece(direction), limit);
        if (pieceHitWins(found, best)) best = frame.hitFromPiece(found, int32_t(i));
    }
    return best;
}

} // namespace qz::collision
