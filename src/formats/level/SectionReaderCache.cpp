#include "formats/level/SectionReaderCache.h"

#include "formats/level/UnitReads.h"

#include <algorithm>

namespace qz::formats {
namespace {

constexpr uint64_t kListFlagAt = 2;
constexpr uint64_t kListCountAt = 4;
constexpr uint64_t kListIndicesSlot = 8;
constexpr uint32_t kMaxListIndices = 16;

} // namespace

const SectionReader& SectionReaderCache::emplace(unsigned section) {
    const auto it = readers_.find(section);
    if (it != readers_.end()) return it->second;
    return readers_.emplace(section, SectionReader::make(*drm_, section)).first->second;
}

IntroIndexList SectionReaderCache::get(vrx::Pointer at) {
    const SectionReader& reader = emplace(at.section);
    IntroIndexList list;
    list.flag = reader.readU8(at.offset + kListFlagAt);
    const uint32_t count = reader.readU32(at.offset + kListCountAt);
    const std::optional<vrx::Pointer> indices = optionalPointer(reader, uint64_t(at.offset) + kListIndicesSlot);
    if (!indices) return list;
    const SectionReader& values = emplace(indices->section);
    const uint32_t n = std::min(count, kMaxListIndices);
    list.indices.reserve(n);
    for (uint32_t i = 0; i < n; ++i) list.indices.push_back(values.readI32(indices->offset + 4 * uint64_t(i)));
    return list;
}

} // namespace qz::formats
