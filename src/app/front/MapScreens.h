#pragma once

// The PDA map of a level unit: a triangle mesh in "pc-w\<unit>_map.drm"
// that the map view draws, and whose presence enables the PDA's map page.
// Read once per unit and kept.

#include "game/world/unit/UnitData.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

/// One unit's PDA map.
struct MapData {
    std::vector<glm::vec3> positions;                ///< the vertices, in file order
    std::vector<std::array<uint32_t, 3>> triangles;  ///< in file order; none with an index past the vertices
    glm::vec3 corner0{0.0f};                         ///< the map record's first corner vector
    glm::vec3 corner1{0.0f};                         ///< its second corner vector
};

/// The section type of a PDA map file's section 0.
inline constexpr uint8_t kPdaMapSection = 13;

/// The map of a map file's bytes; empty when the file is not a usable PDA
/// map (fewer than two sections, section 0 not a pdamap, a pointer missing,
/// an array past its section, or a malformed file).
std::optional<MapData> parseMapFile(std::vector<uint8_t> bytes);

/// The PDA maps by unit name, read from the archives on first use.
class MapScreens {
public:
    explicit MapScreens(const vrx::BigfileSet& archives) : archives_(archives) {}

    /// The map of `unit`, or null when it has none. A unit asked for again
    /// is answered from the cache (its absence included). Errors of the
    /// archive read itself propagate.
    const MapData* get(const game::UnitData& unit);

private:
    const vrx::BigfileSet& archives_;
    std::map<std::string, std::optional<MapData>> cache_;
};

} // namespace qz::app
