#include "collision/CollisionMesh.h"
#include "collision/Triangle.h"

#include <glm/geometric.hpp>

namespace qz::collision {

bool CollisionMesh::isCandidate(const CollisionFace& face, uint8_t mask) const {
    if (face.flags & kFaceIgnored) return false;
    if ((face.categories & mask) == 0) return false;
    return face.group >= groupEnabled.size() || groupEnabled[face.group];
}

glm::vec3 CollisionMesh::faceNormal(uint32_t face) const {
    const CollisionFace& f = faces[face];
    const glm::vec3 a = vertices[f.a];
    return triangleNormal(vertices[f.b] - a, vertices[f.c] - a);
}

CollisionHit CollisionMesh::raycast(uint8_t mask, glm::vec3 origin, glm::vec3 direction, float maxDistance) const {
    return raycastPieces(mask, origin, direction, maxDistance, raycastStatic(mask, origin, direction, maxDistance));
}

CollisionHit CollisionMesh::raycastDefault(glm::vec3 origin, glm::vec3 direction, float maxDistance) const {
    return raycast(kDefaultRayMask, origin, direction, maxDistance);
}

} // namespace qz::collision
