#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qz::testkit {

/// The settings file that default settings are saved as, byte for byte:
/// every key with its default, objects sorted by key, two-space indentation,
/// a newline after the closing brace.
std::string_view defaultSettingsText();

/// Writes `text` to `path` as it stands, creating parent directories.
void writeTextFile(const std::filesystem::path& path, std::string_view text);

/// The whole content of `path` as text.
std::string readTextFile(const std::filesystem::path& path);

} // namespace qz::testkit
