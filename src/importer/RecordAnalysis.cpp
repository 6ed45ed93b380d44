#include "importer/RecordAnalysis.h"

#include "importer/ParallelFor.h"
#include "importer/Text.h"
#include "vrx/ByteView.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace qz::importer {
namespace {

constexpr uint64_t align16(uint64_t x) { return (x + 15) & ~uint64_t(15); }

bool startsWith(std::span<const uint8_t> head, const char (&prefix)[5]) {
    return head.size() >= 4 && std::memcmp(head.data(), prefix, 4) == 0;
}

bool inRange(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }

/// Header mode for a CDRM entry: unpacks blocks only until the DRM header,
/// its section table and both dependency blocks are complete.
DrmSummary probeCdrmHeader(const PartFiles& parts, const vrx::ArchiveEntry& e) {
    const std::vector<uint8_t> head = readEntryRange(parts, e.size, e.sector, 0, 16);
    const uint32_t blocks = vrx::loadU32(head.data() + 8);
    if (blocks == 0 || (e.size - 16) / 8 < blocks) throw vrx::FormatError("CDRM block table truncated");
    const std::vector<uint8_t> table = readEntryRange(parts, e.size, e.sector, 16, uint64_t(blocks) * 8);

    DrmSummary summary;
    for (uint32_t j = 0; j < blocks; ++j) summary.unpackedSize += vrx::loadU32(table.data() + 8 * size_t(j)) >> 8;

    std::vector<uint8_t> unpacked;
    uint64_t start = align16(16 + 8 * uint64_t(blocks));
    for (uint32_t j = 0; j < blocks; ++j) {
        const uint32_t record = vrx::loadU32(table.data() + 8 * size_t(j));
        const uint32_t stored = vrx::loadU32(table.data() + 8 * size_t(j) + 4);
        if (start + stored > e.size) throw vrx::FormatError("CDRM block " + std::to_string(j) + " truncated");
        const std::vector<uint8_t> block = readEntryRange(parts, e.size, e.sector, start, stored);
        vrx::appendCdrmBlock(record, block, j, unpacked);
        start = align16(start + stored);
        if (probeDrmHeader(unpacked, summary) == 0) return summary;
    }
    throw vrx::FormatError("DRM header exceeds CDRM payload");
}

/// Reads the whole entry, checks it as a section file and summarises it;
/// with `strings` also harvests the unpacked bytes.
DrmSummary summariseWholeDrm(const PartFiles& parts, const vrx::ArchiveEntry& e, StringSet* strings) {
    ValidatedDrm file = validateDrm(readEntryRange(parts, e.size, e.sector, 0, e.size));
    DrmSummary summary;
    summary.version = file.version;
    summary.sectionCount = file.sectionCount;
    summary.unpackedSize = file.bytes.size();
    probeDrmHeader(file.bytes, summary);
    if (strings) harvestStrings(file.bytes, *strings);
    return summary;
}

/// Steps after the part check; may throw, leaving `result` as far as it got.
void analyse(const PartFiles& parts, const vrx::ArchiveEntry& e, bool deep, StringSet& strings,
             RecordAnalysis& result) {
    const std::vector<uint8_t> head = readEntryRange(parts, e.size, e.sector, 0, kRecordHeadBytes);
    const size_t n = head.size();
    result.magic = hexBytes(std::span(head).first(std::min<size_t>(n, 4)));

    if (n >= 16 && vrx::isCdrm(head)) {
        result.kind = "CDRM";
        result.drm = deep ? summariseWholeDrm(parts, e, &strings) : probeCdrmHeader(parts, e);
        return;
    }
    if (n >= 24 && vrx::loadU32(head.data()) == 19 && vrx::loadU32(head.data() + 12) == 0) {
        result.kind = "DRM";
        result.drm = summariseWholeDrm(parts, e, deep ? &strings : nullptr);
        return;
    }
    if (n < 4) return;
    if (startsWith(head, "FSB4")) {
        result.kind = "FSB4";
    } else if (startsWith(head, "!WAR")) {
        result.kind = "!WAR";
    } else if (startsWith(head, "\x89PNG")) {
        result.kind = "PNG";
    } else if (startsWith(head, "Mus!")) {
        result.kind = "Mus!";
        result.musicNames = musicNames(readEntryRange(parts, e.size, e.sector, 0, kMusicScanBytes));
    } else if (n >= 16 && e.size >= 2048 && inRange(vrx::loadU32(head.data()), 8000, 96000) &&
               inRange(vrx::loadU32(head.data() + 12), 1, 12)) {
        result.kind = "MUL?";
    }
}

} // namespace

RecordAnalysis analyseRecord(const PartFiles& parts, const vrx::ArchiveEntry& entry, bool deep, StringSet& strings) {
    RecordAnalysis result;
    if (std::string problem = checkEntryParts(parts, entry); !problem.empty()) {
        result.kind = "error";
        result.error = std::move(problem);
        return result;
    }
    try {
        analyse(parts, entry, deep, strings, result);
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

std::vector<RecordAnalysis> analyseRecords(const ArchiveIndex& index, const PartFiles& parts, bool deep,
                                           std::vector<StringSet>& stringSets) {
    if (stringSets.empty()) throw std::invalid_argument("record analysis needs one string set per thread");
    std::vector<RecordAnalysis> results(index.entries.size());
    parallelFor(results.size(), uint32_t(stringSets.size()), [&](uint64_t i, uint32_t thread) {
        results[i] = analyseRecord(parts, index.entries[i], deep, stringSets[thread]);
    });
    return results;
}

} // namespace qz::importer
