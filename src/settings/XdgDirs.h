#pragma once

#include <filesystem>
#include <optional>

namespace qz::app {

// Where the user's files live: the home directory and the XDG base
// directories under it. Every program of the system finds its settings,
// data, state and key directories through these two functions.

/// How far the value of HOME is trusted.
enum class HomeRule {
    /// HOME is taken whenever it is set, unchanged (even empty or relative).
    asSet,
    /// HOME is taken only when it begins with "/"; an unset, empty or
    /// relative value falls back to the password database, so that no
    /// directory lands in the working or the temporary directory.
    absoluteOnly,
};

/// The user's home directory: HOME as `rule` allows, else the home directory
/// of the real user in the password database when that is an absolute path;
/// none when neither gives one. Reads the environment on every call.
std::optional<std::filesystem::path> homeDirectory(HomeRule rule);

/// One XDG base directory: the value of the environment variable `variable`
/// when it is set and begins with "/" (unchanged, not normalised), else
/// `homeDirectory(rule)` joined with `homeRelative` (".config",
/// ".local/share", ".local/state"); empty when there is no home directory.
std::filesystem::path xdgDir(const char* variable, const char* homeRelative, HomeRule rule = HomeRule::absoluteOnly);

} // namespace qz::app
