#pragma once

#include "vrx/BigfileSet.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace qz::importer {

/// The index of one archive set: `basePath` is the set's ".000" file,
/// `partSize` the bytes per part file the scan was given, `entries` the
/// records in index order (ascending `nameHash`, equal neighbours allowed).
using ArchiveIndex = qz::vrx::Archive;

/// Reads and checks the index at the start of `indexPath` with the archive
/// reader; nothing after the index is read. Throws qz::vrx::FormatError, or
/// std::invalid_argument for a `partSize` of 0.
ArchiveIndex openArchiveIndex(const std::filesystem::path& indexPath, uint64_t partSize);

/// The run of entries whose hash equals `hash`: its first position and its
/// length, 0 when there is none (the position is then where it would start).
struct EntryRange {
    size_t first = 0;
    size_t count = 0;
};
EntryRange findEntries(const ArchiveIndex& index, uint32_t hash);

} // namespace qz::importer
