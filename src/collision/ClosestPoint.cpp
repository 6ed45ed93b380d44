// Closest points: box-distance pruning down the hierarchy, then the
// attached pieces in their own spaces.
#include "collision/CollisionMesh.h"
#include "collision/NodeStack.h"
#include "collision/PieceFrame.h"
#include "collision/Triangle.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>

namespace qz::collision {
namespace {

float squaredDistanceToBox(glm::vec3 p, const BihNode& node) {
    const glm::vec3 d = glm::clamp(p, node.min, node.max) - p;
    return glm::dot(d, d);
}

} // namespace

CollisionHit CollisionMesh::closestPointStatic(uint8_t mask, glm::vec3 point, float maxDistance) const {
    CollisionHit result;
    if (nodes.empty() || root >= nodes.size()) return result;
    float best2 = maxDistance * maxDistance;

    NodeStack stack(root);
    while (!stack.empty()) {
        const BihNode& node = nodes[stack.pop()];
        if (!(squaredDistanceToBox(point, node) <= best2)) continue;
        if (!node.isLeaf()) {
            stack.push(node.first);
            stack.push(node.first + 1);
            continue;
        }
        for (uint32_t pos = node.first; pos < node.first + node.count; ++pos) {
            const uint32_t index = faceOrder[pos];
            const CollisionFace& face = faces[index];
            if (!isCandidate(face, mask)) continue;
            const glm::vec3 c = closestPointOnTriangle(point, vertices[face.a], vertices[face.b], vertices[face.c]);
            const glm::vec3 d = point - c;
            const float d2 = glm::dot(d, d);
            if (!(d2 <= best2)) continue;
            const float distance = std::sqrt(d2);
            const glm::vec3 normal = distance > 0.0f ? d / distance : faceNormal(index);
            result = {distance, c, normal, index, -1, true};
            best2 = d2;
        }
    }
    return result;
}

CollisionHit CollisionMesh::closestPoint(uint8_t mask, glm::vec3 point, float maxDistance) const {
    CollisionHit best = closestPointStatic(mask, point, maxDistance);
    const float limit = best.hit ? best.distance : maxDistance;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const CollisionPiece& piece = pieces[i];
        if (!piece.mesh) continue;
        const PieceFrame frame(piece.transform);
        const CollisionHit found = piece.mesh->closestPointStatic(mask, frame.pointToPiece(point), limit);
        if (pieceHitWins(found, best)) best = frame.hitFromPiece(found, int32_t(i));
    }
    return best;
}

} // namespace qz::collision
