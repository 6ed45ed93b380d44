#pragma once

// The calls into the save code (the world snapshot and save slots),
// which is not built yet: what the World asks of it
// (WorldSaveSeams, a base of World) and what the game program asks
// (ProgramSaveSeams, held in the program's GameSeams). The save code
// replaces each with real members or functions of the same names.

#include "game/world/seams/SeamCall.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace qz::game {

class World;

/// What the World asks of the save code.
struct WorldSaveSeams {
    /// The world's state JSON, and its application from heldSnapshot.
    SeamCall<nlohmann::json()> snapshot;
    SeamCall<void()> restoreSnapshot;
};

/// What the game program asks of the save code.
struct ProgramSaveSeams {
    /// Writes the world to save slot `slot`; false when refused or failed
    /// (the save code reports why).
    SeamCall<bool(World& world, const std::string& slot)> saveToSlot;
    /// Loads save slot `slot` into the world; false when it failed.
    SeamCall<bool(World& world, const std::string& slot)> loadFromSlot;
};

} // namespace qz::game
