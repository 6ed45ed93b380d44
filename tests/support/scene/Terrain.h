#pragma once

#include "support/archive/Drm.h"
#include "support/scene/VertexFormat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One 16-byte vertex buffer record and its stored vertices.
struct TerrainBuffer {
    uint32_t format = 0;           ///< index of its vertex format record
    uint32_t vertexCount = 0;
    std::vector<uint8_t> vertices{}; ///< stored vertex bytes
};

/// One 32-byte group record.
struct TerrainGroup {
    uint32_t material = 0; ///< index into the material id list
    uint32_t buffer = 0;   ///< vertex buffer index
    uint8_t flags = 0;     ///< bit 2 no shadow, bit 1 shadow-only
    std::array<int32_t, 4> textures{-1, -1, -1, -1}; ///< indices into the texture id list
};

/// One 8-byte chunk record of a cell's chunk list.
struct TerrainChunk {
    uint16_t group = 0;
    uint16_t count = 0;  ///< indices
    uint32_t first = 0;  ///< into the index array
};

/// One 32-byte cell record.
struct TerrainCell {
    std::array<float, 3> centre{};
    std::array<float, 3> half{};  ///< half extents
    int chunkList = -1;           ///< index into Terrain::chunkLists; -1: table entry 0
};

/// A terrain render resource: pointers at 4 (header), 8 (texture id list)
/// and 12 (material id list); the 88-byte header; cells, groups, vertex
/// formats end to end, vertex buffer records, the chunk table, chunk lists,
/// the 16-bit index array and each buffer's vertices, all placed from the
/// header. Counts can be overridden to write files a reader must reject.
struct Terrain {
    bool headerPointer = true;
    std::vector<StoredLayout> formats{};
    std::vector<TerrainBuffer> buffers{};
    std::vector<TerrainGroup> groups{};
    std::vector<TerrainCell> cells{};
    std::vector<std::vector<TerrainChunk>> chunkLists{}; ///< cells may share a list
    std::vector<uint16_t> indices{};
    std::optional<uint32_t> indexCount{};
    std::optional<uint32_t> cellCount{};
    std::optional<uint32_t> groupCount{};
    std::optional<uint32_t> formatCount{};
    std::optional<uint32_t> bufferCount{};
    std::optional<std::vector<uint32_t>> textures{};  ///< no pointer when unset
    std::optional<std::vector<uint32_t>> materials{}; ///< no pointer when unset
};

/// A written terrain and where its parts lie in the data.
struct TerrainImage {
    DrmSection section;
    uint32_t header = 0;     ///< H
    uint32_t cells = 0;      ///< data offset of cell record 0
    uint32_t groups = 0;
    uint32_t buffers = 0;
    uint32_t chunkTable = 0;
    uint32_t indices = 0;
    std::vector<uint32_t> chunkLists{}; ///< data offset of each list
};

/// The terrain as a render-resource section of resource type 24.
TerrainImage writeTerrain(uint32_t id, const Terrain& terrain);

} // namespace qz::testkit
