#pragma once

#include "formats/level/Level.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qz::game {

/// The level record of a unit as the unit loader uses it (the water look's
/// materials are not read: nothing of the world needs them).
formats::Level unitLevel(const vrx::Drm& unit);

/// The archive's object list ("\cr8\pc-w\objectlist.txt") as id to
/// lower-case name; empty when the archives do not hold it.
std::optional<std::map<uint16_t, std::string>> readObjectNames(const vrx::BigfileSet& bigfiles);

} // namespace qz::game
