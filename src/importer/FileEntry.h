#pragma once

#include "importer/ScanOptions.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qz::importer {

/// The file phase uses at most this many worker threads, whatever the
/// scan's thread count.
inline constexpr uint32_t kMaxFileThreads = 4;

/// The manifest entry of one install file: "path" (the relative path with
/// "/" separators), "size" (bytes), "type" (fileKind), "sha256" and "md5"
/// when `options.hashFiles` is set, and "error" with the message of the first
/// failure. Members set before a failure stay; a failure never escapes.
///
/// A path with parent-directory components (a link to a file outside
/// `gameDir`, listed under its target's path) is read like any other. A file
/// whose size cannot be taken (it vanished after the walk) has "size" 0 and
/// an "error".
nlohmann::json fileEntry(const std::filesystem::path& gameDir, const std::filesystem::path& relativePath,
                         const ScanOptions& options);

/// The file phase: one entry per relative path, in the order of `files`,
/// computed on min(threads, kMaxFileThreads) workers (one when `threads` is
/// 0). The result does not depend on the thread count.
std::vector<nlohmann::json> describeFiles(const std::filesystem::path& gameDir,
                                          const std::vector<std::filesystem::path>& files,
                                          const ScanOptions& options, uint32_t threads);

} // namespace qz::importer
