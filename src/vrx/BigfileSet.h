#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace qz::vrx {

/// One record of an archive index.
struct ArchiveEntry {
    uint32_t nameHash = 0;       ///< CRC-32/BZIP2 of the case-folded name (nameHash())
    uint32_t size = 0;           ///< byte length of the file's data
    uint32_t sector = 0;         ///< start in 2048-byte sectors over the concatenated parts
    uint32_t specMask = 0;       ///< spec bits for which this record is valid
    uint32_t compressedSize = 0; ///< must be 0; anything else is refused when read
};

/// One archive of the install (`bigfile.000` or `patch.000` with its numbered
/// parts). Only the index is held in memory; every read opens its own stream.
class Archive {
public:
    /// Bytes of one part file: 1,048,064 sectors, 1 MiB short of 2 GiB.
    static constexpr uint64_t kPartSize = 0x7FF00000;
    static constexpr uint64_t kSectorSize = 2048;
    static constexpr uint32_t kMaxRecords = 1'000'000;

    /// Reads and checks the index at the start of `basePath` (the `.000` part).
    /// Throws FormatError when the file cannot be opened or the index is bad.
    explicit Archive(std::filesystem::path basePath);

    /// Path of part `part`: the extension replaced by ".%03u" of part % 1000.
    std::filesystem::path partPath(unsigned part) const;

    /// The bytes of one record. Throws FormatError for a compressed record, a
    /// missing part, or a record that does not lie wholly inside its part.
    std::vector<uint8_t> read(const ArchiveEntry& entry) const;

    std::filesystem::path basePath;   ///< first part of the archive
    uint64_t partSize = kPartSize;    ///< bytes per part file; kPartSize unless a reader sets another
    std::vector<ArchiveEntry> entries; ///< index order, non-decreasing by nameHash
};

/// The opened archives of a game install, searched by name.
///
/// The set is not copied; it is read by several threads at once. `specMask`
/// is atomic because the language setting rewrites it on the main thread
/// while the streaming thread may be looking files up.
class BigfileSet {
public:
    /// Opens `patch.000` of `gameDir` when it exists, then `bigfile.000`.
    /// Archive errors propagate as FormatError and no set is made.
    BigfileSet(const std::filesystem::path& gameDir, uint32_t specMask);

    BigfileSet(const BigfileSet&) = delete;
    BigfileSet& operator=(const BigfileSet&) = delete;

    /// The bytes of the first record named `name` whose spec mask holds every
    /// bit of `specMask`, searching the archives in order; empty when none.
    /// Names are passed as the game spells them (backslashes, optional
    /// leading backslash); only the hash folds case.
    std::optional<std::vector<uint8_t>> read(std::string_view name) const;

    /// The first qualifying record of `name` and the archive holding it.
    struct Found {
        const Archive* archive = nullptr;
        const ArchiveEntry* entry = nullptr;
    };
    std::optional<Found> find(std::string_view name) const;

    std::vector<Archive> archives;   ///< search order: patch.000 first, then bigfile.000
    std::atomic<uint32_t> specMask;  ///< 1 << language for the main set
};

} // namespace qz::vrx
