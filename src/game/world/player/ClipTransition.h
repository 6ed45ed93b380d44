#pragma once

#include <string_view>

namespace qz::game {

/// The cross-fade and start time of a clip change.
struct ClipTransition {
    float blend = 0.0f;  ///< seconds the pose builder cross-fades from the previous clip
    double start = 0.0;  ///< seconds into the new clip it starts at; may be negative
};

/// The transition from clip `from` to clip `to`: the table's entry for
/// `to` (exact names; 3 frames of blend and start 0 when absent), with the
/// run-start, jump and wall-jump adjustments.
ClipTransition clipTransition(std::string_view from, std::string_view to);

/// The cycle group of a looping gait clip: 1 for "ng_run", "ng_walk" and
/// "sprint_loop", 2 for the three "swim_sub" clips, 0 for any other.
int clipCycleGroup(std::string_view clip);

} // namespace qz::game
