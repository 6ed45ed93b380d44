#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace qz::importer {

/// One JSON document read whole from `path`: one value, no comments,
/// nothing but white space after it. Throws std::runtime_error "cannot open
/// <path>", or the JSON library's parse error.
nlohmann::json readJsonFile(const std::filesystem::path& path);

/// The key of a record in a diff: its "hash", "/" and its "spec_mask".
std::string recordKey(const nlohmann::json& record);

/// `key`, and a space and the record's "name" when it has one (which must
/// be a string).
std::string recordLabel(const std::string& key, const nlohmann::json& record);

/// The differences between manifests `a` and `b`: "files" (added, removed,
/// and changed by size or SHA-256), "records" per archive name (added,
/// removed, and changed in size, part, offset, kind or error; null when
/// neither lists an archive), "exe" when the executables' SHA-256 differ,
/// and "identical". Every other member of the manifests is ignored. Throws
/// the JSON library's type errors for members of the wrong type.
nlohmann::json diffManifests(const nlohmann::json& a, const nlohmann::json& b);

} // namespace qz::importer
