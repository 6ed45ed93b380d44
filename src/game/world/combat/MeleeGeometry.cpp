#include "game/world/combat/MeleeGeometry.h"

#include "collision/CollisionMesh.h"
#include "physics/model/ObjectPhysics.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <algorithm>

namespace qz::game {

glm::vec3 clampedToExtent(const Damageable& d, glm::vec3 p) {
    const glm::vec3 at = d.position();
    return {at.x, at.y, std::min(at.z + d.height(), std::max(at.z, p.z))};
}

float extentDistance(const Damageable& d, glm::vec3 p) { return glm::distance(p, clampedToExtent(d, p)); }

std::optional<MeleeBox> pieceBounds(const collision::CollisionPiece& piece) {
    if (!piece.mesh || piece.mesh->vertices.empty()) return std::nullopt;
    MeleeBox box{glm::vec3(piece.transform * glm::vec4(piece.mesh->vertices.front(), 1.0f)), {}};
    box.hi = box.lo;
    for (const glm::vec3& v : piece.mesh->vertices) {
        const glm::vec3 w(piece.transform * glm::vec4(v, 1.0f));
        box.lo = glm::min(box.lo, w);
        box.hi = glm::max(box.hi, w);
    }
    return box;
}

float boxDistance(const MeleeBox& box, glm::vec3 p) { return glm::distance(p, glm::clamp(p, box.lo, box.hi)); }

std::vector<glm::vec3> modelCollisionVertices(const physics::ObjectPhysics& model) {
    std::vector<glm::vec3> out;
    for (size_t k = 0; k < model.segments.size(); ++k) {
        const std::shared_ptr<collision::CollisionMesh> mesh = model.collisionMesh(int(k));
        if (!mesh) continue;
        for (const glm::vec3& v : mesh->vertices) out.emplace_back(model.segments[k] * glm::vec4(v, 1.0f));
    }
    return out;
}

} // namespace qz::game
