#pragma once

#include "physics/engine/Shape.h"

#include <LinearMath/btTransform.h>

namespace qz::physics {

/// The part of a shape below a horizontal water surface.
struct Submerged {
    float volume = 0.0f;            ///< m³
    btVector3 centre{0, 0, 0};      ///< centre of buoyancy (of the submerged volume), world, m
};

/// The volume of `shape`, placed in the world by `transform`, below the
/// plane z = `surface` (metres), and its centroid. Spheres are cut exactly
/// (spherical caps); boxes as their twelve triangles and capsules as a
/// closed mesh of 32 × 32 segments scaled to the capsule's volume, both
/// clipped by the plane and summed as tetrahedra on a point of the plane.
/// Compounds and offset shapes add up their children; meshes hold no
/// volume.
Submerged submergedPart(const Shape& shape, const btTransform& transform, float surface);

} // namespace qz::physics
