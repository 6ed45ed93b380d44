#pragma once

#include "game/world/unit/UnitData.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qz::game {

/// One unit of the World's loaded set: the unit and where it is placed.
struct LoadedUnit : UnitData {
    glm::vec3 offset{0.0f};     ///< world position of the unit's origin
    /// Index of the unit's first item in the World's merged markup list; set
    /// by every rebuild of the merged collision.
    std::size_t markupBase = 0;
};

/// A unit asked for by portal streaming that joins the loaded set at its
/// due tick.
struct UnitTransition {
    std::string unit;           ///< the unit to join
    std::string from;           ///< the focus unit at the request: the unit it is paired with
    std::uint64_t dueTick = 0;  ///< the World's ticks at the request plus 60

    friend bool operator==(const UnitTransition&, const UnitTransition&) = default;
};

/// A merged markup item named independently of the merged numbering:
/// {unit name, index in that unit's markup list}, or {"@" + decimal object
/// uid, the item's number on that object}.
struct MarkupRef {
    std::string unit;
    int index = 0;

    friend bool operator==(const MarkupRef&, const MarkupRef&) = default;
};

} // namespace qz::game
