#pragma once

// Level pieces for the traversal tests: floors and blocks with ledges on
// their edges, built on PlayerRig.

#include "PlayerRig.h"

#include <vector>

namespace qz::game::test {

/// The faces of a box from `lo` to `hi` (top and four sides).
inline void addBlock(std::vector<Triangle>& t, glm::vec3 lo, glm::vec3 hi) {
    addFloor(t, lo.x, lo.y, hi.x, hi.y, hi.z);
    addWall(t, {lo.x, lo.y}, {lo.x, hi.y}, lo.z, hi.z);
    addWall(t, {hi.x, lo.y}, {hi.x, hi.y}, lo.z, hi.z);
    addWall(t, {lo.x, lo.y}, {hi.x, lo.y}, lo.z, hi.z);
    addWall(t, {lo.x, hi.y}, {hi.x, hi.y}, lo.z, hi.z);
}

/// A ledge item (kind 1) through `points`.
inline formats::MarkupItem ledgeItem(std::vector<glm::vec3> points) {
    return formats::MarkupItem{.kind = 1, .points = std::move(points)};
}

/// A floor at z 0 and a block x 0 to 1000, y -1000 to 1000, `height` high,
/// whose x 0 top edge carries ledge 0 running -y (its top on the left).
struct BlockRig : PlayerRig {
    explicit BlockRig(float height = 600.0f) : height(height) {
        std::vector<Triangle> t = bigFloor();
        addBlock(t, {0, -1000, 0}, {1000, 1000, height});
        setMesh(t);
        mesh.markups = {ledgeItem({{0, 1000, height}, {0, -1000, height}})};
    }
    /// Hangs on ledge 0 at `param` from its first point (y 1000 - param).
    void hangAt(float param, int state = player_state::kHang) {
        PlayerState& p = s();
        p.state = state;
        p.attachMarkup = 0;
        p.attachSegment = 0;
        p.attachParam = param;
        p.attachDir = -1.0f;
        p.clip = "ledgeb_idle";
        player.snapToHang();
    }
    float height;
};

} // namespace qz::game::test
