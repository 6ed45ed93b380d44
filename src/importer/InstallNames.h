#pragma once

#include "importer/NameRecovery.h"
#include "importer/NamedEntry.h"
#include "importer/RecordAnalysis.h"
#include "importer/StringScan.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qz::importer {

/// One archive set as the name phase sees it; both null when its index
/// could not be read.
struct AnalysedSet {
    const OpenArchive* archive = nullptr;               ///< index and opened parts
    const std::vector<RecordAnalysis>* results = nullptr; ///< one per index entry, in index order
};

/// What the name phase reads.
struct NamePhaseInput {
    std::filesystem::path gameDir;
    std::span<const uint8_t> exeBytes;              ///< the game executable; empty when missing
    std::span<const AnalysedSet> sets;              ///< "bigfile", then "patch"
    bool deep = false;                              ///< adds the harvested strings as a source
    std::span<const StringSet> harvested;           ///< the record workers' string sets
    std::span<const std::filesystem::path> nameLists; ///< external lists, in command-line order
};

/// What the name phase yields besides the filled NameRecovery.
struct NamePhase {
    nlohmann::json nameLists = nlohmann::json::object();    ///< the manifest's "name_lists"
    uint64_t resolvedInstallDerived = 0; ///< hashes resolved before the external lists
    uint64_t triedInstallDerived = 0;    ///< candidates tried before the external lists
    nlohmann::json externalLists = nlohmann::json::array(); ///< one object per external list
};

/// Fills `recovery.wanted` from the read sets, then tries the install-derived
/// candidates in their fixed order (executable templates and literals, the
/// Movies folder, the three lists inside the archives, DRM dependencies,
/// music scripts, harvested strings in deep mode), takes the snapshot, and
/// applies the external lists. Throws std::runtime_error "cannot open name
/// list <path>" and std::filesystem::filesystem_error for a Movies folder
/// that cannot be listed.
NamePhase recoverNames(NameRecovery& recovery, const NamePhaseInput& input);

/// The manifest's "names" object from the finished recovery state.
nlohmann::json namesObject(const NameRecovery& recovery, const NamePhase& phase);

/// The archive names that the executable's printable strings give, in the
/// order they are tried: each run of 4 or more bytes 0x20-0x7E that
/// contains \cr8\ and no %s, from that \cr8\ on; a %d in it gives the 16
/// names with 0 to 15 in its place.
std::vector<std::string> exeLiteralNames(std::span<const uint8_t> exe);

/// A list read from the archives: the count it declares and the names it gives.
template <typename Count>
struct ListNames {
    Count declared = 0;
    std::vector<std::string> names; ///< lowered
};

/// objectlist.txt: the first line's number, then the text after the first
/// comma of every further line that has one.
ListNames<int32_t> parseObjectList(std::span<const uint8_t> bytes);
/// unitlist.txt: the first line's number, then the text after the last
/// backslash of every further line.
ListNames<int32_t> parseUnitList(std::span<const uint8_t> bytes);
/// objlist.dat: the u32 count, then the non-empty names of the 132-byte
/// entries that lie wholly in the data (at most count of them). Call only
/// with 4 bytes or more.
ListNames<uint32_t> parseObjlistDat(std::span<const uint8_t> bytes);

/// Applies one external name list (one name a line, ";" comments) with the
/// source label "namelist:" and its file name, and returns its
/// "external_lists" object. Throws std::runtime_error "cannot open name
/// list <path>".
nlohmann::json applyNameList(NameRecovery& recovery, const std::filesystem::path& list);

} // namespace qz::importer
