#pragma once

// Each level's prize and the reward objects found in it.

#include <vector>

namespace qz::game {

/// A level's prize and its reward uids.
struct LevelRewards {
    int rewardId = 0;       ///< uid of the level's prize (a health upgrade); 0 none
    std::vector<int> items; ///< uids of the level's reward objects; from 2^29 up born objects
};

/// The reward table slot of `level` clamped to 0..7.
const LevelRewards& levelRewards(int level);

} // namespace qz::game
