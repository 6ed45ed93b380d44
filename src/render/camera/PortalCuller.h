#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::render {

/// A portal of a cell: a world-space quad leading to another cell.
struct Portal {
    uint64_t neighbour = 0;              ///< cell index; at or beyond the cell count = none
    std::array<glm::vec3, 4> corners{};  ///< world space, in stored order
    glm::vec3 normal{0.0f};              ///< points to the side the portal is looked through from
};

/// One cell (one loaded unit) with its portals in the unit's order.
struct PortalCell {
    std::vector<Portal> portals;
};

/// Finds the screen rectangle through which every cell is seen by walking
/// the portal graph from the camera's cell. It refers to, and does not copy,
/// the caller's rectangles and cells. Rectangles are (x0, y0, x1, y1) in NDC
/// and empty when x1 <= x0 or y1 <= y0; the caller starts every one as
/// (1, 1, -1, -1).
struct PortalCuller {
    /// How far behind a portal of its own cell the camera may stand and
    /// still see through it with the full screen, world units.
    static constexpr float kBehindReach = 1500.0f;

    std::span<glm::vec4> rects;            ///< one per cell
    std::span<const PortalCell> cells;
    glm::vec3 eye{0.0f};                   ///< camera position, world space
    float margin = 0.0f;                   ///< camera-in-portal distance (2 x zNear)
    glm::mat4 viewProj{1.0f};              ///< projection x view, clip depth -1..1

    /// Grows the rectangle of `cell` by (lo, hi) and walks on through the
    /// cell's portals while `depth` is below the cell count (that limit ends
    /// cycles; there is no visited set), so that every cell's rectangle ends
    /// as the union of the rectangles of every path that reaches it. A path
    /// that enters a cell again at no smaller depth with a rectangle inside
    /// one already walked from that cell can add nothing and is not walked
    /// again. Returns the cell's rectangle. Allocates nothing.
    glm::vec4 visit(size_t cell, size_t depth, glm::vec2 lo, glm::vec2 hi);
};

} // namespace qz::render
