#include "importer/ArchiveIndex.h"

#include <algorithm>
#include <stdexcept>

namespace qz::importer {

ArchiveIndex openArchiveIndex(const std::filesystem::path& indexPath, uint64_t partSize) {
    if (partSize == 0) throw std::invalid_argument("archive part size must not be 0");
    ArchiveIndex index(indexPath);
    index.partSize = partSize;
    return index;
}

EntryRange findEntries(const ArchiveIndex& index, uint32_t hash) {
    struct ByHash {
        bool operator()(const vrx::ArchiveEntry& e, uint32_t h) const { return e.nameHash < h; }
        bool operator()(uint32_t h, const vrx::ArchiveEntry& e) const { return h < e.nameHash; }
    };
    const auto [first, last] = std::equal_range(index.entries.begin(), index.entries.end(), hash, ByHash{});
    return EntryRange{size_t(first - index.entries.begin()), size_t(last - first)};
}

} // namespace qz::importer
