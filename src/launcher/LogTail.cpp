#include "launcher/LogTail.h"

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qz::launcher {
namespace {

namespace fs = std::filesystem;

/// An open file descriptor, closed on destruction.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool readAt(int fd, char* buffer, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, buffer, size, offset);
        if (got <= 0) return false;
        buffer += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

} // namespace

std::optional<fs::path> newestLog(const fs::path& dir) {
    std::optional<fs::path> newest;
    fs::file_time_type newestTime = fs::file_time_type::min();
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".log") continue;
        std::error_code timeError;
        fs::file_time_type time = fs::last_write_time(it->path(), timeError);
        if (timeError) time = fs::file_time_type::min();
        if (!newest || time > newestTime) {
            newest = it->path();
            newestTime = time;
        }
    }
    return newest;
}

std::optional<std::vector<std::string>> tailLines(const fs::path& file, size_t count) {
    const Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
    std::vector<std::string> lines;
    const off_t size = info.st_size;
    if (count == 0 || size == 0) return lines;

    // The final line break ends the last line; it starts none.
    char last = 0;
    if (!readAt(in.fd, &last, 1, size - 1)) return std::nullopt;
    const off_t scanEnd = last == '\n' ? size - 1 : size;

    // Walk back block by block until `count` line breaks lie behind the start.
    constexpr off_t kBlock = 64 * 1024;
    std::deque<std::string> blocks; // the bytes from `pos` to the end, in order
    off_t pos = size;
    off_t start = 0;
    size_t breaks = 0;
    bool found = false;
    while (pos > 0 && !found) {
        const off_t length = std::min(pos, kBlock);
        std::string block(size_t(length), '\0');
        pos -= length;
        if (!readAt(in.fd, block.data(), block.size(), pos)) return std::nullopt;
        for (size_t i = block.size(); i-- > 0;) {
            const off_t at = pos + off_t(i);
            if (at < scanEnd && block[i] == '\n' && ++breaks == count) {
                start = at + 1;
                found = true;
                break;
            }
        }
        blocks.push_front(std::move(block));
    }
    std::string text;
    for (const std::string& block : blocks) text += block;
    size_t from = size_t(start - pos);
    while (from < text.size()) {
        const size_t lineEnd = text.find('\n', from);
        if (lineEnd == std::string::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, lineEnd - from));
        from = lineEnd + 1;
    }
    return lines;
}

} // namespace qz::launcher
