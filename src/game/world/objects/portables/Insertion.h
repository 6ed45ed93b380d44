#pragma once

// Where an inserted portable object sits.

#include <cstdint>

namespace qz::game {

/// Where an inserted portable object sits.
struct Insertion {
    int32_t receiverUid = 0;  ///< the object it sits in
    int32_t markupIndex = -1; ///< the pole markup item the object tick made for it, -1 none
    int32_t section = -1;     ///< the receiver's uber section holding it, -1 the receiver's own model
};

} // namespace qz::game
