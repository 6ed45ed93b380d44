#pragma once

#include <cstdint>

namespace qz::collision {

/// One collision triangle of a CollisionMesh.
struct CollisionFace {
    uint32_t a = 0;          ///< first vertex, an index into CollisionMesh::vertices
    uint32_t b = 0;          ///< second vertex
    uint32_t c = 0;          ///< third vertex
    uint8_t flags = 0;       ///< bit 0x40: the face takes part in no query; other bits from the level data
    uint8_t categories = 0;  ///< category bits; a query's mask must share one of them
    uint16_t attributes = 0; ///< from the level data, carried unchanged
    uint8_t surface = 0;     ///< surface code from the level data, carried unchanged
    uint16_t group = 0;      ///< terrain group; indexes groupEnabled and groupTable
};

/// Face flag: the face is ignored by every query.
constexpr uint8_t kFaceIgnored = 0x40;

} // namespace qz::collision
