#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace qz::game::ai {

/// The clip roles of an enemy type, in table order.
enum class EnemyClipRole : int {
    PassiveIdle = 0,
    AggressiveIdle = 1,
    Walk = 2,
    Run = 3,
    Attack = 4,
    HitReaction = 5,
    Death = 6,
    PoolSpawn = 7,
};
inline constexpr int kEnemyClipRoles = 8;

/// Per role, the clip names an enemy type takes its clip from: the first
/// name its animation set holds. Both "idle_aggresive" and "idle_aggressive"
/// are candidates (the game data spells it both ways).
extern const std::array<std::span<const std::string_view>, kEnemyClipRoles> kEnemyClipAlternatives;

/// The clip of `role` for an animation set: the first candidate for which
/// `has` is true; empty when none is (the role keeps no clip).
std::optional<std::string_view> pickEnemyClip(EnemyClipRole role, const std::function<bool(std::string_view)>& has);

/// A knock-down clip and the get-up clip that goes with it.
struct KnockPairNames {
    std::string_view knock;
    std::string_view getUp;
};

/// The knock-down pairs for hits from the front, in the order tried.
extern const std::array<KnockPairNames, 4> kKnockPairs;
/// The knock-down pairs for hits from behind, in the order tried.
extern const std::array<KnockPairNames, 3> kKnockRearPairs;

} // namespace qz::game::ai
