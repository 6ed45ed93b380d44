#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// One row of a store hash database table.
struct HashDbRow {
    std::string path; ///< raw bytes as stored (at most 1024), backslash-separated
    std::string md5;  ///< the 32 digest characters as stored
};

/// The table: 8 unused bytes, the u32 count, then 1056 bytes a row (the
/// path NUL-padded to 1024 bytes, then the 32 digest characters).
std::vector<uint8_t> hashDbTable(const std::vector<HashDbRow>& rows, std::optional<uint32_t> countOverride = {});

/// One member of a zip file.
struct ZipMember {
    std::string name;
    std::vector<uint8_t> data;
    bool deflate = false; ///< deflated (method 8) instead of stored (method 0)
};

/// Writes `path` with Python's zipfile module, members in order, with the
/// archive comment `comment`. Throws std::runtime_error when python3 fails.
void writeZipWithPython(const std::filesystem::path& path, const std::vector<ZipMember>& members,
                        const std::string& comment = "");

/// Writes `path` with Info-ZIP's zip from `members` (stored with -0 unless
/// every member is deflated, then -9), with zip's usual extra fields in the
/// local headers. Throws when zip fails.
void writeZipWithInfoZip(const std::filesystem::path& path, const std::vector<ZipMember>& members);

/// A zip file written by the test kit itself from the format's fields:
/// local headers with their data, the central directory and the end record.
std::vector<uint8_t> writeZip(const std::vector<ZipMember>& members);

/// The lower-case MD5 of the file at `file`, as python3's hashlib computes it.
std::string md5Reference(const std::filesystem::path& file);

} // namespace qz::testkit
