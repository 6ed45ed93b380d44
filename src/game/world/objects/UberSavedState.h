#pragma once

#include <nlohmann/json.hpp>

namespace qz::game {

class World;

/// Applies the saved uber state `saved` to uber object `uid`, which
/// uberObject has just made (its uberData_ entry is engaged and its
/// run-time sections are fresh). The whole value is read and checked first:
/// a "sections" array that does not fit the block (its count, a state or
/// transition outside the section) or a value of the wrong type changes
/// nothing but one line of the World's load warnings, and the result is
/// false (the caller enters the default states). True when applied.
bool applySavedUberState(World& world, int uid, const nlohmann::json& saved);

} // namespace qz::game
