#include "importer/InstallNames.h"

#include "importer/Text.h"
#include "vrx/ByteView.h"
#include "vrx/FormatError.h"
#include "vrx/NameHash.h"
#include "vrx/ObjectListPath.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

namespace qz::importer {
namespace {

constexpr std::string_view kUnitListName = "\\cr8\\pc-w\\unitlist.txt";
constexpr std::string_view kObjlistDatName = "\\cr8\\pc-w\\objlist.dat";
constexpr std::string_view kExternalPrefix = "namelist:";
constexpr uint64_t kObjlistEntryBytes = 132;
constexpr uint64_t kObjlistNameBytes = 128;
constexpr size_t kMinLiteralBytes = 4;
constexpr int kLiteralNumbers = 16;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

/// The first line read as strtol reads it, cut to 32 bits; 0 without lines.
int32_t declaredCount(const std::vector<std::string>& lines) {
    return lines.empty() ? 0 : static_cast<int32_t>(std::strtol(lines.front().c_str(), nullptr, 10));
}

void buildWanted(NameRecovery& recovery, std::span<const AnalysedSet> sets) {
    for (const AnalysedSet& set : sets) {
        if (!set.archive || !set.results) continue;
        const std::vector<vrx::ArchiveEntry>& entries = set.archive->index.entries;
        for (size_t i = 0; i < entries.size() && i < set.results->size(); ++i)
            recovery.wanted.emplace(entries[i].nameHash, (*set.results)[i].kind);
    }
}

void tryTemplates(NameRecovery& recovery) {
    const std::string folder = "pc-w";
    const std::string source = "exe-template";
    tryName(recovery, folder + "\\local\\locals.bin", source);
    tryName(recovery, folder + "\\padshock\\padshocklib.tfb", source);
    for (const char* file : {"objectlist.txt", "objlist.dat", "unitlist.txt"})
        tryName(recovery, "\\cr8\\" + folder + "\\" + file, source);
}

void tryMovies(NameRecovery& recovery, const std::filesystem::path& gameDir) {
    const std::filesystem::path movies = gameDir / "Movies";
    if (!std::filesystem::is_directory(movies)) return;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(movies)) {
        if (toLower(entry.path().extension().string()) != ".bik") continue;
        tryName(recovery, "\\cr8\\local\\localization\\movies\\" + entry.path().stem().string() + ".sch", "movies-dir");
    }
}

/// The entry `name` of the sets (patch before bigfile); empty when no set
/// holds an intact copy or it cannot be read.
std::optional<std::vector<uint8_t>> archiveEntry(std::span<const AnalysedSet> sets, std::string_view name) {
    std::vector<const OpenArchive*> archives;
    for (const AnalysedSet& set : sets) archives.push_back(set.archive);
    try {
        return readNamedEntry(archives, name);
    } catch (const vrx::FormatError&) {
        return std::nullopt;
    }
}

template <typename Count>
nlohmann::json countObject(const ListNames<Count>& list, const char* countKey) {
    return {{"declared", list.declared}, {countKey, uint64_t(list.names.size())}};
}

void tryArchiveLists(NameRecovery& recovery, std::span<const AnalysedSet> sets, nlohmann::json& lists) {
    if (const auto bytes = archiveEntry(sets, vrx::kObjectListPath)) {
        const ListNames<int32_t> list = parseObjectList(*bytes);
        lists["objectlist_txt"] = countObject(list, "parsed");
        tryNameForms(recovery, list.names, "objectlist.txt");
    }
    if (const auto bytes = archiveEntry(sets, kUnitListName)) {
        const ListNames<int32_t> list = parseUnitList(*bytes);
        lists["unitlist_txt"] = countObject(list, "parsed");
        tryNameForms(recovery, list.names, "unitlist.txt");
    }
    if (const auto bytes = archiveEntry(sets, kObjlistDatName); bytes && bytes->size() >= 4) {
        const ListNames<uint32_t> list = parseObjlistDat(*bytes);
        lists["objlist_dat"] = countObject(list, "named_entries");
        tryNameForms(recovery, list.names, "objlist.dat");
    }
}

void tryDependencies(NameRecovery& recovery, std::span<const AnalysedSet> sets, nlohmann::json& lists) {
    std::set<std::string> names;
    uint64_t withUnitDependencies = 0;
    for (const AnalysedSet& set : sets) {
        if (!set.results) continue;
        for (const RecordAnalysis& result : *set.results) {
            if (!result.drm) continue;
            names.insert(result.drm->objectDependencies.begin(), result.drm->objectDependencies.end());
            names.insert(result.drm->unitDependencies.begin(), result.drm->unitDependencies.end());
            if (!result.drm->unitDependencies.empty()) ++withUnitDependencies;
        }
    }
    lists["drm_dependency_names"] = uint64_t(names.size());
    lists["drms_with_unit_dependencies"] = withUnitDependencies;
    std::vector<std::string> lowered;
    for (const std::string& name : names) lowered.push_back(toLower(name));
    tryNameForms(recovery, lowered, "drm-dependency");
}

void tryMusic(NameRecovery& recovery, std::span<const AnalysedSet> sets, nlohmann::json& lists) {
    std::set<std::string> names;
    for (const AnalysedSet& set : sets)
        if (set.results)
            for (const RecordAnalysis& result : *set.results) names.insert(result.musicNames.begin(), result.musicNames.end());
    lists["music_names"] = uint64_t(names.size());
    for (const std::string& name : names)
        for (const char* extension : {".mus", ".sam", ".mul"})
            tryName(recovery, "pc-w\\music\\" + name + "\\" + name + extension, "mus-script");
}

void tryHarvested(NameRecovery& recovery, std::span<const StringSet> harvested, nlohmann::json& lists) {
    StringSet merged;
    for (const StringSet& strings : harvested) merged.insert(strings.begin(), strings.end());
    lists["drm_harvested_strings"] = uint64_t(merged.size());
    const std::vector<std::string> names(merged.begin(), merged.end());
    tryNameForms(recovery, names, "drm-strings");
}

double percent(uint64_t part, uint64_t whole) { return whole == 0 ? 0.0 : double(part) * 100.0 / double(whole); }

} // namespace

std::vector<std::string> exeLiteralNames(std::span<const uint8_t> exe) {
    std::vector<std::string> names;
    size_t i = 0;
    while (i < exe.size()) {
        size_t end = i;
        while (end < exe.size() && exe[end] >= 0x20 && exe[end] <= 0x7E) ++end;
        if (end - i >= kMinLiteralBytes) {
            const std::string_view text(reinterpret_cast<const char*>(exe.data() + i), end - i);
            const size_t folder = text.find("\\cr8\\");
            if (folder != std::string_view::npos && !contains(text, "%s")) {
                const std::string candidate(text.substr(folder));
                const size_t number = candidate.find("%d");
                if (number == std::string::npos) {
                    names.push_back(candidate);
                } else {
                    const std::string before = candidate.substr(0, number);
                    const std::string after = candidate.substr(number + 2);
                    for (int n = 0; n < kLiteralNumbers; ++n) names.push_back(before + std::to_string(n) + after);
                }
            }
        }
        i = end + 1;
    }
    return names;
}

ListNames<int32_t> parseObjectList(std::span<const uint8_t> bytes) {
    const std::vector<std::string> lines = splitLines(bytes);
    ListNames<int32_t> list;
    list.declared = declaredCount(lines);
    for (size_t i = 1; i < lines.size(); ++i)
        if (const size_t comma = lines[i].find(','); comma != std::string::npos)
            list.names.push_back(toLower(lines[i].substr(comma + 1)));
    return list;
}

ListNames<int32_t> parseUnitList(std::span<const uint8_t> bytes) {
    const std::vector<std::string> lines = splitLines(bytes);
    ListNames<int32_t> list;
    list.declared = declaredCount(lines);
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t slash = lines[i].rfind('\\');
        list.names.push_back(toLower(slash == std::string::npos ? lines[i] : lines[i].substr(slash + 1)));
    }
    return list;
}

ListNames<uint32_t> parseObjlistDat(std::span<const uint8_t> bytes) {
    ListNames<uint32_t> list;
    list.declared = vrx::readU32(bytes.data(), bytes.size(), 0);
    for (uint64_t i = 0; i < list.declared && bytes.size() >= 4 + kObjlistEntryBytes * (i + 1); ++i) {
        const std::string_view field(reinterpret_cast<const char*>(bytes.data() + 4 + kObjlistEntryBytes * i),
                                     kObjlistNameBytes);
        const std::string_view name = field.substr(0, std::min(field.find('\0'), field.size()));
        if (!name.empty()) list.names.push_back(toLower(std::string(name)));
    }
    return list;
}

nlohmann::json applyNameList(NameRecovery& recovery, const std::filesystem::path& list) {
    // A directory opens as a stream but yields no lines; it is no list either.
    std::ifstream in(list);
    if (!in || std::filesystem::is_directory(list)) throw std::runtime_error("cannot open name list " + list.string());
    const std::string source = std::string(kExternalPrefix) + list.filename().string();
    uint64_t added = 0, agree = 0, conflict = 0;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line.front() == ';') continue;
        const auto resolved = recovery.resolved.find(vrx::nameHash(line));
        if (resolved != recovery.resolved.end()) {
            if (resolved->second.source.starts_with(kExternalPrefix)) continue;
            if (toLower(line) == toLower(resolved->second.name)) ++agree;
            else ++conflict;
            continue;
        }
        if (tryName(recovery, line, source)) ++added;
    }
    return {{"added", added}, {"agree_with_derived", agree}, {"conflict_with_derived", conflict}, {"file", list.string()}};
}

NamePhase recoverNames(NameRecovery& recovery, const NamePhaseInput& input) {
    NamePhase phase;
    buildWanted(recovery, input.sets);
    tryTemplates(recovery);
    for (const std::string& name : exeLiteralNames(input.exeBytes)) tryName(recovery, name, "exe-literal");
    tryMovies(recovery, input.gameDir);
    tryArchiveLists(recovery, input.sets, phase.nameLists);
    tryDependencies(recovery, input.sets, phase.nameLists);
    tryMusic(recovery, input.sets, phase.nameLists);
    if (input.deep) tryHarvested(recovery, input.harvested, phase.nameLists);
    phase.resolvedInstallDerived = recovery.resolved.size();
    phase.triedInstallDerived = recovery.tried;
    for (const std::filesystem::path& list : input.nameLists) phase.externalLists.push_back(applyNameList(recovery, list));
    return phase;
}

nlohmann::json namesObject(const NameRecovery& recovery, const NamePhase& phase) {
    const uint64_t unique = recovery.wanted.size();
    const uint64_t resolved = recovery.resolved.size();
    nlohmann::json bySource = nlohmann::json::object();
    for (const auto& [source, count] : recovery.bySource) bySource[source] = count;
    return {{"by_source", std::move(bySource)},
            {"candidates_tried_install_derived", phase.triedInstallDerived},
            {"coverage_install_derived_pct", percent(phase.resolvedInstallDerived, unique)},
            {"coverage_total_pct", percent(resolved, unique)},
            {"external_lists", phase.externalLists},
            {"rejected_kind_mismatch", recovery.rejectedForKind},
            {"resolved_install_derived", phase.resolvedInstallDerived},
            {"resolved_total", resolved},
            {"unique_hashes", unique}};
}

} // namespace qz::importer
