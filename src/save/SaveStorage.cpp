#include "save/SaveStorage.h"

#include "save/SaveError.h"
#include "base/PosixFile.h"
#include "settings/XdgDirs.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qz::save {
namespace {

constexpr std::string_view kSlotNameCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";

std::string systemMessage(int error) { return std::error_code(error, std::generic_category()).message(); }

std::filesystem::path withSuffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

bool isDirectory(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Creates `dir` and its missing ancestors, each new one with mode 0700 (the
/// saves are the user's alone); existing ones keep their modes.
void createPrivateDirectories(const std::filesystem::path& dir) {
    if (dir.empty() || isDirectory(dir)) return;
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : dir) {
        prefix /= part;
        if (part.empty()) continue; // the element after a trailing separator
        if (::mkdir(prefix.c_str(), 0700) == 0) continue;
        int error = errno;
        if (error == EEXIST) {
            if (isDirectory(prefix)) continue;
            error = ENOTDIR;
        }
        throw SaveError("cannot create " + dir.string() + ": " + systemMessage(error));
    }
}

/// Step 2: the new content in "<target>.tmp". O_NOFOLLOW: a symbolic link
/// planted under that name is refused rather than written through.
void writeTemporary(const std::filesystem::path& tmp, std::string_view bytes) {
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0 || !writeAll(fd.get(), bytes) || !fd.close()) throw SaveError("cannot write " + tmp.string());
}

/// Step 3: the old target stays reachable as "<target>.bak".
void backUp(const std::filesystem::path& target, const AtomicWriteHook& hook) {
    const std::filesystem::path bak = withSuffix(target, ".bak");
    const std::filesystem::path bakTmp = withSuffix(target, ".bak.tmp");
    ::unlink(bakTmp.c_str()); // a leftover of an interrupted backup; errors do not matter
    if (::link(target.c_str(), bakTmp.c_str()) != 0)
        throw SaveError("cannot back up " + target.string() + ": " + systemMessage(errno));
    if (hook) hook(AtomicWriteStep::linked);
    if (::rename(bakTmp.c_str(), bak.c_str()) != 0)
        throw SaveError("cannot back up " + target.string() + ": " + systemMessage(errno));
    if (hook) hook(AtomicWriteStep::backedUp);
}

} // namespace

std::filesystem::path savesDir() {
    const std::filesystem::path base = app::xdgDir("XDG_DATA_HOME", ".local/share");
    if (base.empty()) throw SaveError("no saves directory: HOME is not set and the user database names no home");
    return base / "quillmoor" / "saves";
}

std::filesystem::path slotPath(std::string_view name, const std::filesystem::path& dir) {
    const bool good = !name.empty() && name.size() <= 32 &&
                      name.find_first_not_of(kSlotNameCharacters) == std::string_view::npos;
    if (!good) throw SaveError("bad save slot name '" + std::string(name) + "'");
    std::string file(name);
    file += kSlotExtension;
    return dir / file;
}

void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes) {
    writeFileAtomic(target, bytes, AtomicWriteHook{});
}

void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes, const AtomicWriteHook& hook) {
    const std::filesystem::path dir = target.parent_path();
    createPrivateDirectories(dir);
    const std::filesystem::path tmp = withSuffix(target, ".tmp");
    writeTemporary(tmp, bytes);
    if (hook) hook(AtomicWriteStep::tmpWritten);
    fsyncPath(tmp, O_RDONLY);
    if (hook) hook(AtomicWriteStep::tmpSynced);
    if (std::filesystem::exists(std::filesystem::status(target))) backUp(target, hook);
    if (::rename(tmp.c_str(), target.c_str()) != 0)
        throw SaveError("cannot replace " + target.string() + ": " + systemMessage(errno));
    if (hook) hook(AtomicWriteStep::replaced);
    fsyncPath(dir.empty() ? std::filesystem::path(".") : dir, O_RDONLY | O_DIRECTORY);
    if (hook) hook(AtomicWriteStep::dirSynced);
}

void fsyncPath(const std::filesystem::path& path, int flags) {
    UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (fd.get() < 0) throw SaveError("cannot open " + path.string() + " for fsync");
    const bool synced = ::fsync(fd.get()) == 0;
    fd.close();
    if (!synced) throw SaveError("fsync " + path.string() + " failed");
}

void removeSlot(std::string_view name, const std::filesystem::path& dir) {
    const std::filesystem::path slot = slotPath(name, dir);
    for (const std::filesystem::path& file :
         {withSuffix(slot, ".bak.tmp"), withSuffix(slot, ".tmp"), withSuffix(slot, ".bak"), slot}) {
        std::error_code error;
        std::filesystem::remove(file, error);
        if (error) throw SaveError("cannot remove " + file.string() + ": " + error.message());
    }
}

} // namespace qz::save
