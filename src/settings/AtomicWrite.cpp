#include "settings/AtomicWrite.h"

#include "settings/PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace qz::app {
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

} // namespace qz::app
