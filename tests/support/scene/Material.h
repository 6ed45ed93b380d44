#pragma once

#include "support/archive/Drm.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One 16-byte stage record of a material section: texture id at 0, param
/// at 8, kind at 12, sampler at 13, u16 extra at 14 (bytes 4-7 filler).
struct MaterialStage {
    uint32_t texture = 0;
    uint32_t param = 0;
    uint8_t kind = 0;
    uint8_t sampler = 0;
    uint16_t extra = 0;
};

/// A material section (type 10): a 116-byte header, then the stage records,
/// the pixel constants and the vertex constants, each array relocated from
/// its header slot. Header: pixel library id at 48, vertex library id at 52,
/// alpha mode at 56, flags at 64, alpha reference at 76, the group-2 stage
/// count (A) at 80, the first group-1 (B) and first group-2 (C) record
/// indices at 81 and 82, stage pointer at 84, u32 pixel constant count at
/// 88, pixel constant pointer at 92, u16 vertex constant count at 104,
/// vertex constant pointer at 108. Every byte the header does not define
/// holds filler.
struct MaterialSection {
    uint32_t id = 0;
    uint32_t pixelLibrary = 0;
    uint32_t vertexLibrary = 0;
    uint32_t alphaMode = 0;
    uint32_t flags = 0;
    uint8_t alphaRef = 0;
    uint8_t group2Count = 0; ///< A
    uint8_t group1First = 0; ///< B
    uint8_t group2First = 0; ///< C
    std::vector<MaterialStage> stages; ///< all written, whatever A, B and C say
    bool stagePointer = true;
    std::vector<uint32_t> pixelConstants;  ///< four words a register
    std::optional<uint32_t> pixelCount;    ///< written instead of pixelConstants.size() / 4
    bool pixelPointer = true;
    std::vector<uint32_t> vertexConstants; ///< four words a register
    std::optional<uint16_t> vertexCount;   ///< written instead of vertexConstants.size() / 4
    bool vertexPointer = true;
};

DrmSection materialSection(const MaterialSection& material);

/// A shaderlib section (type 9) holding `data` (see writeShaderLib).
DrmSection shaderLibSection(uint32_t id, std::vector<uint8_t> data);

} // namespace qz::testkit
