#include "formats/level/LevelCells.h"

#include "formats/ReadBudget.h"
#include "formats/SectionRefs.h"
#include "formats/SectionString.h"
#include "formats/level/UnitReads.h"
#include "vrx/FormatError.h"

#include <cstring>
#include <map>
#include <utility>

namespace qz::formats {
namespace {

// Cell group data and its header.
constexpr uint64_t kHeaderSlot = 0;
constexpr uint64_t kStreamGroupListSlot = 8;
constexpr uint64_t kResourceTableSlot = 20;
constexpr uint64_t kImfListSlot = 24;
constexpr uint64_t kStreamGroupCountAt = 12;
constexpr uint64_t kImfCountAt = 28;

// Stream group record.
constexpr uint64_t kStreamGroupBytes = 20;
constexpr uint64_t kStreamGroupNameSlot = 12;
constexpr uint64_t kStreamGroupWordAt = 16;

// Cell resource table.
constexpr uint64_t kResourceEntriesAt = 4;
constexpr uint64_t kResourceEntryStride = 16;

// IMF record.
constexpr uint64_t kImfBytes = 112;
constexpr uint64_t kImfNameSlot = 68;
constexpr uint64_t kImfModelAt = 72;
constexpr uint64_t kImfTexturesAt = 76;

// Terrain record and portal record.
constexpr uint64_t kPortalCountAt = 2;
constexpr uint64_t kPortalsSlot = 4;
constexpr uint64_t kPortalBytes = 256;
constexpr size_t kPortalNameBytes = 128;
constexpr uint64_t kPortalWordsAt = 128;
constexpr uint64_t kPortalValue136At = 136;
constexpr uint64_t kBoxLowAt = 144;
constexpr uint64_t kBoxHighAt = 160;
constexpr uint64_t kCornersAt = 176;
constexpr uint64_t kCornerStride = 16;
constexpr uint64_t kNormalAt = 240;
constexpr uint64_t kPortalTailAt = 252;

// Height index.
constexpr uint32_t kHeightSlots = 256;
constexpr uint64_t kSamplesAt = 4;
constexpr int16_t kHoleDelta = -32767;
constexpr int32_t kHoleSample = -8000000;

const char kNamesExceedFile[] = "cell group data: names exceed the file";

/// A name the records point to, its bytes taken from `budget`: records may
/// all point at one long string, and the names kept must stay within a
/// small multiple of the file.
std::string budgetedName(const vrx::Drm& drm, vrx::Pointer name, ReadBudget& budget) {
    std::string text = readSectionString(drm, name.section, name.offset);
    budget.take(text.size(), 1);
    return text;
}

void readStreamGroups(SectionReaderCache& readers, const SectionReader& cell, uint64_t at, uint32_t count,
                      ReadBudget& names, Level& level) {
    if (count == 0) return;
    const vrx::Pointer list = requiredPointer(cell, at + kStreamGroupListSlot, "stream group list");
    const SectionReader& r = readers.emplace(list.section);
    requireArray(r, list.offset, count, kStreamGroupBytes);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t record = list.offset + kStreamGroupBytes * i;
        const std::optional<vrx::Pointer> name = optionalPointer(r, record + kStreamGroupNameSlot);
        r.readU32(record + kStreamGroupWordAt);
        if (name) level.streamGroups.push_back(budgetedName(readers.drm(), *name, names));
    }
}

void readCellResources(SectionReaderCache& readers, const SectionReader& cell, uint64_t at, Level& level) {
    const std::optional<vrx::Pointer> table = optionalPointer(cell, at + kResourceTableSlot);
    if (!table) return;
    const SectionReader& r = readers.emplace(table->section);
    const uint32_t count = r.readU32(table->offset);
    const vrx::Drm::Section& section = r.data();
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = table->offset + kResourceEntriesAt + kResourceEntryStride * i;
        // Entries past the section's end are never taken; neither are the
        // ones after them.
        if (!vrx::fits(section.data.size, entry, 4)) break;
        if (const std::optional<uint32_t> id = referencedId(section, entry, vrx::section::kRenderResource))
            level.cellResourceIds.push_back(*id);
    }
}

ImfPlacement readImf(const SectionReaderCache& readers, const SectionReader& r, uint64_t at, ReadBudget& names) {
    ImfPlacement imf;
    imf.transform = readMat4(r, at);
    if (const std::optional<vrx::Pointer> name = optionalPointer(r, at + kImfNameSlot))
        imf.name = budgetedName(readers.drm(), *name, names);
    imf.modelDtpId = r.readU32(at + kImfModelAt);
    for (size_t k = 0; k < imf.textureIds.size(); ++k)
        imf.textureIds[k] = referencedId(r.data(), at + kImfTexturesAt + 4 * k, vrx::section::kTexture).value_or(0);
    return imf;
}

void readImfs(SectionReaderCache& readers, const SectionReader& cell, uint64_t at, uint32_t count, ReadBudget& names,
              Level& level) {
    if (count == 0) return;
    const vrx::Pointer list = requiredPointer(cell, at + kImfListSlot, "IMF list");
    const SectionReader& r = readers.emplace(list.section);
    requireArray(r, list.offset, count, kImfBytes);
    level.imfPlacements.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        level.imfPlacements.push_back(readImf(readers, r, list.offset + kImfBytes * i, names));
}

std::string portalName(const SectionReader& r, uint64_t at) {
    const vrx::ByteView data = r.data().data;
    if (at >= data.size) throw vrx::FormatError("string pointer out of section");
    const char* begin = reinterpret_cast<const char*>(data.data) + at;
    const size_t available = data.size - size_t(at);
    const size_t scanned = std::min(available, kPortalNameBytes);
    const void* nul = std::memchr(begin, 0, scanned);
    if (nul) return std::string(begin, static_cast<const char*>(nul) - begin);
    if (scanned == kPortalNameBytes) throw vrx::FormatError("portal unit name not terminated");
    return std::string(begin, scanned);
}

StreamPortal readPortal(const SectionReader& r, uint64_t at, const glm::vec3& origin) {
    StreamPortal p;
    p.unitName = portalName(r, at);
    p.value128 = r.readU16(at + kPortalWordsAt);
    p.value130 = r.readU16(at + kPortalWordsAt + 2);
    p.value132 = r.readU16(at + kPortalWordsAt + 4);
    p.value136 = r.readF32(at + kPortalValue136At);
    p.boxLow = readVec3(r, at + kBoxLowAt) + origin;
    p.boxHigh = readVec3(r, at + kBoxHighAt) + origin;
    for (size_t k = 0; k < p.corners.size(); ++k) p.corners[k] = readVec3(r, at + kCornersAt + kCornerStride * k) + origin;
    p.normal = readVec3(r, at + kNormalAt);
    r.readF32(at + kPortalTailAt);
    return p;
}

std::array<int32_t, 64> readHeightBlock(const SectionReader& r, uint64_t at) {
    const uint32_t header = r.readU32(at);
    const int32_t base = static_cast<int32_t>(header) >> 8;
    std::array<int32_t, 64> samples;
    if ((header & 0xFF) != 0) {
        samples.fill(base);
        return samples;
    }
    for (size_t k = 0; k < samples.size(); ++k) {
        const int16_t delta = r.readI16(at + kSamplesAt + 2 * k);
        samples[k] = delta == kHoleDelta ? kHoleSample : base + delta;
    }
    return samples;
}

} // namespace

void readCellGroupData(SectionReaderCache& readers, vrx::Pointer cellGroup, Level& level) {
    const SectionReader& cell = readers.emplace(cellGroup.section);
    const uint64_t at = cellGroup.offset;
    const vrx::Pointer header = requiredPointer(cell, at + kHeaderSlot, "cell group header");
    const SectionReader& h = readers.emplace(header.section);
    const uint32_t streamGroups = h.readU32(uint64_t(header.offset) + kStreamGroupCountAt);
    const uint32_t imfs = h.readU32(uint64_t(header.offset) + kImfCountAt);
    ReadBudget names(readers.drm().bytes.size(), kNamesExceedFile);
    readStreamGroups(readers, cell, at, streamGroups, names, level);
    readCellResources(readers, cell, at, level);
    readImfs(readers, cell, at, imfs, names, level);
}

std::vector<StreamPortal> readStreamPortals(SectionReaderCache& readers, vrx::Pointer terrain,
                                            const glm::vec3& unitOrigin) {
    const SectionReader& t = readers.emplace(terrain.section);
    const int16_t count = t.readI16(uint64_t(terrain.offset) + kPortalCountAt);
    if (count <= 0) return {};
    const vrx::Pointer list = requiredPointer(t, uint64_t(terrain.offset) + kPortalsSlot, "stream unit portals");
    const SectionReader& r = readers.emplace(list.section);
    requireArray(r, list.offset, uint64_t(count), kPortalBytes);
    std::vector<StreamPortal> portals;
    portals.reserve(size_t(count));
    for (int16_t i = 0; i < count; ++i) portals.push_back(readPortal(r, list.offset + kPortalBytes * uint64_t(i), unitOrigin));
    return portals;
}

void readHeightIndex(SectionReaderCache& readers, vrx::Pointer table, Level& level) {
    const SectionReader& roots = readers.emplace(table.section);
    std::map<std::pair<uint32_t, uint32_t>, int32_t> blocks; ///< (section, offset) to heightBlocks index
    for (uint32_t i = 0; i < kHeightSlots; ++i) {
        const std::optional<vrx::Pointer> page = optionalPointer(roots, table.offset + 4 * uint64_t(i));
        if (!page) continue;
        level.heightRoots[i] = static_cast<int32_t>(level.heightPages.size());
        std::array<int32_t, 256> entries;
        entries.fill(-1);
        const SectionReader& p = readers.emplace(page->section);
        for (uint32_t j = 0; j < kHeightSlots; ++j) {
            const std::optional<vrx::Pointer> block = optionalPointer(p, page->offset + 4 * uint64_t(j));
            if (!block) continue;
            const auto key = std::make_pair(block->section, block->offset);
            auto it = blocks.find(key);
            if (it == blocks.end()) {
                level.heightBlocks.push_back(readHeightBlock(readers.emplace(block->section), block->offset));
                it = blocks.emplace(key, static_cast<int32_t>(level.heightBlocks.size() - 1)).first;
            }
            entries[j] = it->second;
        }
        level.heightPages.push_back(entries);
    }
}

} // namespace qz::formats
