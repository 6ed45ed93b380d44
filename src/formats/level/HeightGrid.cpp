#include "formats/level/HeightGrid.h"

#include <cmath>

namespace qz::formats {

std::optional<int32_t> HeightGrid::heightAt(glm::vec2 xy) const {
    constexpr double kLow = -262144.0, kHigh = 262143.0;
    const double fx = std::trunc(double(xy.x) - double(origin.x));
    const double fy = std::trunc(double(xy.y) - double(origin.y));
    if (!(fx >= kLow && fx <= kHigh && fy >= kLow && fy <= kHigh)) return std::nullopt;
    const int32_t dx = int32_t(fx), dy = int32_t(fy);
    const int32_t block = top[size_t(((dy + 262144) >> 15) * 16 + ((dx + 262144) >> 15))];
    if (block < 0 || size_t(block) >= blocks.size()) return std::nullopt;
    const int32_t group = blocks[size_t(block)][size_t(((dy >> 7) & 0xF0) | ((dx >> 11) & 0xF))];
    if (group < 0 || size_t(group) >= cells.size() / 64) return std::nullopt;
    const int32_t h = cells[size_t(group) * 64 + size_t((((dy >> 8) & 7) << 3) | ((dx >> 8) & 7))];
    if (h == kNone) return std::nullopt;
    return h;
}

HeightGrid heightGridOf(const Level& level) {
    HeightGrid grid;
    grid.flags = level.settingsWord448;
    grid.top = level.heightRoots;
    grid.blocks = level.heightPages;
    grid.cells.reserve(level.heightBlocks.size() * 64);
    for (const auto& block : level.heightBlocks) grid.cells.insert(grid.cells.end(), block.begin(), block.end());
    grid.origin = level.unitOrigin;
    return grid;
}

} // namespace qz::formats
