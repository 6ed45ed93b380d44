#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::testkit {

/// The archive name hash (CRC-32/BZIP2 of the name with ASCII capitals
/// folded), computed bit by bit without a table, as an independent reference.
uint32_t archiveNameHash(std::string_view name);

/// One record of a synthetic archive.
struct ArchiveRecord {
    std::string name{};
    std::vector<uint8_t> data{};
    uint32_t specMask = 0xFFFFFFFFu;
    std::optional<uint32_t> hash{};     ///< replaces the hash of `name`
    uint32_t compressedSize = 0;
    std::optional<uint32_t> sector{};   ///< explicit placement; default: next free sector of part 0
    std::optional<uint32_t> size{};     ///< claimed size when it differs from data.size()
};

/// How to lay the archive out.
struct ArchiveOptions {
    bool sortByHash = true;             ///< stable sort of the index by hash
    uint64_t partSize = 0x7FF00000;     ///< bytes per part file
    std::optional<uint32_t> countOverride{}; ///< record count written in the header
};

/// An archive laid out in its files.
struct ArchiveFiles {
    /// The records in index order with their sectors filled in.
    std::vector<ArchiveRecord> records;
    /// Each file's path and bytes: `base` (the index and part 0) first, then
    /// the numbered parts the records' sectors reach, in order.
    std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> files;
};

/// Lays out the archive `base` (for example dir/bigfile.000) as writeArchive
/// writes it, without writing anything.
ArchiveFiles layOutArchive(const std::filesystem::path& base, std::vector<ArchiveRecord> records,
                           const ArchiveOptions& options = {});

/// Writes `base` (for example dir/bigfile.000) and whatever numbered parts the
/// records' sectors reach. Returns the records in index order with their
/// sectors filled in.
std::vector<ArchiveRecord> writeArchive(const std::filesystem::path& base, std::vector<ArchiveRecord> records,
                                        const ArchiveOptions& options = {});

/// Writes `bytes` to `path`, creating parent directories. Throws
/// std::runtime_error "testkit: cannot write <path>" when any write or the
/// close fails (a full disk), after removing the part written.
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

/// writeFile for files that others read, such as an install that a user
/// plays: `path` is replaced as a whole through the project's atomic writer,
/// so that after a failure or a kill at any moment it holds its old content
/// (or is absent) or the new one, never a part. Throws std::runtime_error
/// "testkit: cannot write <path>" (the path being the file written).
void writeWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

/// Runs `write`, which writes files into `dir`. When it throws, every file
/// and directory under `dir` (and `dir` itself) that was not there before is
/// removed again, so that a failed write leaves no part of what it was
/// making beside what was there; then the exception goes on.
void writeAllOrNone(const std::filesystem::path& dir, const std::function<void()>& write);

/// The whole content of `path`.
std::vector<uint8_t> readFile(const std::filesystem::path& path);

/// A fresh, empty directory under the system's temporary directory that is
/// removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace qz::testkit
