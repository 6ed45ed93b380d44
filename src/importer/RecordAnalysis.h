#pragma once

#include "importer/DrmProbe.h"
#include "importer/PartFiles.h"
#include "importer/StringScan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::importer {

/// What one archive entry is, as the record analysis found it.
struct RecordAnalysis {
    /// "error" (its part is missing or too short), "CDRM", "DRM", "FSB4",
    /// "!WAR", "PNG", "Mus!", "MUL?" or "unknown".
    std::string kind = "unknown";
    std::string magic;                     ///< hexBytes of the first (up to) four bytes
    std::string error;                     ///< message of the failure, empty when none
    std::optional<DrmSummary> drm;         ///< complete header summary of a DRM or CDRM entry
    std::vector<std::string> musicNames;   ///< music folder names of a "Mus!" entry

    friend bool operator==(const RecordAnalysis&, const RecordAnalysis&) = default;
};

/// Bytes of an entry read to decide its kind.
inline constexpr uint64_t kRecordHeadBytes = 64;
/// Bytes of a music script searched for music names.
inline constexpr uint64_t kMusicScanBytes = 1024 * 1024;

/// Analyses one entry of a set. Without `deep` a CDRM entry is unpacked only
/// as far as its DRM header reaches; with it every DRM and CDRM entry is read,
/// unpacked and checked whole, and its name-like strings go into `strings`.
/// Failures never escape: they become `error`, keeping the kind reached.
RecordAnalysis analyseRecord(const PartFiles& parts, const vrx::ArchiveEntry& entry, bool deep, StringSet& strings);

/// The record phase of one set: one analysis per index entry, in index
/// order, on stringSets.size() worker threads; worker t adds harvested
/// strings to stringSets[t] only. Throws std::invalid_argument when
/// `stringSets` is empty. The results do not depend on the thread count.
std::vector<RecordAnalysis> analyseRecords(const ArchiveIndex& index, const PartFiles& parts, bool deep,
                                           std::vector<StringSet>& stringSets);

} // namespace qz::importer
