#include "update/DurableFile.h"

#include "update/Error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace qz::update {
namespace {

std::string systemMessage() { return std::strerror(errno); }

} // namespace

void fsyncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

InstallLock::InstallLock(const std::filesystem::path& root) {
    const std::filesystem::path file = root / ".lock";
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw Error("cannot open " + file.string() + ": " + systemMessage());
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        throw Error("install root is locked by another update/launcher process");
    }
}

InstallLock::~InstallLock() { ::close(fd_); }

std::vector<char> readFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error("cannot read " + file.string());
    std::vector<char> bytes;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { // a directory, an I/O error: no content to trust
            ::close(fd);
            throw Error("cannot read " + file.string());
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

void writeFile(const std::filesystem::path& file, const char* data, std::size_t size, unsigned mode) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) throw Error("cannot create " + file.string() + ": " + systemMessage());
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            throw Error("write failed: " + file.string());
        }
        data += n;
        size -= size_t(n);
    }
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) throw Error("fsync/close failed: " + file.string());
    std::filesystem::permissions(file, std::filesystem::perms(mode), std::filesystem::perm_options::replace);
}

void exchangePaths(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
        throw Error("renameat2(RENAME_EXCHANGE) " + a.string() + " <-> " + b.string() + ": " + systemMessage());
}

} // namespace qz::update
