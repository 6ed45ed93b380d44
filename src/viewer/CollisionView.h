#pragma once

#include "collision/CollisionMesh.h"
#include "render/RenderCommon.h"
#include "viewer/ViewerOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::viewer {

/// Debug-line colours of the collision view (the renderer's RGBA8 with red
/// in the lowest byte).
inline constexpr uint32_t kIgnoredFaceColour = 0xff808080; ///< faces with flag 0x40
inline constexpr uint32_t kGroupFaceColour = 0xffff00ff;   ///< faces of a terrain group other than 0
inline constexpr uint32_t kFaceColour = 0xff2020ff;        ///< the other faces
inline constexpr uint32_t kMarkupKind1Colour = 0xff00ffff;
inline constexpr uint32_t kMarkupKind14Colour = 0xffffff00;
inline constexpr uint32_t kMarkupColour = 0xff0080ff;      ///< markup of every other kind
/// Height of the vertical tick drawn at every markup point, world units.
inline constexpr float kMarkupTick = 40.0f;

/// The collision mesh as debug lines: per face, in face order, its edges
/// a-b, b-c, c-a; then per markup polyline, in order, a line between each
/// pair of consecutive points followed by a tick from every point up by
/// kMarkupTick. A face naming a vertex the mesh lacks is skipped.
std::vector<render::LineSegment> collisionLines(const collision::CollisionMesh& mesh);

/// What `--show-collision` shows: the lines and the summary line
/// "collision: <faces> faces, <polylines> markup polylines" (empty, with no
/// lines, when the view failed).
struct CollisionView {
    std::vector<render::LineSegment> lines;
    std::string summary;
};

/// Reads `options.drm` from `options.gameDir` and builds its unit collision
/// (`qz::formats::loadUnitCollision`, whose warnings are appended to
/// `warnings`). Any failure appends "--show-collision: <drm>: <reason>" to
/// `warnings` and gives an empty view.
CollisionView loadCollisionView(const ViewerOptions& options, std::vector<std::string>& warnings);

} // namespace qz::viewer
