#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qz::importer {

/// How many head bytes decide a file's kind.
inline constexpr uint64_t kKindHeadBytes = 16;

/// The kind of an install file, from its relative path and its first bytes
/// (0 to 16 of them): "bigfile-patch", "bigfile-index+data", "bigfile-data"
/// for numbered archive parts (by name alone), then by content "pe-exe",
/// "pe-dll", "bink-video", "rtf", "gog-hashdb(zip)", "zip", "ico",
/// "inno-uninstall-log", then by extension "windows-shortcut", "text", and
/// otherwise "unknown". The first rule that applies wins.
std::string fileKind(const std::filesystem::path& relativePath, std::span<const uint8_t> head);

/// The first min(maximum, file size) bytes of `path`, read with one read
/// into a zero-filled buffer (a short read leaves zeros at the end). Throws
/// std::runtime_error "cannot open <path>" when the file cannot be opened,
/// and std::filesystem::filesystem_error when its size cannot be taken.
std::vector<uint8_t> readHead(const std::filesystem::path& path, uint64_t maximum);

} // namespace qz::importer
