#pragma once

#include "save/SaveRecord.h"

namespace qz::game {
class World;
}

namespace qz::save {

/// The save record of `world`: the player (position and fall start made
/// relative to his unit's offset, ledge and water volume as references,
/// the controller record), the camera angles, the full runtime state, the
/// checkpoint and the held snapshot, the sets, counters, outfit, health,
/// tailoring, the component states and the reveal map. Reads only. Throws
/// SaveError "capture needs a streaming World" without a loaded unit;
/// std::out_of_range for a player unit index outside the loaded units.
SaveRecord capture(const game::World& world);

} // namespace qz::save
