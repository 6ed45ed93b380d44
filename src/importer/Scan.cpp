#include "importer/Scan.h"

#include "importer/ArchiveIndex.h"
#include "importer/FileEntry.h"
#include "importer/FileWalk.h"
#include "importer/GameExe.h"
#include "importer/HashDb.h"
#include "importer/InstallNames.h"
#include "importer/Manifest.h"
#include "importer/NameRecovery.h"
#include "importer/NamedEntry.h"
#include "importer/PartFiles.h"
#include "importer/RecordAnalysis.h"
#include "importer/Text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qz::importer {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using KindCounts = std::map<std::string, uint64_t>;

/// The archive sets of an install, in the order they are scanned and listed.
struct ArchiveSetRow {
    const char* name;
    const char* firstPart;
};
constexpr std::array<ArchiveSetRow, 2> kArchiveSets = {{{"bigfile", "bigfile.000"}, {"patch", "patch.000"}}};

/// One archive set for the whole run of a scan.
struct ArchiveScan {
    std::string name;
    fs::path firstPart;
    std::optional<OpenArchive> archive; ///< set when the index was read
    uint64_t partCount = 0;             ///< parts the index needs
    std::vector<RecordAnalysis> results; ///< one per index entry
    std::string error;                   ///< why the set is unusable; empty when it was read
};

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

uint32_t threadCount(uint32_t requested) {
    if (requested != 0) return requested;
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string scanTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return utcTimestamp(uint32_t(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}

uint64_t partsNeeded(const ArchiveIndex& index, uint64_t partSize) {
    uint64_t count = 0;
    for (const vrx::ArchiveEntry& e : index.entries)
        count = std::max(count, uint64_t(e.sector) * vrx::Archive::kSectorSize / partSize + 1);
    return count;
}

ArchiveScan openSet(const fs::path& gameDir, const ArchiveSetRow& row, uint64_t partSize) {
    ArchiveScan set;
    set.name = row.name;
    set.firstPart = gameDir / row.firstPart;
    if (!fs::exists(set.firstPart)) {
        set.error = std::string(row.firstPart) + " missing";
        return set;
    }
    try {
        ArchiveIndex index = openArchiveIndex(set.firstPart, partSize);
        set.partCount = partsNeeded(index, partSize);
        PartFiles parts = openPartFiles(index, set.partCount);
        set.archive = OpenArchive{std::move(index), std::move(parts)};
    } catch (const std::exception& e) {
        set.error = e.what();
    }
    return set;
}

nlohmann::json countsObject(const KindCounts& counts) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, count] : counts) object[key] = count;
    return object;
}

nlohmann::json stringArray(const std::vector<std::string>& strings) { return nlohmann::json(strings); }

nlohmann::json drmObject(const DrmSummary& drm) {
    nlohmann::json object = {{"decompressed_size", drm.unpackedSize},
                             {"section_types", countsObject(drm.sectionTypes)},
                             {"sections", uint64_t(drm.sectionCount)}};
    if (!drm.objectDependencies.empty()) object["object_deps"] = stringArray(drm.objectDependencies);
    if (!drm.unitDependencies.empty()) object["unit_deps"] = stringArray(drm.unitDependencies);
    return object;
}

/// Sums of one set's records, gathered while its record objects are made.
struct SetTotals {
    KindCounts kinds;
    KindCounts sectionTypes;
    uint64_t decompressedBytes = 0;
    uint64_t recordErrors = 0;
    std::set<uint32_t> hashes;
};

nlohmann::json recordObject(const vrx::ArchiveEntry& entry, const RecordAnalysis& result, const NameRecovery& recovery,
                            uint64_t partSize, SetTotals& totals) {
    const uint64_t start = uint64_t(entry.sector) * vrx::Archive::kSectorSize;
    nlohmann::json record = {{"hash", hex32(entry.nameHash)},
                             {"kind", result.kind},
                             {"offset", start % partSize},
                             {"part", uint64_t(uint32_t(start / partSize))},
                             {"size", uint64_t(entry.size)},
                             {"spec_mask", hex32(entry.specMask)}};
    if (entry.compressedSize != 0) record["compressed_size"] = uint64_t(entry.compressedSize);
    if (const auto named = recovery.resolved.find(entry.nameHash); named != recovery.resolved.end()) {
        record["name"] = named->second.name;
        record["name_source"] = named->second.source;
    }
    if (result.kind == "unknown") record["magic"] = result.magic;
    if (!result.error.empty()) {
        record["error"] = result.error;
        ++totals.recordErrors;
    }
    if (result.drm) {
        record["drm"] = drmObject(*result.drm);
        for (const auto& [type, count] : result.drm->sectionTypes) totals.sectionTypes[type] += count;
        totals.decompressedBytes += result.drm->unpackedSize;
    }
    return record;
}

/// The part objects, missing and unreferenced parts of a read set. Only the
/// part numbers that the three-digit naming can give (000 to 999) are listed.
void addParts(const ArchiveScan& set, nlohmann::json& object) {
    const OpenArchive& archive = *set.archive;
    nlohmann::json parts = nlohmann::json::array();
    nlohmann::json missing = nlohmann::json::array();
    const uint64_t listed = std::min(set.partCount, kMaxPartFiles);
    for (uint64_t part = 0; part < listed; ++part) {
        const std::string file = archive.index.partPath(unsigned(part)).filename().string();
        const bool present = archive.parts.present(part);
        parts.push_back({{"file", file}, {"present", present}, {"size", archive.parts.size(part)}});
        if (!present) missing.push_back(file);
    }
    nlohmann::json unreferenced = nlohmann::json::array();
    for (uint64_t part = set.partCount; part < kMaxPartFiles; ++part) {
        const fs::path path = archive.index.partPath(unsigned(part));
        if (!fs::exists(path)) break;
        unreferenced.push_back(path.filename().string());
    }
    object["parts"] = std::move(parts);
    object["missing_parts"] = std::move(missing);
    object["unreferenced_parts"] = std::move(unreferenced);
}

nlohmann::json archiveObject(const ArchiveScan& set, const NameRecovery& recovery, uint64_t partSize,
                             KindCounts& totalKinds) {
    nlohmann::json object = {{"first_part", set.firstPart.filename().string()}, {"name", set.name}};
    if (!set.error.empty()) object["error"] = set.error;
    if (!set.archive) return object;

    addParts(set, object);
    const std::vector<vrx::ArchiveEntry>& entries = set.archive->index.entries;
    object["record_count"] = uint64_t(entries.size());
    SetTotals totals;
    nlohmann::json records = nlohmann::json::array();
    for (size_t i = 0; i < entries.size(); ++i) {
        const RecordAnalysis& result = set.results[i];
        totals.hashes.insert(entries[i].nameHash);
        ++totals.kinds[result.kind];
        ++totalKinds[result.kind];
        records.push_back(recordObject(entries[i], result, recovery, partSize, totals));
    }
    uint64_t named = 0;
    for (uint32_t hash : totals.hashes) named += recovery.resolved.contains(hash) ? 1 : 0;
    const uint64_t unique = totals.hashes.size();
    object["unique_hashes"] = unique;
    object["named_unique_hashes"] = named;
    object["name_coverage_pct"] = unique == 0 ? 0.0 : double(named) * 100.0 / double(unique);
    object["kinds"] = countsObject(totals.kinds);
    object["drm_section_types"] = countsObject(totals.sectionTypes);
    object["drm_decompressed_bytes"] = totals.decompressedBytes;
    object["record_errors"] = totals.recordErrors;
    object["records"] = std::move(records);
    return object;
}

nlohmann::json patchOverrides(const OpenArchive& bigfile, const OpenArchive& patch, const NameRecovery& recovery) {
    nlohmann::json overrides = nlohmann::json::array();
    for (const vrx::ArchiveEntry& entry : patch.index.entries) {
        const EntryRange range = findEntries(bigfile.index, entry.nameHash);
        bool sameSpec = false;
        for (size_t i = range.first; i < range.first + range.count; ++i)
            sameSpec = sameSpec || bigfile.index.entries[i].specMask == entry.specMask;
        nlohmann::json object = {{"hash", hex32(entry.nameHash)},
                                 {"in_bigfile", range.count > 0},
                                 {"same_spec_in_bigfile", sameSpec},
                                 {"spec_mask", hex32(entry.specMask)}};
        if (const auto named = recovery.resolved.find(entry.nameHash); named != recovery.resolved.end())
            object["name"] = named->second.name;
        overrides.push_back(std::move(object));
    }
    return overrides;
}

} // namespace

nlohmann::json scan(const fs::path& gameDir, const ScanOptions& options) {
    const Clock::time_point scanStart = Clock::now();
    std::error_code ignored;
    if (!fs::is_directory(gameDir, ignored)) throw std::runtime_error("not a directory: " + gameDir.string());
    const uint32_t threads = threadCount(options.threads);

    nlohmann::json manifest = nlohmann::json::object();
    manifest["tool"] = {{"name", std::string(kToolName)}, {"version", std::string(kToolVersion)}};
    manifest["game_dir"] = fs::absolute(gameDir).string();
    manifest["mode"] = options.deep ? "deep" : "header";
    manifest["scanned_at"] = scanTime();

    // Files.
    const std::vector<fs::path> paths = listFiles(gameDir);
    const Clock::time_point fileStart = Clock::now();
    const std::vector<nlohmann::json> files = describeFiles(gameDir, paths, options, threads);
    manifest["files"] = files;
    const Clock::time_point fileEnd = Clock::now();

    // The game executable; its bytes stay for the name sources.
    GameExe exe = identifyGameExe(gameDir);
    manifest["exe"] = std::move(exe.object);

    // Store hash databases.
    nlohmann::json databases = nlohmann::json::array();
    for (const fs::path& database : findHashDbs(gameDir))
        databases.push_back(checkHashDb(database, files, options.hashFiles));
    manifest["gog_hashdb"] = std::move(databases);

    // Archive sets.
    const Clock::time_point recordStart = Clock::now();
    std::vector<ArchiveScan> sets;
    for (const ArchiveSetRow& row : kArchiveSets) sets.push_back(openSet(gameDir, row, options.partSize));
    std::vector<StringSet> harvested(threads);
    for (ArchiveScan& set : sets)
        if (set.archive) set.results = analyseRecords(set.archive->index, set.archive->parts, options.deep, harvested);
    const Clock::time_point recordEnd = Clock::now();

    // Names.
    std::vector<AnalysedSet> analysed;
    for (const ArchiveScan& set : sets)
        analysed.push_back(set.archive ? AnalysedSet{&*set.archive, &set.results} : AnalysedSet{});
    NameRecovery recovery;
    NamePhaseInput input;
    input.gameDir = gameDir;
    input.exeBytes = exe.bytes;
    input.sets = analysed;
    input.deep = options.deep;
    input.harvested = harvested;
    input.nameLists = options.nameLists;
    const NamePhase names = recoverNames(recovery, input);
    manifest["name_lists"] = names.nameLists;
    const Clock::time_point nameEnd = Clock::now();

    // Archives and overrides.
    KindCounts totalKinds;
    nlohmann::json archives = nlohmann::json::array();
    for (const ArchiveScan& set : sets) archives.push_back(archiveObject(set, recovery, options.partSize, totalKinds));
    manifest["archives"] = std::move(archives);
    if (sets[0].archive && sets[1].archive)
        manifest["patch_overrides"] = patchOverrides(*sets[0].archive, *sets[1].archive, recovery);

    manifest["names"] = namesObject(recovery, names);
    manifest["kinds_total"] = countsObject(totalKinds);
    manifest["runtime_seconds"] = {{"file_hashing", seconds(fileStart, fileEnd)},
                                   {"name_recovery", seconds(recordEnd, nameEnd)},
                                   {"record_analysis", seconds(recordStart, recordEnd)},
                                   {"threads", uint64_t(threads)}};
    manifest["runtime_seconds"]["total"] = seconds(scanStart, Clock::now());
    return manifest;
}

} // namespace qz::importer
