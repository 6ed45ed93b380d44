#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// A synthetic "pc-w\local\locals.bin": header word, string count, one
/// offset per string (0 for the empty string), then the strings, each
/// NUL-terminated, in index order after the offset table.
struct LocalsFile {
    uint32_t header = 0;
    /// One entry per string index. An empty optional is written as offset 0;
    /// a string (any bytes, also invalid UTF-8) is stored with its NUL.
    std::vector<std::optional<std::string>> strings{};
    /// Offset words written instead of the computed ones, by string index
    /// (below strings.size()).
    std::map<size_t, uint32_t> offsetOverrides{};
    /// Count word written instead of strings.size().
    std::optional<uint32_t> countOverride{};
};

/// The bytes of `file`.
std::vector<uint8_t> writeLocals(const LocalsFile& file);

/// Writes `dir`/bigfile.000 holding one "pc-w\local\locals.bin" record per
/// language, each with spec mask 1 << language.
void writeLocalsArchive(const std::filesystem::path& dir, const std::map<unsigned, std::vector<uint8_t>>& byLanguage);

} // namespace qz::testkit
