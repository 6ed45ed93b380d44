#pragma once

#include "formats/level/Level.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::formats {

/// The sparse height grid of a level unit: how high the covering surface
/// (a roof, an overhang) is above a point of unit space. Three levels: 16 x
/// 16 top cells of 32768 units, each naming a block of 16 x 16 cell groups
/// of 2048 units, each naming 8 x 8 heights of 256 units.
struct HeightGrid {
    /// Height of a cell with nothing above it.
    static constexpr int32_t kNone = -8000000;

    uint32_t flags = 0;                          ///< a word of the level settings, for the weather effects
    std::array<int32_t, 256> top{};              ///< per top cell its block, -1 none
    std::vector<std::array<int32_t, 256>> blocks; ///< per block cell its group of 64 in `cells`, -1 none
    std::vector<int32_t> cells;                  ///< groups of 64 heights, relative to origin.z
    glm::vec3 origin{0.0f};                      ///< the grid's origin in unit space

    /// The height stored for (x, y) of unit space, relative to origin.z:
    /// empty outside the grid (x or y minus the origin, truncated, outside
    /// [-262144, 262143]), where a level names no block or group (or one the
    /// grid does not hold), and for a cell holding kNone.
    std::optional<int32_t> heightAt(glm::vec2 xy) const;
};

/// The height grid the level record carries: its height index and origin,
/// with the settings word at 448 as `flags`.
HeightGrid heightGridOf(const Level& level);

} // namespace qz::formats
