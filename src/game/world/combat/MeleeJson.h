#pragma once

// The melee record's saved form (the "melee" value of the objects state).

#include "game/world/combat/CombatRecords.h"

#include <nlohmann/json.hpp>

namespace qz::game {

/// Every key of the record: maps as [uid, value] pairs in ascending uid
/// order, vectors as [x, y, z].
nlohmann::json meleeStateToJson(const MeleeState& m);
/// The record a saved value describes; a value that is not an object gives
/// the reset record. Throws std::runtime_error "melee move <n>" for a move
/// outside 0..9 and the JSON library's errors for values of a wrong type.
MeleeState meleeStateFromJson(const nlohmann::json& value);

} // namespace qz::game
