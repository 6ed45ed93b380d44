#pragma once

#include "physics/engine/Shape.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace qz::collision {
struct CollisionMesh;
}

namespace qz::physics {

struct ObjectPhysics;

/// A mesh shape of every face of the mesh, vertices moved by `transform`
/// and taken to metres; null when the mesh has no faces or no triangle
/// survives sanitising.
ShapeRef makeMeshShape(const collision::CollisionMesh& mesh, const glm::mat4& transform);

/// The compound of a model's usable primitives (solid, bit 0x40 of the first
/// attribute clear, not a sphere whose third attribute is 2; every primitive
/// when none is usable), placed relative to `origin` (game units, model
/// space), with its centre of mass declared at `origin`. A model without
/// primitives gets a 20-unit sphere 20 units above its origin. Never null:
/// a model whose numbers do not make a shape gets a plain 20-unit sphere.
ShapeRef makeModelShape(const ObjectPhysics& model, glm::vec3 origin);

} // namespace qz::physics
