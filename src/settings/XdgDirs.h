#pragma once

#include <filesystem>
#include <optional>

namespace qz::app {

// Where the user's files live: the home directory and the XDG base
// directories under it. Every program of the system finds its settings,
// data, state and key directories through these two functions, by one rule.

/// The user's home directory: HOME whenever it is set, unchanged (even empty
/// or relative); when HOME is unset, the home directory of the real user in
/// the password database when that is an absolute path (never a shared
/// directory such as /tmp, where another user could lay out the files);
/// none when neither gives one. Reads the environment on every call.
std::optional<std::filesystem::path> homeDirectory();

/// One XDG base directory: the value of the environment variable `variable`
/// when it is set and begins with "/" (unchanged, not normalised), else
/// `homeDirectory()` joined with `homeRelative` (".config", ".local/share",
/// ".local/state"); empty when there is no home directory.
std::filesystem::path xdgDir(const char* variable, const char* homeRelative);

} // namespace qz::app
