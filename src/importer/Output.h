#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <span>

namespace qz::importer {

/// Writes a finished output file: refuses an `out` inside `gameDir`
/// (isWithin) with "refusing to write inside the game directory: <out>",
/// creates the missing parent directories, and replaces the file with
/// `bytes` as a whole (AtomicFile: the old file, or none, until the new one
/// is complete). A file that cannot be opened, or a write, flush or close that
/// fails (a full disk, a short write), throws std::runtime_error
/// "write failed: <out>"; the game directory is never written.
void writeOutput(const std::filesystem::path& out, const std::filesystem::path& gameDir, std::span<const uint8_t> bytes);

/// The default manifest path: the data directory (XDG_DATA_HOME when set and
/// not empty, else HOME/.local/share) / "quillmoor" / "manifests" / the first
/// 16 characters of the executable's "sha256" (or "unknown-exe") + ".json".
/// Throws std::runtime_error "neither XDG_DATA_HOME nor HOME is set".
std::filesystem::path defaultManifestPath(const nlohmann::json& manifest);

} // namespace qz::importer
