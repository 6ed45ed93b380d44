#pragma once

#include "importer/ScanOptions.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace qz::importer {

/// The commands of qz-import after its command line has been read. Each
/// returns the exit code; every failure is thrown for the caller to report.

/// scan: refuses an `output` inside `gameDir` before scanning, scans,
/// writes the manifest text to `output` (the default manifest path when
/// empty) and prints the summary to `log`. Returns 0.
int runScanCommand(const std::filesystem::path& gameDir, const std::filesystem::path& output,
                   const ScanOptions& options, std::ostream& log);

/// The summary of a written manifest: the "manifest:", "exe:", "names:",
/// "kinds:" and "runtime:" lines and one "PROBLEMS in" line per archive
/// with record errors, an error or missing parts.
void printScanSummary(const nlohmann::json& manifest, const std::filesystem::path& output, std::ostream& log);

/// diff: reads `b`, then `a`, and prints their diff document to `out`.
/// Returns 0 when they are identical, else 1.
int runDiffCommand(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& out);

/// extract: writes the entry `target` (a name or 0xHASH) of the install to
/// `output` and prints one line about it to `log`. Returns 0.
int runExtractCommand(const std::filesystem::path& gameDir, const std::string& target,
                      const std::filesystem::path& output, std::optional<uint32_t> specMask, bool raw,
                      std::ostream& log);

} // namespace qz::importer
