#include "importer/NamedEntry.h"

#include "vrx/NameHash.h"

namespace qz::importer {

std::optional<std::vector<uint8_t>> readNamedEntry(std::span<const OpenArchive* const> sets, std::string_view name) {
    const uint32_t hash = vrx::nameHash(name);
    for (auto set = sets.rbegin(); set != sets.rend(); ++set) {
        if (!*set) continue;
        const OpenArchive& archive = **set;
        const EntryRange range = findEntries(archive.index, hash);
        for (size_t i = range.first; i < range.first + range.count; ++i) {
            const vrx::ArchiveEntry& entry = archive.index.entries[i];
            if (!checkEntryParts(archive.parts, entry).empty()) continue;
            return readEntryRange(archive.parts, entry.size, entry.sector, 0, entry.size);
        }
    }
    return std::nullopt;
}

} // namespace qz::importer
