#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::importer {

/// One file of the store's hash database.
struct HashDbEntry {
    std::string path; ///< as the store names it (backslashes), UTF-8
    std::string md5;  ///< 32 lower-case hexadecimal digits

    friend bool operator==(const HashDbEntry&, const HashDbEntry&) = default;
};

/// Largest extracted table accepted, in bytes.
inline constexpr uint64_t kMaxHashDbTableBytes = 64 * 1024 * 1024;
/// Bytes of one table entry: a 1024-byte path and a 32-character digest.
inline constexpr uint64_t kHashDbEntryBytes = 1056;

/// True for a database's file name: "goggame-", any text, and the extension
/// ".hashdb", both compared with case.
bool isHashDbName(const std::filesystem::path& fileName);

/// The entries of a database given as the bytes of its zip file: the first
/// member (stored or deflated, at most kMaxHashDbTableBytes when extracted)
/// decoded as the table, in table order. Paths that are not well-formed
/// UTF-8 are read as Latin-1. Throws std::runtime_error with the message of
/// the first problem ("zip too small", "zip: ...", "hashdb ...").
std::vector<HashDbEntry> decodeHashDb(std::span<const uint8_t> zip);

/// decodeHashDb of the whole file at `path`; "cannot open <path>" when it
/// cannot be opened.
std::vector<HashDbEntry> readHashDb(const std::filesystem::path& path);

/// The databases among the entries of `gameDir` itself (not of its
/// subdirectories), in directory iteration order. Throws
/// std::filesystem::filesystem_error when the directory cannot be listed.
std::vector<std::filesystem::path> findHashDbs(const std::filesystem::path& gameDir);

/// The manifest object of the database at `path`, checked against the
/// finished file entries `files`: "file", and "entries" with "summary", or
/// "error" when the database (or a file entry's "path") cannot be read.
/// Entries are "missing" when no file's path matches (compared lowered, "\"
/// as "/"), "unchecked" without `hashFiles`, else "ok" or "mismatch".
nlohmann::json checkHashDb(const std::filesystem::path& path, const std::vector<nlohmann::json>& files, bool hashFiles);

} // namespace qz::importer
