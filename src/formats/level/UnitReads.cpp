#include "formats/level/UnitReads.h"

#include "vrx/FormatError.h"

#include <limits>
#include <string>

namespace qz::formats {
namespace {

/// Offsets past the address range cannot be read; clamping keeps the
/// reader's bounds test failing for them.
size_t clamp(uint64_t offset) {
    return offset > std::numeric_limits<size_t>::max() ? std::numeric_limits<size_t>::max() : size_t(offset);
}

} // namespace

glm::vec3 readVec3(const SectionReader& reader, uint64_t offset) {
    return {reader.readF32(clamp(offset)), reader.readF32(clamp(offset + 4)), reader.readF32(clamp(offset + 8))};
}

glm::vec4 readVec4(const SectionReader& reader, uint64_t offset) {
    return {readVec3(reader, offset), reader.readF32(clamp(offset + 12))};
}

glm::mat4 readMat4(const SectionReader& reader, uint64_t offset) {
    glm::mat4 m(0.0f);
    for (int c = 0; c < 4; ++c) m[c] = readVec4(reader, offset + 16 * uint64_t(c));
    return m;
}

std::optional<vrx::Pointer> optionalPointer(const SectionReader& reader, uint64_t slot) {
    if (slot > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    const auto it = reader.pointers.find(static_cast<uint32_t>(slot));
    if (it == reader.pointers.end()) return std::nullopt;
    return it->second;
}

vrx::Pointer requiredPointer(const SectionReader& reader, uint64_t slot, const char* what) {
    if (slot <= std::numeric_limits<uint32_t>::max()) return reader.pointer(static_cast<uint32_t>(slot), what);
    throw vrx::FormatError(std::string("no relocated pointer for ") + what);
}

void requireArray(const SectionReader& reader, uint64_t offset, uint64_t count, uint64_t elementBytes) {
    const uint64_t size = reader.data().data.size;
    if (count == 0 || elementBytes == 0) return;
    // How many whole elements fit; the first one that does not is reported,
    // in the words of the reader's own read-past-end message.
    const uint64_t fitting = offset < size ? (size - offset) / elementBytes : 0;
    if (fitting >= count) return;
    const uint64_t first = offset + fitting * elementBytes;
    throw vrx::FormatError("section " + std::to_string(reader.section) + ": read past end at " + std::to_string(first));
}

} // namespace qz::formats
