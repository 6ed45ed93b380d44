#include "importer/Extract.h"

#include "importer/ArchiveIndex.h"
#include "importer/DrmProbe.h"
#include "importer/PartFiles.h"
#include "importer/Text.h"
#include "vrx/FormatError.h"
#include "vrx/NameHash.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace qz::importer {
namespace {

struct ArchiveRow {
    const char* label;
    const char* file;
};
constexpr std::array<ArchiveRow, 2> kSearchOrder = {{{"patch", "patch.000"}, {"bigfile", "bigfile.000"}}};

bool isCdrmContainer(const std::vector<uint8_t>& bytes) {
    return bytes.size() > 15 && std::memcmp(bytes.data(), "CDRM", 4) == 0;
}

} // namespace

uint32_t parseTarget(const std::string& target) {
    if (!target.starts_with("0x") && !target.starts_with("0X")) return vrx::nameHash(target);
    const std::string rest = target.substr(2);
    size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(rest, &used, 16);
    } catch (const std::out_of_range&) {
        throw std::runtime_error("bad hash " + target);
    }
    if (used != rest.size() || value > 0xFFFFFFFFul) throw std::runtime_error("bad hash " + target);
    return uint32_t(value);
}

ExtractedEntry extractEntry(const std::filesystem::path& gameDir, uint32_t hash, std::optional<uint32_t> specMask,
                            bool raw) {
    for (const ArchiveRow& row : kSearchOrder) {
        const std::filesystem::path path = gameDir / row.file;
        if (!std::filesystem::exists(path)) continue;
        const ArchiveIndex index = openArchiveIndex(path, kExtractPartSize);
        const EntryRange range = findEntries(index, hash);
        const auto first = index.entries.begin() + std::ptrdiff_t(range.first);
        const auto last = first + std::ptrdiff_t(range.count);
        const auto chosen = std::find_if(first, last, [&](const vrx::ArchiveEntry& e) {
            return !specMask || e.specMask == *specMask;
        });
        if (chosen == last) continue;

        uint64_t partCount = 0;
        for (const vrx::ArchiveEntry& e : index.entries)
            partCount = std::max(partCount, uint64_t(e.sector) * vrx::Archive::kSectorSize / kExtractPartSize + 1);
        const PartFiles parts = openPartFiles(index, partCount);
        if (const std::string problem = checkEntryParts(parts, *chosen); !problem.empty())
            throw vrx::FormatError(problem);

        ExtractedEntry entry{row.label, hash, chosen->specMask, range.count, {}};
        entry.bytes = readEntryRange(parts, chosen->size, chosen->sector, 0, chosen->size);
        if (!raw && isCdrmContainer(entry.bytes)) entry.bytes = unpackCdrm(entry.bytes);
        return entry;
    }
    std::string message = "no record for " + hex32(hash);
    if (specMask) message += " with spec mask " + hex32(*specMask);
    throw std::runtime_error(message);
}

} // namespace qz::importer
