#pragma once

// Where save slots and the profile live and how one of their files is
// replaced: the new content goes to "<file>.tmp" and is forced to disk, the
// old content stays reachable as "<file>.bak" (a hard link, so nothing is
// copied) and one rename puts the new content in place. A crash at any
// point leaves the old or the new content under the file's name; the save
// reader falls back to ".bak" when the file itself is damaged.

#include <filesystem>
#include <functional>
#include <string_view>

namespace qz::save {

/// The extension of a slot file.
inline constexpr std::string_view kSlotExtension = ".qzsave";

/// The saves directory: "$XDG_DATA_HOME/quillmoor/saves" when XDG_DATA_HOME
/// begins with "/", else "<home>/.local/share/quillmoor/saves", where home
/// is HOME as it is set (unchanged) or, when HOME is unset, the user's home
/// directory in the user database. Creates and tests nothing on disk.
/// Throws SaveError when there is no home directory at all.
std::filesystem::path savesDir();

/// `dir` / (`name` + ".qzsave"). A name is 1 to 32 bytes of a-z, A-Z, 0-9,
/// "_" and "-"; any other throws SaveError "bad save slot name '<name>'".
std::filesystem::path slotPath(std::string_view name, const std::filesystem::path& dir);

/// The steps of writeFileAtomic, in order, as reported to its hook.
enum class AtomicWriteStep {
    tmpWritten, ///< "<target>.tmp" holds the new content and is closed
    tmpSynced,  ///< "<target>.tmp" is forced to disk
    linked,     ///< "<target>.bak.tmp" is a hard link to the old target
    backedUp,   ///< "<target>.bak.tmp" was renamed to "<target>.bak"
    replaced,   ///< "<target>.tmp" was renamed to the target
    dirSynced,  ///< the target's directory is forced to disk
};

/// Called after each step that writeFileAtomic completed (tests stop or
/// disturb the writer there); the two backup steps are skipped when there
/// was no target to back up.
using AtomicWriteHook = std::function<void(AtomicWriteStep)>;

/// Replaces `target` with `bytes`:
/// 1. creates the missing directories above `target` with mode 0700
///    ("cannot create <dir>: <system message>");
/// 2. writes "<target>.tmp" (created or truncated, never through a symbolic
///    link) and closes it ("cannot write <target>.tmp"), then fsyncPath;
/// 3. when `target` exists, links it as "<target>.bak.tmp" (a leftover one
///    removed first) and renames that to "<target>.bak" ("cannot back up
///    <target>: <system message>"); an absent target leaves ".bak" as it is;
/// 4. renames "<target>.tmp" to `target` ("cannot replace <target>:
///    <system message>") and syncs the directory.
/// Throws SaveError; a failure of the status query of step 3 other than
/// absence is the library's std::filesystem::filesystem_error. No step
/// removes a leftover ".tmp"; the next write truncates it.
void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes);

/// writeFileAtomic with `hook` called after each completed step.
void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes, const AtomicWriteHook& hook);

/// Opens `path` with `flags` (O_RDONLY for a file, O_RDONLY | O_DIRECTORY
/// for a directory), fsyncs and closes it. Throws SaveError "cannot open
/// <path> for fsync" or "fsync <path> failed".
void fsyncPath(const std::filesystem::path& path, int flags);

/// Deletes slot `name` of `dir` for good: its ".bak.tmp", ".tmp", ".bak"
/// and the slot file itself, in that order, so that an interrupted delete
/// leaves the slot listed rather than a backup that would bring a deleted
/// game back. Absent files are no error. Throws SaveError for a bad name
/// and "cannot remove <path>: <system message>".
void removeSlot(std::string_view name, const std::filesystem::path& dir);

} // namespace qz::save
