#pragma once

#include "update/Download.h"
#include "update/Manifest.h"
#include "update/Transport.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::update {

// The updater-managed install root. It holds the active release in
// "current" and the one before it in "previous"; a new release is
// assembled in ".staging" from verified downloads in ".partial" and swapped in
// by a journalled two-step swap (".journal") that the next recovery finishes
// or undoes after a crash. The marker ".quillmoor-install" makes a directory
// managed; ".lock" serialises the processes; ".trash" holds the old
// "previous" between its removal and its deletion. A release directory holds
// its manifest's files (0755 or 0644) and the verified manifest and
// signature as ".qz-manifest.json" and ".qz-manifest.json.sig" (0644).

/// The marker's file name and text.
inline constexpr std::string_view kInstallMarkerName = ".quillmoor-install";
inline constexpr std::string_view kInstallMarkerText = "Quillmoor install root; managed by the updater.\n";

/// Installs a verified release into `root`: refuses an empty root ("no
/// install root"), a root overlapping a protected directory ("install root
/// <root> overlaps <dir>"), a non-empty directory without the marker ("<root>
/// is not empty and lacks .quillmoor-install; refusing to touch it"), a
/// release that is not newer than the installed one ("rollback refused: <new>
/// is not newer than installed <installed>"); takes the root's InstallLock,
/// runs the recovery (logging its message), downloads every file into
/// ".partial" (resumable), stages it, writes the manifest and signature bytes
/// beside it, journals, and swaps. A failure while staging removes
/// ".staging" and keeps ".partial"; a failure after the journal is finished
/// by the next recovery. Logs "downloading <path>" per file and "swapping in
/// <version>".
void installToRoot(const std::filesystem::path& root, const Manifest& manifest, std::span<const char> manifestBytes,
                   std::span<const char> signatureBytes, const Transport& transport,
                   const std::vector<std::filesystem::path>& protectedDirs, const Log& log);

/// Repairs what an interrupted install left; the caller holds the root's
/// InstallLock. Returns one line: "completed interrupted update to <v>",
/// "abandoned interrupted update to <v> (staging incomplete)", "removed
/// unreadable update journal", "removed incomplete staging directory", or
/// empty when there was nothing to repair. ".partial" is never touched.
/// Filesystem errors pass through.
std::string recoverInstallRoot(const std::filesystem::path& root);

/// Finishes the journalled swap to `version` (roll forward), or abandons it
/// when neither "current" nor ".staging" holds that version; returns
/// "completed interrupted update to <v>" or "abandoned interrupted update to
/// <v> (staging incomplete)". The caller holds the lock.
std::string finishSwap(const std::filesystem::path& root, const std::string& version);

/// The "version" of the ".qz-manifest.json" in `releaseDir`; none when the
/// file is missing, not a regular file, unreadable, or holds no string
/// "version". Never throws.
std::optional<std::string> manifestVersion(const std::filesystem::path& releaseDir);

/// `manifestVersion` of "current" in `root`; none for an empty root path.
/// Never throws.
std::optional<std::string> installedVersion(const std::filesystem::path& root);

/// The "version" string member of a JSON document (an installed manifest or
/// the journal); none for malformed JSON, a non-object, a missing or
/// non-string member. Never throws.
std::optional<std::string> versionMember(std::string_view json);

/// The journal's text for `version`: {"version":"<version>"} in compact form.
std::string journalText(const std::string& version);

} // namespace qz::update
