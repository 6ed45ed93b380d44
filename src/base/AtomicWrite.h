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
    /// one), or opens a non-regular `target` for writing.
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

    std::filesystem::path target_;
    /// The temporary file being written; empty when writing in place.
    std::filesystem::path temporary_;
    /// The file the rename replaces: the target with its links followed.
    std::filesystem::path replaced_;
    /// The open file; negative once closed.
    int fd_ = -1;
};

} // namespace qz
