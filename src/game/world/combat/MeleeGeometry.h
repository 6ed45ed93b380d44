#pragma once

// The geometry the melee step, the carried objects and the released-object
// tracking share: a Damageable's vertical extent, the placed bounds of an
// attached collision piece and the collision vertices of an object model.

#include "game/combat/Damageable.h"

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace qz::collision {
struct CollisionPiece;
}
namespace qz::physics {
struct ObjectPhysics;
}

namespace qz::game {

/// An axis-aligned box, world units.
struct MeleeBox {
    glm::vec3 lo{0.0f};
    glm::vec3 hi{0.0f};
};

/// The point of `d`'s axis nearest to `p`: (d.x, d.y, p.z clamped to d's
/// feet .. feet + height).
glm::vec3 clampedToExtent(const Damageable& d, glm::vec3 p);
/// The distance from `p` to `d` with p's height clamped to d's extent.
float extentDistance(const Damageable& d, glm::vec3 p);
/// The bounds of the piece's vertices placed by its transform; empty for a
/// piece without a mesh or vertices.
std::optional<MeleeBox> pieceBounds(const collision::CollisionPiece& piece);
/// The distance from `p` to the nearest point of `box`.
float boxDistance(const MeleeBox& box, glm::vec3 p);
/// Every collision vertex of the model's solid primitives, each placed by
/// its segment's transform (model space).
std::vector<glm::vec3> modelCollisionVertices(const physics::ObjectPhysics& model);

} // namespace qz::game
