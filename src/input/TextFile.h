#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qz::app {

/// The whole content of the regular file at `path`, or nothing when it
/// cannot be opened or read (a directory, a missing file).
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

} // namespace qz::app
