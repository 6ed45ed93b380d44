#pragma once

// The joint limits a save or snapshot keeps: the hinge limits scripts set
// and the objects whose limits they switched off.

#include <map>
#include <set>

namespace qz::game {

/// The hinge limits of a runtime object ("hingeLimits", "limitsOff").
struct HingeLimits {
    std::map<int, float> lower; ///< radians, by uid
    std::map<int, float> upper; ///< radians, by uid
    std::set<int> limitsOff;    ///< uids whose hinge limits are switched off
};

} // namespace qz::game
