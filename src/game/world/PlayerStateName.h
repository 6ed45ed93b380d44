#pragma once

#include <string_view>

namespace qz::game {

/// Number of the player's movement states; states are numbered 0 to
/// kPlayerStateCount - 1.
inline constexpr int kPlayerStateCount = 45;

/// The name of movement state `state` ("idle", "walk", ... "knocked"), as
/// saves and the game's log write it; "unknown" for a number outside
/// 0..44.
std::string_view playerStateName(int state);

/// The state number whose name is exactly `name` (case-sensitive); -1 when
/// no state has that name ("unknown" included).
int playerStateNumber(std::string_view name);

} // namespace qz::game
