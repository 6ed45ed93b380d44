#include "render/camera/PortalCuller.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace qz::render {
namespace {

bool isEmpty(const glm::vec4& r) { return r.z <= r.x || r.w <= r.y; }

bool insideGrownBox(const std::array<glm::vec3, 4>& corners, const glm::vec3& p, float grow) {
    glm::vec3 lo = corners[0], hi = corners[0];
    for (const glm::vec3& c : corners) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    lo -= glm::vec3(grow);
    hi += glm::vec3(grow);
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

/// The NDC box of the part of the quad in front of the near plane, as
/// (x0, y0, x1, y1); empty when nothing lies in front.
glm::vec4 projectQuad(const std::array<glm::vec3, 4>& corners, const glm::mat4& viewProj) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    glm::vec4 box(kInf, kInf, -kInf, -kInf);
    auto add = [&box](const glm::vec4& clip) {
        const float x = clip.x / clip.w, y = clip.y / clip.w;
        box = glm::vec4(std::min(box.x, x), std::min(box.y, y), std::max(box.z, x),
                        std::max(box.w, y));
    };
    std::array<glm::vec4, 4> clip;
    for (int i = 0; i < 4; ++i) clip[i] = viewProj * glm::vec4(corners[i], 1.0f);
    for (int i = 0; i < 4; ++i) {
        const glm::vec4& a = clip[i];
        const glm::vec4& b = clip[(i + 1) % 4];
        const float da = a.z + a.w, db = b.z + b.w;
        if (da >= 0.0f) add(a);
        if ((da >= 0.0f) != (db >= 0.0f)) add(a + (b - a) * (da / (da - db)));
    }
    return box;
}

/// The walks already begun from each cell (below depth 0), a few per cell.
/// A walk from a cell at depth d with the rectangle R reaches nothing that a
/// walk from the same cell at a depth not above d with a rectangle holding R
/// does not reach too: every portal clamps to a rectangle at least as large,
/// the depth limit comes no sooner, and beyond the camera's own cell the
/// rules do not depend on the depth. Such a re-entry is therefore skipped;
/// the rectangles end the same as when every path is walked. Only the
/// exponential re-walking of the same cells through every path goes.
class WalkedSet {
public:
    static constexpr size_t kCells = 64;     ///< cells beyond are always walked
    static constexpr size_t kPerCell = 8;    ///< walks remembered per cell

    /// Whether a walk from `cell` at `depth` (at least 1) over the non-empty
    /// rectangle `r` is covered by one already begun.
    bool covered(size_t cell, size_t depth, const glm::vec4& r) const {
        if (cell >= kCells) return false;
        const std::array<Walk, kPerCell>& walks = walks_[cell];
        for (size_t i = 0; i < counts_[cell]; ++i)
            if (covers(walks[i], depth, r)) return true;
        return false;
    }

    /// Remembers a walk as it begins; walks it covers are forgotten, and when
    /// the cell's slots are full the oldest one makes room.
    void add(size_t cell, size_t depth, const glm::vec4& r) {
        if (cell >= kCells) return;
        std::array<Walk, kPerCell>& walks = walks_[cell];
        uint8_t& count = counts_[cell];
        uint8_t kept = 0;
        for (size_t i = 0; i < count; ++i)
            if (!covers(Walk{depth, r}, walks[i].depth, walks[i].rect)) walks[kept++] = walks[i];
        count = kept;
        if (count == kPerCell) {
            std::move(walks.begin() + 1, walks.end(), walks.begin());
            --count;
        }
        walks[count++] = Walk{depth, r};
    }

private:
    struct Walk {
        size_t depth;
        glm::vec4 rect;
    };

    static bool covers(const Walk& w, size_t depth, const glm::vec4& r) {
        return w.depth <= depth && w.rect.x <= r.x && w.rect.y <= r.y && w.rect.z >= r.z && w.rect.w >= r.w;
    }

    /// Only the counts start at zero: a walk slot is read once written, and
    /// leaving the slots unset keeps a culling pass from clearing them all.
    std::array<uint8_t, kCells> counts_{};
    std::array<std::array<Walk, kPerCell>, kCells> walks_;
};

/// One walk of the portal graph over a culler's cells and rectangles.
class Walker {
public:
    explicit Walker(PortalCuller& culler) : c_(culler) {}

    glm::vec4 visit(size_t cell, size_t depth, glm::vec2 lo, glm::vec2 hi) {
        if (cell >= c_.rects.size() || cell >= c_.cells.size()) return glm::vec4(1.0f, 1.0f, -1.0f, -1.0f);
        glm::vec4& rect = c_.rects[cell];
        const glm::vec4 walkRect(lo, hi);
        const bool remembered = depth > 0 && !isEmpty(walkRect);
        if (remembered && walked_.covered(cell, depth, walkRect)) return rect; // grows nothing either
        if (isEmpty(rect)) {
            rect = walkRect;
        } else if (hi.x > lo.x && hi.y > lo.y) {
            rect = glm::vec4(std::min(rect.x, lo.x), std::min(rect.y, lo.y), std::max(rect.z, hi.x),
                             std::max(rect.w, hi.y));
        }
        if (depth >= c_.cells.size()) return rect;
        if (remembered) walked_.add(cell, depth, walkRect);
        for (const Portal& portal : c_.cells[cell].portals) {
            if (portal.neighbour >= c_.cells.size()) continue;
            const bool behind = glm::dot(c_.eye - portal.corners[0], portal.normal) <= 0.0f;
            if (depth == 0) {
                if (insideGrownBox(portal.corners, c_.eye, c_.margin)) {
                    visit(portal.neighbour, 1, glm::vec2(-1.0f), glm::vec2(1.0f));
                    continue;
                }
                if (behind) {
                    if (insideGrownBox(portal.corners, c_.eye, PortalCuller::kBehindReach))
                        visit(portal.neighbour, 1, glm::vec2(-1.0f), glm::vec2(1.0f));
                    continue;
                }
            } else if (behind) {
                continue;
            }
            visitThrough(portal, depth, lo, hi);
        }
        return c_.rects[cell];
    }

private:
    void visitThrough(const Portal& portal, size_t depth, glm::vec2 lo, glm::vec2 hi) {
        const glm::vec4 box = projectQuad(portal.corners, c_.viewProj);
        const float x0 = std::max({-1.0f, box.x, lo.x});
        const float x1 = std::min({1.0f, box.z, hi.x});
        if (x0 >= x1) return;
        const float y0 = std::max({-1.0f, box.y, lo.y});
        const float y1 = std::min({1.0f, box.w, hi.y});
        if (y0 >= y1) return;
        visit(portal.neighbour, depth + 1, glm::vec2(x0, y0), glm::vec2(x1, y1));
    }

    PortalCuller& c_;
    WalkedSet walked_;
};

} // namespace

glm::vec4 PortalCuller::visit(size_t cell, size_t depth, glm::vec2 lo, glm::vec2 hi) {
    Walker walker(*this);
    return walker.visit(cell, depth, lo, hi);
}

} // namespace qz::render
