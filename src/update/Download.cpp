#include "update/Download.h"

#include "update/Error.h"
#include "update/Sodium.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace qz::update {
namespace {

constexpr size_t kVerifyBlockBytes = 1u << 20;
constexpr uint64_t kMiB = 1u << 20;

/// A failure that proves the file wrong: the caller removes it.
struct WrongFile {
    std::string message;
};

/// The destination file, open for one download.
class DownloadFile {
public:
    DownloadFile(const std::filesystem::path& dest, unsigned mode) : dest_(dest) {
        fd_ = ::open(dest.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ < 0) throw Error("cannot create " + dest.string() + ": " + std::strerror(errno));
    }
    ~DownloadFile() { ::close(fd_); }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    uint64_t length() const {
        struct stat info {};
        return ::fstat(fd_, &info) == 0 ? uint64_t(info.st_size) : 0;
    }

    /// Empties the file and writes from its start again.
    void truncate() {
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) throw Error("cannot truncate " + dest_.string());
    }

    /// Continues writing at `offset`, the current length.
    void seek(uint64_t offset) {
        if (::lseek(fd_, off_t(offset), SEEK_SET) < 0) throw Error("write failed: " + dest_.string() + ": " + std::strerror(errno));
    }

    void append(std::span<const char> piece) {
        while (!piece.empty()) {
            const ssize_t n = ::write(fd_, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const std::string reason = n == 0 ? "no bytes written" : std::strerror(errno);
                throw Error("write failed: " + dest_.string() + ": " + reason);
            }
            piece = piece.subspan(size_t(n));
        }
    }

    void sync() {
        if (::fsync(fd_) != 0) throw Error("fsync failed: " + dest_.string());
    }

    /// The SHA-256 (lower-case hex) and length of the whole file as it lies on disk.
    std::pair<std::string, uint64_t> digest() const {
        ensureSodium();
        crypto_hash_sha256_state state;
        crypto_hash_sha256_init(&state);
        std::vector<unsigned char> block(kVerifyBlockBytes);
        uint64_t total = 0;
        while (true) {
            const ssize_t n = ::pread(fd_, block.data(), block.size(), off_t(total));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw Error("read failed: " + dest_.string());
            if (n == 0) break;
            crypto_hash_sha256_update(&state, block.data(), size_t(n));
            total += uint64_t(n);
        }
        unsigned char hash[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&state, hash);
        char hex[crypto_hash_sha256_BYTES * 2 + 1];
        sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
        return {hex, total};
    }

    void setMode(unsigned mode) {
        if (::fchmod(fd_, mode_t(mode)) != 0) throw Error("cannot set the mode of " + dest_.string() + ": " + std::strerror(errno));
    }

private:
    std::filesystem::path dest_;
    int fd_;
};

/// Receives one transfer's pieces.
class ProgressSink {
public:
    ProgressSink(DownloadFile& file, const FileEntry& entry, const Log& log, uint64_t offset)
        : file_(file), entry_(entry), log_(log), count_(offset) {}

    void operator()(std::span<const char> piece) {
        if (piece.size() > entry_.size - count_) {
            overflow_ = true;
            throw Error("server sent more than " + std::to_string(entry_.size) + " bytes");
        }
        file_.append(piece);
        count_ += piece.size();
        const uint64_t percent = count_ * 100 / (entry_.size == 0 ? 1 : entry_.size);
        if (percent != reported_ && log_) {
            reported_ = percent;
            log_("downloading " + entry_.path + ": " + std::to_string(percent) + "% (" + std::to_string(count_ / kMiB) +
                 " of " + std::to_string(entry_.size / kMiB) + " MiB)");
        }
    }

    uint64_t count() const { return count_; }
    bool overflow() const { return overflow_; }

private:
    DownloadFile& file_;
    const FileEntry& entry_;
    const Log& log_;
    uint64_t count_;
    std::optional<uint64_t> reported_;
    bool overflow_ = false;
};

/// Fetches the rest of the file into `file`; throws WrongFile for a body
/// that proves it wrong.
void fetchRest(const Transport& transport, const FileEntry& entry, DownloadFile& file, const Log& log) {
    uint64_t offset = file.length();
    if (offset > entry.size) {
        file.truncate();
        offset = 0;
    }
    bool resuming = offset != 0;
    while (offset < entry.size) {
        if (offset != 0 && log) log("resuming " + entry.path + " at byte " + std::to_string(offset));
        file.seek(offset);
        ProgressSink sink(file, entry, log, offset);
        try {
            transport(entry.url, offset, entry.size, [&sink](std::span<const char> piece) { sink(piece); });
        } catch (const RangeUnsupported&) {
            if (!resuming) throw;
            file.truncate();
            resuming = false;
            offset = 0;
            continue;
        } catch (const Error& e) {
            if (sink.overflow()) throw WrongFile{e.what()};
            throw;
        }
        if (sink.count() != entry.size)
            throw WrongFile{"size mismatch (" + std::to_string(sink.count()) + " != " + std::to_string(entry.size) + ")"};
        offset = entry.size;
    }
}

} // namespace

void download(const Transport& transport, const FileEntry& entry, const std::filesystem::path& dest, unsigned mode,
              const Log& log) {
    try {
        DownloadFile file(dest, mode);
        fetchRest(transport, entry, file, log);
        file.sync();
        const auto [digest, length] = file.digest();
        if (length != entry.size)
            throw WrongFile{"size mismatch (" + std::to_string(length) + " != " + std::to_string(entry.size) + ")"};
        if (digest != entry.sha256) throw WrongFile{"sha256 mismatch"};
        file.setMode(mode);
    } catch (const WrongFile& wrong) {
        std::error_code ignored;
        std::filesystem::remove(dest, ignored);
        throw Error(entry.path + ": " + wrong.message);
    }
}

} // namespace qz::update
