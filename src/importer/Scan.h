#pragma once

#include "importer/ScanOptions.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace qz::importer {

/// Describes the game install at `gameDir` as an install manifest: every
/// file classified and hashed, the game executable identified, the store's
/// hash databases checked, both archive sets ("bigfile", "patch") read and
/// every record analysed, and names recovered for the record hashes. Only
/// reads the install; holds no state between calls.
///
/// Throws (and returns no document) only when the scan as a whole cannot be
/// made: std::runtime_error "not a directory: <gameDir>", a directory that
/// cannot be listed (std::filesystem::filesystem_error), an executable that
/// exists but cannot be read, an external name list that cannot be opened,
/// or a worker thread that cannot be started. Every other problem becomes
/// an "error" member of the object concerned.
nlohmann::json scan(const std::filesystem::path& gameDir, const ScanOptions& options);

} // namespace qz::importer
