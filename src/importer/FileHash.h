#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace qz::importer {

/// Digests of one whole file as lower-case hexadecimal text.
struct FileDigests {
    std::string sha256; ///< 64 hexadecimal digits
    std::string md5;    ///< 32 hexadecimal digits
};

/// Bytes read from the file per read while hashing.
inline constexpr size_t kHashBufferBytes = 4 * 1024 * 1024;

/// SHA-256 and MD5 of the file at `path`, computed in one pass of plain
/// unbuffered reads. Throws std::runtime_error "cannot open <path>" or
/// "read error <path>".
FileDigests hashFile(const std::filesystem::path& path);

} // namespace qz::importer
