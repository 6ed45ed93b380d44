#pragma once

// "--show-collision": the world's collision mesh and markup polylines as
// debug lines, rebuilt at start-up and after every render-scene rebuild,
// never per frame.

#include "render/RenderCommon.h"

#include <cstdint>
#include <vector>

namespace qz::collision {
struct CollisionMesh;
}

namespace qz::app {

/// Line colours (RGBA8, red in the lowest byte).
inline constexpr uint32_t kIgnoredFaceLine = 0xff808080;  ///< grey: a face with flag 0x40
inline constexpr uint32_t kFaceLine = 0xff2020ff;         ///< red: every other face
inline constexpr uint32_t kMarkupKind1Line = 0xff00ffff;  ///< yellow: markup of kind 1
inline constexpr uint32_t kMarkupLine = 0xff0080ff;       ///< orange: markup of any other kind

/// Replaces `lines` with the collision view of `mesh`: per face, in order,
/// its edges first to second, second to third, third to first vertex (a
/// face naming a vertex the mesh lacks is skipped); then per markup
/// polyline, in order, one line between each pair of consecutive points
/// (not closed; fewer than two points give none).
void collisionLines(const collision::CollisionMesh& mesh, std::vector<render::LineSegment>& lines);

} // namespace qz::app
