#pragma once

// Whether an attachment names a segment of its markup item: the check every
// traversal state makes before it reads the item.

#include "collision/MarkupItem.h"

#include <cstddef>

namespace qz::game {

/// `item` is not null and has a segment `segment` (points segment and
/// segment + 1).
inline bool hasSegment(const formats::MarkupItem* item, int segment) {
    return item && segment >= 0 && size_t(segment) + 1 < item->points.size();
}

} // namespace qz::game
