#include "formats/ShaderLib.h"

#include "vrx/ByteView.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <string>

namespace qz::formats {

namespace {

constexpr uint64_t kTableOffset = 12;
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
constexpr uint32_t kRecordHeader = 16;
/// Slot values count from this byte of the data.
constexpr uint64_t kRecordBase = 4;

/// The u32 at `offset`, or "shader lib truncated" when it does not fit.
uint32_t word(const uint8_t* data, size_t size, uint64_t offset) {
    if (!vrx::fits(size, offset, 4))
        throw vrx::FormatError("shader lib truncated");
    return vrx::loadU32(data + offset);
}

uint64_t loadU64(const uint8_t* p) { return uint64_t(vrx::loadU32(p)) | uint64_t(vrx::loadU32(p + 4)) << 32; }

/// The entry whose record starts at data offset `value` + 4.
ShaderLibEntry entryAt(const uint8_t* data, size_t size, uint32_t index, uint32_t value) {
    const uint64_t record = kRecordBase + value;
    const uint32_t sizeWord = word(data, size, record + 4);
    const uint32_t recordSize = sizeWord & 0xFFFF;
    if (recordSize < kRecordHeader || size - record < recordSize)
        throw vrx::FormatError("shader lib entry past section end");
    ShaderLibEntry entry;
    entry.index = index;
    entry.id = vrx::loadU32(data + record);
    entry.extra = static_cast<uint16_t>(sizeWord >> 16);
    entry.hash = loadU64(data + record + 8);
    entry.code = std::span<const uint8_t>(data + record + kRecordHeader, recordSize - kRecordHeader);
    return entry;
}

} // namespace

ShaderLib parseShaderLib(const uint8_t* data, size_t size) {
    ShaderLib lib;
    const uint32_t kind = word(data, size, 0);
    if (kind >= 2) throw vrx::FormatError("unknown shader lib kind " + std::to_string(kind));
    lib.kind = (kind & 1) != 0;
    lib.slotCount = word(data, size, 4) >> 2;

    // Only slots inside the data can be read; the table size is not trusted.
    lib.entries.reserve(std::min<uint64_t>(lib.slotCount, size / 4));
    for (uint32_t i = 0; i < lib.slotCount; ++i) {
        const uint32_t value = word(data, size, kTableOffset + 4 * uint64_t(i));
        if (value == kEmptySlot) continue;
        lib.entries.push_back(entryAt(data, size, i, value));
    }
    return lib;
}

} // namespace qz::formats
