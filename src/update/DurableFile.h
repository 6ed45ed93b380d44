#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace qz::update {

// The durable file operations the install root, the AppImage replacement,
// the rollback and the start-up recovery rest on. A file that must appear
// complete is written under a name nothing reads yet and then renamed into
// place; each group of renames is followed by `fsyncDirectory` of the
// directory whose entries changed before the next step relies on it.
// Failures are Error unless stated; paths in messages are the caller's.

/// Makes the entries of `dir` durable (fsync of the directory). Never fails:
/// a directory that cannot be opened is left alone.
void fsyncDirectory(const std::filesystem::path& dir);

/// An exclusive, non-blocking advisory lock (flock) on the file ".lock" of an
/// install root, held for the life of the object. Every install into the
/// root, rollback and start-up recovery holds one, so at most one acts on a
/// root at a time, across processes and within one (each lock opens its own
/// descriptor). The lock file is created empty (mode 0644 under the umask)
/// when missing and never written or deleted.
class InstallLock {
public:
    /// Takes the lock of `root`. Throws Error "cannot open <root>/.lock:
    /// <system message>" when the lock file cannot be opened or created, and
    /// "install root is locked by another update/launcher process" when
    /// another lock is held. Never waits.
    explicit InstallLock(const std::filesystem::path& root);
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

private:
    int fd_; ///< the open lock file, holding the lock
};

/// Every byte of `file`. Throws Error "cannot read <path>" when it cannot be
/// opened or read.
std::vector<char> readFile(const std::filesystem::path& file);

/// Writes `size` bytes to `file` in place (not atomically): created or
/// truncated, never through a symbolic link, synced and closed, then given
/// exactly the permission bits `mode` whatever the umask. Throws Error
/// "cannot create <path>: <system message>", "write failed: <path>",
/// "fsync/close failed: <path>"; the mode change throws the standard
/// library's filesystem error.
void writeFile(const std::filesystem::path& file, const char* data, std::size_t size, unsigned mode);

/// Swaps the two existing entries `a` and `b` (files or directories) in one
/// atomic step (renameat2 with RENAME_EXCHANGE). Throws Error
/// "renameat2(RENAME_EXCHANGE) <a> <-> <b>: <system message>" and changes
/// nothing when either is missing or the file system cannot exchange.
void exchangePaths(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace qz::update
