#pragma once

#include "importer/NamedEntry.h"

#include "vrx/NameHash.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace qz::importer::test {

/// Opens the set whose index is `base` the way a scan does: the index, then
/// every part that some entry starts in.
inline OpenArchive openSet(const std::filesystem::path& base, uint64_t partSize = 0x7FF00000) {
    ArchiveIndex index = openArchiveIndex(base, partSize);
    uint64_t partCount = 0;
    for (const vrx::ArchiveEntry& e : index.entries)
        partCount = std::max(partCount, uint64_t(e.sector) * 2048 / partSize + 1);
    PartFiles parts = openPartFiles(index, partCount);
    return OpenArchive{std::move(index), std::move(parts)};
}

/// Position of the first entry named `name`.
inline size_t entryOf(const ArchiveIndex& index, std::string_view name) {
    const EntryRange range = findEntries(index, vrx::nameHash(name));
    if (range.count == 0) throw std::runtime_error("no entry " + std::string(name));
    return range.first;
}

} // namespace qz::importer::test
