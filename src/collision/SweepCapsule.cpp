// Capsule sweeps: the swept box bounds the traversal, and each candidate
// face is met by conservative advancement.
#include "collision/CollisionMesh.h"
#include "collision/NodeStack.h"
#include "collision/PieceFrame.h"
#include "collision/Triangle.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace qz::collision {
namespace {

bool boxesOverlap(const BihNode& node, glm::vec3 boxMin, glm::vec3 boxMax) {
    return node.min.x <= boxMax.x && node.min.y <= boxMax.y && node.min.z <= boxMax.z && node.max.x >= boxMin.x &&
           node.max.y >= boxMin.y && node.max.z >= boxMin.z;
}

} // namespace

void sweepCapsuleFace(const CollisionMesh& mesh, SweepQuery& query, uint32_t face) {
    const CollisionFace& f = mesh.faces[face];
    const glm::vec3 va = mesh.vertices[f.a];
    const glm::vec3 vb = mesh.vertices[f.b];
    const glm::vec3 vc = mesh.vertices[f.c];
    float t = 0.0f;
    for (int step = 0; step < kSweepStepBudget; ++step) {
        const glm::vec3 A = query.a + query.motion * t;
        const glm::vec3 B = query.b + query.motion * t;
        const SegmentTriangleContact contact = segmentTriangle(A, B - A, va, vb, vc);
        const glm::vec3 g = contact.onSegment - contact.onTriangle;
        const float D = glm::length(g);
        glm::vec3 n = D > 0.0f ? g / D : mesh.faceNormal(face);
        const float gap = contact.distance - query.radius;
        if (gap <= kSweepTouchGap) {
            if (D == 0.0f) {
                const glm::vec3 centre = (query.a + query.b) * 0.5f + query.motion * t;
                if (glm::dot(n, centre - contact.onTriangle) < 0.0f) n = -n;
            }
            if (!query.result.hit || query.result.distance > t)
                query.result = {t, contact.onTriangle, n, face, -1, true};
            return;
        }
        const float approach = glm::dot(n, query.motion);
        if (!(approach < 0.0f)) return; // not approaching
        t += gap / -approach;
        if (!(t <= 1.0f)) return;
        if (query.result.hit && query.result.distance <= t) return; // cannot beat the contact held
    }
}

void CollisionMesh::sweepCapsuleInBox(SweepQuery& query, glm::vec3 boxMin, glm::vec3 boxMax) const {
    if (nodes.empty() || root >= nodes.size()) return;
    NodeStack stack(root);
    while (!stack.empty()) {
        const BihNode& node = nodes[stack.pop()];
        if (!boxesOverlap(node, boxMin, boxMax)) continue;
        if (!node.isLeaf()) {
            stack.push(node.first);
            stack.push(node.first + 1);
            continue;
        }
        for (uint32_t pos = node.first; pos < node.first + node.count; ++pos) {
            const uint32_t index = faceOrder[pos];
            if (isCandidate(faces[index], query.mask)) sweepCapsuleFace(*this, query, index);
        }
    }
}

CollisionHit CollisionMesh::sweepCapsule(uint8_t mask, glm::vec3 a, glm::vec3 b, float radius,
                                         glm::vec3 motion) const {
    if (nodes.empty()) return {};
    SweepQuery query{mask, a, b, motion, radius, {}};
    // The box reaches the touch gap beyond the radius as well: a face within
    // radius + gap counts as touched, so its leaf must not be pruned.
    const float reach = radius + kSweepTouchGap;
    const glm::vec3 lo = glm::min(glm::min(a, b), glm::min(a + motion, b + motion));
    const glm::vec3 hi = glm::max(glm::max(a, b), glm::max(a + motion, b + motion));
    sweepCapsuleInBox(query, lo - reach, hi + reach);
    return query.result;
}

CollisionHit CollisionMesh::sweepCapsulePieces(uint8_t mask, glm::vec3 a, glm::vec3 b, float radius, glm::vec3 motion,
                                               CollisionHit best) const {
    for (size_t i = 0; i < pieces.size(); ++i) {
        const CollisionPiece& piece = pieces[i];
        if (!piece.mesh) continue;
        const PieceFrame frame(piece.transform);
        const CollisionHit found = piece.mesh->sweepCapsule(mask, frame.pointToPiece(a), frame.pointToPiece(b), radius,
                                                            frame.vectorToPiece(motion));
        if (pieceHitWins(found, best)) best = frame.hitFromPiece(found, int32_t(i));
    }
    return best;
}

} // namespace qz::collision

namespace qz::collision {

CollisionHit CollisionMesh::sweepCapsuleDefault(glm::vec3 a, glm::vec3 b, float radius, glm::vec3 motion) const {
    return sweepCapsulePieces(kDefaultRayMask, a, b, radius, motion,
                              sweepCapsule(kDefaultRayMask, a, b, radius, motion));
}

} // namespace qz::collision
