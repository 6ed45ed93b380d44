#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::update {

// The user's desktop entries (".desktop" files of the applications
// directory) that start the AppImage: when the AppImage is replaced or
// rolled back, their Exec= and TryExec= lines are pointed at the new file.

/// `text` with each byte passed through the C tolower.
std::string toLower(std::string text);

/// The rewritten content of one desktop entry, or none when no Exec= or
/// TryExec= line names one of `oldPaths`. Lines are split at each newline;
/// in those two kinds of line each occurrence of an old path (in list order)
/// that ends the line or is followed by a tab, space, double or single quote
/// becomes `newPath`; every line then ends with one newline, and a line
/// beginning "X-AppImage-Version=" carries `version` when it is not empty.
std::optional<std::string> rewriteDesktopEntry(std::string_view content, const std::vector<std::string>& oldPaths,
                                               const std::string& newPath, const std::string& version);

/// The entry's file name after the rewrite: the first occurrence of
/// `oldStem` (lower case) in the lower-cased `fileName` is replaced by
/// `newStem`, lower-cased when the replaced part was all lower case; the name
/// unchanged when `oldStem` is empty or absent.
std::string renamedEntry(const std::string& fileName, const std::string& oldStem, const std::string& newStem);

/// Rewrites every regular ".desktop" file of `applicationsDir` that starts
/// one of `oldPaths` to start `newPath` instead (see rewriteDesktopEntry),
/// renaming it after the new file's stem (see renamedEntry). Each rewrite is
/// written to ".<new name>.tmp" with the entry's permission bits and renamed
/// into place; the directory is synced at the end. Does nothing when the
/// directory path is empty or names no directory; other file-system
/// failures throw.
void updateDesktopEntries(const std::filesystem::path& applicationsDir, const std::vector<std::filesystem::path>& oldPaths,
                          const std::filesystem::path& newPath, const std::string& version);

} // namespace qz::update
