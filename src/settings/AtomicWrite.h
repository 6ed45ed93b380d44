#pragma once

#include <filesystem>
#include <string_view>

namespace qz::app {

// Replacing a file so that a reader, or the next start after a crash, sees
// either the old or the new content, never a mix: the text goes to a
// temporary file beside the target, is forced to disk and is then renamed
// over the target.

/// The temporary file of `target`: its path with ".tmp" appended.
std::filesystem::path temporaryPathFor(const std::filesystem::path& target);

/// Writes `text` to the temporary file of `target` (made afresh, replacing a
/// leftover one), forces it to disk and closes it. `target` is not touched.
/// Throws std::runtime_error "cannot write <temporary path>" on any failure,
/// after removing the partial temporary file.
void writeTemporaryFile(const std::filesystem::path& target, std::string_view text);

/// Renames the temporary file of `target` over `target` in one atomic step
/// and then syncs the directory. A failing rename throws
/// std::filesystem::filesystem_error and leaves `target` as it was.
void replaceWithTemporaryFile(const std::filesystem::path& target);

/// `writeTemporaryFile`, then `replaceWithTemporaryFile`.
void writeFileAtomically(const std::filesystem::path& target, std::string_view text);

} // namespace qz::app
