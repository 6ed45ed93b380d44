#pragma once

// PDA map files ("pc-w\<unit>_map.drm") as the game writes them: section 0
// of type 13 (pdamap) whose word 0 points at the map record in section 1,
// the record's two arrays in the same section.

#include "support/archive/Drm.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qz::testkit {

struct PdaMapSpec {
    std::array<float, 3> corner0{0, 0, 0};
    std::array<float, 3> corner1{0, 0, 0};
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
};

/// The two sections: 0 the pdamap head, 1 the record (76 bytes) followed by
/// the vertices (16 bytes each) and the triangles (20 bytes each).
DrmFile pdaMapDrm(const PdaMapSpec& spec);
/// writeDrm of pdaMapDrm.
std::vector<uint8_t> pdaMapFile(const PdaMapSpec& spec);

} // namespace qz::testkit
