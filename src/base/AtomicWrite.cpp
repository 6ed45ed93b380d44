#include "base/AtomicWrite.h"

#include "base/PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace qz {
namespace {

/// Creates `path` (which must not exist), writes `text`, syncs and closes
/// it; `created` tells whether the file was made.
bool writeAndSync(const std::filesystem::path& path, std::string_view text, bool& created) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    created = fd.get() >= 0;
    if (!created) return false;
    if (!writeAll(fd.get(), text)) return false;
    if (::fsync(fd.get()) != 0) return false;
    return fd.close();
}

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

void writeTemporaryFile(const std::filesystem::path& target, std::string_view text) {
    const std::filesystem::path tmp = temporaryPathFor(target);
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored); // a leftover of an interrupted write
    bool created = false;
    if (!writeAndSync(tmp, text, created)) {
        if (created) std::filesystem::remove(tmp, ignored);
        throw std::runtime_error("cannot write " + tmp.string());
    }
}

void replaceWithTemporaryFile(const std::filesystem::path& target) {
    std::filesystem::rename(temporaryPathFor(target), target);
    syncDirectoryOf(target);
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view text) {
    writeTemporaryFile(target, text);
    replaceWithTemporaryFile(target);
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(target_, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) fail();
        return;
    }
    ec.clear();
    replaced_ = std::filesystem::exists(status) ? std::filesystem::canonical(target_, ec) : target_;
    if (ec) fail();
    const std::filesystem::path tmp = temporaryPathFor(replaced_);
    std::filesystem::remove(tmp, ec); // a leftover of an interrupted write
    fd_ = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) fail();
    temporary_ = tmp;
    // A replaced file keeps its permissions, as a rewrite in place would.
    if (std::filesystem::exists(status) && ::fchmod(fd_, mode_t(status.permissions()) & 07777) != 0) fail();
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    std::error_code ignored;
    if (!temporary_.empty()) std::filesystem::remove(temporary_, ignored);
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
    syncDirectoryOf(replaced_);
}

void AtomicFile::fail() {
    // A failed file is given up at once: commit() refuses it, and its
    // temporary file does not outlive the error.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    std::error_code ignored;
    if (!temporary_.empty()) std::filesystem::remove(temporary_, ignored);
    temporary_.clear();
    throw std::runtime_error("cannot write " + target_.string());
}

} // namespace qz
