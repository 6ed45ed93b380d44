#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace qz::collision {

/// Reorders `items` so that position `rank` holds the item whose key has
/// that rank, with no greater key before it and no smaller key after it (a
/// selection, not a sort; equal keys may end on either side). A key that is
/// not a number orders as +infinity, so malformed coordinates still give a
/// strict weak ordering.
template <class Key>
void selectByKey(std::span<uint32_t> items, size_t rank, Key key) {
    const auto ordered = [&](uint32_t item) {
        const float k = key(item);
        return std::isnan(k) ? std::numeric_limits<float>::infinity() : k;
    };
    std::nth_element(items.begin(), items.begin() + std::ptrdiff_t(rank), items.end(),
                     [&](uint32_t x, uint32_t y) { return ordered(x) < ordered(y); });
}

/// The split axis of the hierarchy builders for a box of the given extents:
/// x when its extent is at least y's and z's, otherwise y when at least
/// z's, otherwise z.
template <class Vec>
int largestAxis(const Vec& extent) {
    if (extent.x >= extent.y && extent.x >= extent.z) return 0;
    if (extent.y >= extent.z) return 1;
    return 2;
}

} // namespace qz::collision
