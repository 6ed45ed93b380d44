#pragma once

// The attachment of the traversal states: whether it names a segment of its
// markup item (checked before the item is read), and setting it.

#include "collision/MarkupItem.h"
#include "game/world/player/PlayerState.h"

#include <cstddef>

namespace qz::game {

/// `item` is not null and has a segment `segment` (points segment and
/// segment + 1).
inline bool hasSegment(const formats::MarkupItem* item, int segment) {
    return item && segment >= 0 && size_t(segment) + 1 < item->points.size();
}

/// Attaches `s` across (not along) item `markup` at `param` along `segment`
/// on side `side`.
inline void setAttachment(PlayerState& s, int markup, int segment, float param, float side) {
    s.attachMarkup = markup;
    s.attachSegment = segment;
    s.attachParam = param;
    s.attachDir = side;
    s.attachFlag = false;
}

} // namespace qz::game
