#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace qz {

// Replacing a file so that a reader, or the next start after a crash, sees
// either the old or the new content, never a mix: the text goes to a
// temporary file beside the target, is forced to disk and is then renamed
// over the target.
//
// Writers of one target, in other threads or processes, take turns: each
// holds a lock on the temporary file it made until that file is renamed or
// removed, and a second writer waits for it (at most 10 s; then its write
// fails). A temporary file that nobody holds is the leftover of a killed
// run and is made afresh.

/// The temporary file of `target`: its path with ".tmp" appended.
std::filesystem::path temporaryPathFor(const std::filesystem::path& target);

/// Writes `text` to the temporary file of `target` (made afresh, replacing a
/// leftover one), forces it to disk and closes it, leaving it as a writer
/// killed before its rename would. `target` is not touched. Throws
/// std::runtime_error "cannot write <temporary path>" on any failure, after
/// removing the temporary file.
void writeTemporaryFile(const std::filesystem::path& target, std::string_view text);

/// Replaces `target` with `text` through its temporary file: written as by
/// writeTemporaryFile, then renamed over `target` in one atomic step while
/// still locked, and the directory synced. Links, permissions and devices
/// are treated as AtomicFile (below) treats them; a failure to follow the
/// links throws std::runtime_error "cannot write <target>", as does a failed
/// write in place. A failing rename throws
/// std::filesystem::filesystem_error, removes the temporary file and leaves
/// `target` as it was.
void writeFileAtomically(const std::filesystem::path& target, std::string_view text);

/// The same replacement for output written piece by piece: the pieces go to
/// the temporary file of `target`, and commit() forces it to disk and renames
/// it over `target`. Until then `target` keeps its old content (or stays
/// absent); an AtomicFile destroyed without a commit (a failed write, an
/// exception) removes its temporary file.
///
/// A replaced file keeps its permission bits. A symbolic link is followed, so
/// that the file it names is replaced and the link kept. A target that exists and is not a regular file (a device such
/// as /dev/null or /dev/stdout, a pipe) cannot be replaced by a rename and is
/// written in place.
///
/// Every failure throws std::runtime_error "cannot write <target>", with
/// `target` as given, and gives the file up: its temporary file is removed
/// and a later write or commit fails too.
class AtomicFile {
public:
    /// Creates the temporary file of `target` afresh (replacing a leftover
    /// one, waiting while another writer of `target` holds it), or opens a
    /// non-regular `target` for writing.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// Appends `bytes`.
    void write(std::string_view bytes);
    /// Appends `bytes`.
    void write(std::span<const uint8_t> bytes);

    /// Syncs and closes the file and renames it over the target. Call once,
    /// after the last write; nothing may be written afterwards.
    void commit();

    /// The target as given.
    const std::filesystem::path& target() const { return target_; }

private:
    /// Closes and removes what was written and throws.
    [[noreturn]] void fail();
    /// Removes the temporary file (if any) and then closes its descriptors,
    /// which ends the lock.
    void dropTemporary();

    std::filesystem::path target_;
    /// The temporary file being written; empty when writing in place.
    std::filesystem::path temporary_;
    /// The file the rename replaces: the target with its links followed.
    std::filesystem::path replaced_;
    /// The open file; negative once closed.
    int fd_ = -1;
    /// A second descriptor of the temporary file that keeps it locked until
    /// it is renamed or removed; negative when there is none.
    int lock_ = -1;
};

} // namespace qz
