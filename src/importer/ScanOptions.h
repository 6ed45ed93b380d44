#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qz::importer {

/// What one scan of a game install does; filled by the caller.
struct ScanOptions {
    bool deep = false;         ///< unpack and check every section file whole, harvest its strings
    bool hashFiles = true;     ///< SHA-256 and MD5 of every file of the install
    uint32_t threads = 0;      ///< worker threads; 0 means the processor count
    uint64_t partSize = 0x7FF00000; ///< bytes per archive part file (1 MiB short of 2 GiB)
    std::vector<std::filesystem::path> nameLists; ///< external name lists, in the order given
};

} // namespace qz::importer
