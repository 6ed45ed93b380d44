#pragma once

// The ledge catch search with its culling box made optional, to measure
// what the box saves; the movement code calls findLedgeGrab.

#include "game/world/player/LedgeGrab.h"

namespace qz::game {

/// findLedgeGrab; with `cull` false every ledge segment is examined, not
/// only those whose widened box meets the arc's. Same result either way.
LedgeGrabResult searchLedgeGrab(const Player& player, const LedgeGrabQuery& query, bool cull);

} // namespace qz::game
