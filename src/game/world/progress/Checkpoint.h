#pragma once

// The checkpoint the player reached last: where restoring the snapshot enters.

#include <string>

namespace qz::game {

/// Where restoring the checkpoint enters: a checkpoint marker of a unit,
/// or the object a script's checkpoint event named.
struct Checkpoint {
    std::string unit; ///< the unit of the checkpoint (of the object, for a script's checkpoint)
    int intro = 0;    ///< the checkpoint's uid
    friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
};

} // namespace qz::game
