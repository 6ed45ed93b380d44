#pragma once

#include "settings/Settings.h"

#include <filesystem>

namespace qz::app {

/// Reads and checks the settings file at `path`. A path that does not exist
/// gives the defaults. Throws std::runtime_error otherwise: "cannot read
/// <path>" when the file cannot be read, else "<path>: <reason>" for a file
/// that is not strict JSON or fails a check; errors of the file system while
/// looking the path up are passed on. Never returns a partly read record.
Settings loadSettings(const std::filesystem::path& path);

/// Writes `settings` to `path` as JSON (every key, objects sorted by key,
/// two-space indentation, a newline at the end), atomically: parent
/// directories created, the text written to `path` + ".tmp", forced to disk,
/// then renamed over `path` (over the file it names when it is a link,
/// keeping its permissions; a device or pipe is written in place). Throws
/// on failure (the JSON library's error for a string that is not valid
/// UTF-8, "cannot write <path>.tmp", the file system's errors); the old file
/// is then untouched.
void saveSettings(const std::filesystem::path& path, const Settings& settings);

} // namespace qz::app
