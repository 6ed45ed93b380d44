#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::formats {

/// One compiled shader program of a shader library.
struct ShaderLibEntry {
    uint32_t index = 0; ///< the table slot the entry was found in
    uint32_t id = 0;    ///< the record's id word
    uint16_t extra = 0; ///< high 16 bits of the record's size word
    uint64_t hash = 0;  ///< 64-bit key by which materials name the program
    /// The program byte code, pointing into the section data (record size - 16
    /// bytes); valid only while the section file that holds it lives.
    std::span<const uint8_t> code;
};

/// The table of a shaderlib section.
struct ShaderLib {
    bool kind = false;      ///< bit 0 of the kind word (0 or 1)
    uint32_t slotCount = 0; ///< table size in bytes / 4, rounded down
    std::vector<ShaderLibEntry> entries; ///< one per non-empty slot, in slot order
};

/// Splits the data of one shaderlib section into its programs without
/// copying them. Throws FormatError "shader lib truncated", "unknown shader
/// lib kind <kind>" or "shader lib entry past section end"; never returns a
/// partial table.
ShaderLib parseShaderLib(const uint8_t* data, size_t size);

} // namespace qz::formats
