#pragma once

// What the player has collected and found, and the objects play has born:
// the share of the progress a checkpoint snapshot keeps.

#include <array>
#include <set>

namespace qz::game {

/// The pickups taken, the found counters and the born objects.
struct Finds {
    std::set<int> collected; ///< uids of collected pickups (and of the uber blasts' spent keys)
    std::set<int> born;      ///< uids of objects born during play
    /// Found relics, treasures and health packs, by reward kind 0, 1, 2.
    /// The third is also the health packs the player carries: a kind-2
    /// pickup adds one and the heal action takes one.
    std::array<int, 3> found{};
    friend bool operator==(const Finds&, const Finds&) = default;
};

} // namespace qz::game
