#pragma once

#include "update/Options.h"

#include <filesystem>
#include <vector>

namespace qz::update {

// The AppImage self-update: the release's AppImage is placed next to the
// running one as "Quillmoor-<version>-x86_64.AppImage", the replaced file
// lives on as "<its name>.bak", a launching symbolic link is repointed and
// the user's desktop entries that start the old file are rewritten.

/// The updater's single entry for checking and installing. Runs the signed
/// check; returns its result unchanged unless an update is available; then
/// installs into the install root (no AppImage) or replaces the AppImage, and
/// returns state 3 (with `appImagePath`, the path to start the new AppImage
/// from, set in AppImage mode). Throws Error ("<canonical> is not a regular
/// file", "manifest lists no AppImage", "<canonical> is locked by another
/// update", the check's, download's and install root's errors) or a
/// filesystem error. A failed download keeps "<new>.new" for a resume; a
/// failure before the final rename leaves the running AppImage unchanged.
CheckResult installUpdate(const Options& options);

/// The backup files of `dir`: regular files (symbolic links followed) whose
/// lower-cased name begins "quillmoor" and ends ".appimage.bak", in
/// directory order. A directory that cannot be listed throws.
std::vector<std::filesystem::path> appImageBackups(const std::filesystem::path& dir);

/// Makes `backup` a hard link to `file` (a copy where no hard link can be
/// made), replacing an existing `backup` in one rename so that a backup
/// exists at every moment.
void makeBackup(const std::filesystem::path& file, const std::filesystem::path& backup);

/// When `link` is a symbolic link: replaces it atomically by one to `target`
/// (made as "<link>.new", renamed over it) and returns `link`; otherwise
/// returns `target`. The result is the path to start from afterwards.
std::filesystem::path repointSymlink(const std::filesystem::path& link, const std::filesystem::path& target);

/// The paths by which desktop entries may name the old AppImage: only `old`
/// when `launched` is a symbolic link (repointed, it keeps working),
/// otherwise `launched` made absolute and normalised, then `old`.
std::vector<std::filesystem::path> launchPaths(const std::filesystem::path& launched, const std::filesystem::path& old);

} // namespace qz::update
