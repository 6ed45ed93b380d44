#pragma once

#include "importer/ArchiveIndex.h"
#include "importer/PartFiles.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qz::importer {

/// One archive set whose index was read, with its opened part files.
struct OpenArchive {
    ArchiveIndex index;
    PartFiles parts;
};

/// The whole entry that `name` hashes to (qz::vrx::nameHash), from the last
/// of `sets` that holds an intact one: sets are tried from last to first
/// (null ones, whose index could not be read, are passed over), entries of
/// equal hash in index order, skipping those that checkEntryParts refuses.
/// Spec masks are not consulted. Empty when no set yields an entry; a read
/// failure of the chosen entry throws qz::vrx::FormatError.
std::optional<std::vector<uint8_t>> readNamedEntry(std::span<const OpenArchive* const> sets, std::string_view name);

} // namespace qz::importer
