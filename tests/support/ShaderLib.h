#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One entry record of a shader library.
struct ShaderLibRecord {
    uint32_t id = 0;
    uint16_t extra = 0;  ///< high 16 bits of the size word
    uint64_t key = 0;    ///< the 64-bit key at record offset 8
    std::vector<uint8_t> code;
    /// Low 16 bits of the size word instead of 16 + code.size().
    std::optional<uint16_t> recordSize;
};

/// The data of a shaderlib section: kind word, table size (4 bytes per slot),
/// a word not read, one word per slot (0xFFFFFFFF for an empty slot, else the
/// record's data offset minus 4), then the records end to end in slot order:
/// id, size word, 64-bit key, code.
std::vector<uint8_t> writeShaderLib(uint32_t kind, const std::vector<std::optional<ShaderLibRecord>>& slots);

} // namespace qz::testkit
