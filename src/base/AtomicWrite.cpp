#include "base/AtomicWrite.h"

#include "base/PosixFile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qz {
namespace {

// Two writers of one target share its temporary name. Each one holds an
// exclusive flock on the temporary file it made, from its creation until it
// is renamed or removed, and makes sure after locking that the name still
// leads to that file. A second writer therefore waits for the first to
// finish instead of taking its half-written file over, and a file found
// under the name with nobody holding it is the leftover of a killed run.

/// How long a writer waits for another writer of the same target, so that
/// one thread holding two writers of a file fails instead of waiting on
/// itself for ever.
constexpr std::chrono::seconds kLockWait{10};

/// What locking a temporary file found.
enum class Claim {
    held,  ///< locked, and the path still names this file
    moved, ///< the file is no longer under the path (renamed or removed)
    busy,  ///< another writer kept it locked for all of kLockWait
};

/// Locks `fd`, waiting at most kLockWait, and tells whether `path` still
/// names its file. A file system without flock leaves the file unlocked, as
/// a lone writer needs no lock.
Claim lockWhileNamed(int fd, const std::filesystem::path& path) {
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
        if (std::chrono::steady_clock::now() >= until) return Claim::busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    struct stat open {}, named {};
    if (::fstat(fd, &open) != 0 || ::lstat(path.c_str(), &named) != 0) return Claim::moved;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino ? Claim::held : Claim::moved;
}

/// Removes what stands under `tmp` once nobody writes it any longer (a
/// leftover, a symbolic link, a file this user may not open); false when it
/// cannot be removed or its writer does not finish.
bool removeLeftover(const std::filesystem::path& tmp) {
    UniqueFd fd(::open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 && errno == ENOENT) return true;
    if (fd.get() >= 0) {
        const Claim claim = lockWhileNamed(fd.get(), tmp);
        if (claim != Claim::held) return claim == Claim::moved; // its writer renamed or removed it
    }
    return ::unlink(tmp.c_str()) == 0 || errno == ENOENT;
}

/// Creates `tmp` afresh (0666 before the umask, never through a link) and
/// locks it: the descriptor, or -1 when it cannot be made.
int claimTemporary(const std::filesystem::path& tmp) {
    for (;;) {
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            const Claim claim = lockWhileNamed(fd, tmp);
            if (claim == Claim::held) return fd;
            ::close(fd); // moved: taken for a leftover by a writer that locked it first
            if (claim == Claim::busy) return -1;
        } else if (errno != EEXIST || !removeLeftover(tmp)) {
            return -1;
        }
    }
}

/// A second descriptor of the claimed file that keeps the lock after the
/// file itself is closed; -1 when none can be made.
int lockKeeper(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

/// Makes a finished rename durable; a failure here leaves the new file in
/// place, so it is not reported.
void syncDirectoryOf(const std::filesystem::path& path) {
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

} // namespace

std::filesystem::path temporaryPathFor(const std::filesystem::path& target) {
    std::filesystem::path tmp = target;
    tmp += ".tmp";
    return tmp;
}

namespace {

/// Where a replacement of `target` goes.
struct Destination {
    /// `target` exists and is a device, a pipe or a socket: no rename can
    /// replace it, so it is written in place.
    bool inPlace = false;
    /// `target` is a directory: writing the file fails (a rename over it,
    /// an open of it for writing).
    bool directory = false;
    /// The file the rename replaces: `target` with its links followed.
    std::filesystem::path replaced;
    /// The permission bits the new file keeps: those of the file it
    /// replaces; none for a new file (it gets 0666 before the umask).
    std::optional<std::filesystem::perms> keep;
};

/// Looks `target` up; false when its links cannot be followed.
bool destinationOf(const std::filesystem::path& target, Destination& d) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(target, ec);
    if (!std::filesystem::exists(status)) {
        d.replaced = target;
        return true;
    }
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status)) {
        d.inPlace = true;
        return true;
    }
    d.directory = std::filesystem::is_directory(status);
    d.replaced = std::filesystem::canonical(target, ec);
    d.keep = status.permissions();
    return !ec;
}

/// Gives the claimed temporary file `fd` the permission bits `keep`.
bool keepPermissions(int fd, const std::optional<std::filesystem::perms>& keep) {
    return !keep || ::fchmod(fd, mode_t(*keep) & 07777) == 0;
}

/// Claims `tmp`, writes `text` to it with the permission bits `keep`, syncs
/// and closes it: the descriptor that keeps it locked. Throws
/// std::runtime_error "cannot write <tmp>" after removing the file.
int writeClaimed(const std::filesystem::path& tmp, std::string_view text,
                 const std::optional<std::filesystem::perms>& keep = std::nullopt) {
    const int fd = claimTemporary(tmp);
    if (fd < 0) throw std::runtime_error("cannot write " + tmp.string());
    const int lock = lockKeeper(fd);
    UniqueFd file(fd);
    if (lock < 0 || !keepPermissions(file.get(), keep) || !writeAll(file.get(), text) || ::fsync(file.get()) != 0 ||
        !file.close()) {
        ::unlink(tmp.c_str()); // while it is still locked
        if (lock >= 0) ::close(lock);
        throw std::runtime_error("cannot write " + tmp.string());
    }
    return lock;
}

} // namespace

void writeTemporaryFile(const std::filesystem::path& target, std::string_view text) {
    UniqueFd lock(writeClaimed(temporaryPathFor(target), text));
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view text) {
    Destination d;
    if (!destinationOf(target, d)) throw std::runtime_error("cannot write " + target.string());
    if (d.inPlace) {
        UniqueFd file(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (file.get() < 0 || !writeAll(file.get(), text) || !file.close())
            throw std::runtime_error("cannot write " + target.string());
        return;
    }
    const std::filesystem::path tmp = temporaryPathFor(d.replaced);
    UniqueFd lock(writeClaimed(tmp, text, d.keep));
    try {
        std::filesystem::rename(tmp, d.replaced);
    } catch (const std::filesystem::filesystem_error&) {
        ::unlink(tmp.c_str());
        throw;
    }
    lock.close();
    syncDirectoryOf(d.replaced);
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    Destination d;
    if (!destinationOf(target_, d)) fail();
    if (d.inPlace || d.directory) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) fail();
        return;
    }
    replaced_ = d.replaced;
    const std::filesystem::path tmp = temporaryPathFor(replaced_);
    fd_ = claimTemporary(tmp);
    if (fd_ < 0) fail();
    temporary_ = tmp;
    lock_ = lockKeeper(fd_);
    if (lock_ < 0) fail();
    // A replaced file keeps its permissions, as a rewrite in place would.
    if (!keepPermissions(fd_, d.keep)) fail();
}

AtomicFile::~AtomicFile() { dropTemporary(); }

void AtomicFile::dropTemporary() {
    // Removed while still locked, so that a writer waiting for the lock
    // finds the name free rather than this file.
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

void AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0 || !writeAll(fd_, bytes)) fail();
}

void AtomicFile::write(std::span<const uint8_t> bytes) {
    write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void AtomicFile::commit() {
    if (fd_ < 0) fail();
    // fsync does not apply to a device or a pipe written in place.
    const bool synced = temporary_.empty() || ::fsync(fd_) == 0;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || !synced) fail();
    if (temporary_.empty()) return;
    std::error_code ec;
    std::filesystem::rename(temporary_, replaced_, ec);
    if (ec) fail();
    temporary_.clear();
    dropTemporary(); // the lock, held until the rename is done
    syncDirectoryOf(replaced_);
}

void AtomicFile::fail() {
    // A failed file is given up at once: commit() refuses it, and its
    // temporary file does not outlive the error.
    dropTemporary();
    throw std::runtime_error("cannot write " + target_.string());
}

} // namespace qz
