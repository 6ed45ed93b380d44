#pragma once

// Saving the running game into a slot and loading a slot back into it: the
// quick save and load (slot "quick"), the autosave and the save menu's
// numbered slots. Both run on the game thread between ticks, report every
// failure in one line on the standard error stream and never throw.

#include "save/SaveRecord.h"
#include "save/SaveStorage.h"

#include <filesystem>
#include <string>

namespace qz::game {
class World;
}

namespace qz::save {

/// Writes `world` into slot `slot` of savesDir(): header line and body,
/// replaced atomically with the old file kept as ".bak". False, after
/// "qz-game: save refused: Vessra is dead" for a dead player or "qz-game:
/// save failed: <reason>"; true after the player state line "saved <path>".
bool saveToSlot(const game::World& world, const std::string& slot);

/// The same into `dir`, the atomic writer's steps reported to `hook`.
bool saveToSlot(const game::World& world, const std::string& slot, const std::filesystem::path& dir,
                const AtomicWriteHook& hook = {});

/// Loads slot `slot` of savesDir() (its ".bak" when the file is damaged)
/// into `world`: enters the saved unit and places the player (a save taken
/// in the air resumes at its checkpoint), then the counters, sets, script
/// runtime, enemies, vehicles, combat, objects, the held snapshot and
/// health. True after the player state line "loaded <path>" (with " (from
/// .bak)"); false after "qz-game: load failed: <reason>". A failure before
/// the unit entry leaves the World as it was; one after it puts back what
/// the World held before the load.
bool loadFromSlot(game::World& world, const std::string& slot);

/// The same from `dir`.
bool loadFromSlot(game::World& world, const std::string& slot, const std::filesystem::path& dir);

/// Applies `record` to `world` as loadFromSlot does after reading it;
/// throws what the steps throw. `resumeInAir` false places the player from
/// the record even when it was saved in a jump or a fall (putting back the
/// World's own capture after a failed load).
void applyRecord(game::World& world, const SaveRecord& record, bool resumeInAir = true);

/// Prints "qz-game: <text>: unit <unit> state <state> pos <x y z> (unit
/// frame) yaw <yaw> clip <clip> t <time> checkpoint <id>" on the standard
/// error stream.
void logPlayerState(const char* text, const game::World& world);

/// The text of that line, without the prefix and the line feed.
std::string playerStateLine(const char* text, const game::World& world);

} // namespace qz::save
