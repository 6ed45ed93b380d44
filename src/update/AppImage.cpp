#include "update/AppImage.h"

#include "update/CrashPoint.h"
#include "update/DesktopEntries.h"
#include "update/DurableFile.h"
#include "update/Error.h"
#include "update/InstallRoot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using detail::crashPoint;

constexpr unsigned kAppImageMode = 0755;

fs::path withSuffix(fs::path path, const char* suffix) {
    path += suffix;
    return path;
}

/// The exclusive lock on the running AppImage file, held while it is replaced.
class AppImageLock {
public:
    explicit AppImageLock(const fs::path& file) {
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        if (fd_ >= 0) ::close(fd_);
        throw Error(file.string() + " is locked by another update");
    }
    ~AppImageLock() { ::close(fd_); }
    AppImageLock(const AppImageLock&) = delete;
    AppImageLock& operator=(const AppImageLock&) = delete;

private:
    int fd_;
};

/// The manifest's AppImage: the first top-level file ending ".AppImage".
const FileEntry& appImageEntry(const std::vector<FileEntry>& files) {
    for (const FileEntry& file : files)
        if (file.path.ends_with(".AppImage") && file.path.find('/') == std::string::npos) return file;
    throw Error("manifest lists no AppImage");
}

/// Backs the running file up, drops the other backups and moves the verified
/// download into its place. The backup is made before any old one is
/// removed, so a backup exists at every moment.
void placeNewAppImage(const fs::path& running, const fs::path& downloaded, const fs::path& newPath, const Log& log) {
    const fs::path backup = withSuffix(running, ".bak");
    makeBackup(running, backup);
    for (const fs::path& old : appImageBackups(running.parent_path())) {
        if (old.filename() == backup.filename()) continue;
        fs::remove(old);
        crashPoint("appimage: remove old backup");
    }
    if (log) log("installing " + newPath.string());
    fs::rename(downloaded, newPath);
    crashPoint("appimage: rename download");
}

CheckResult replaceAppImage(const Options& options, CheckResult result) {
    const fs::path running = fs::canonical(options.appImage);
    if (!fs::is_regular_file(running)) throw Error(running.string() + " is not a regular file");
    const FileEntry& entry = appImageEntry(result.files);
    const AppImageLock lock(running);
    const fs::path dir = running.parent_path();
    const fs::path newPath = dir / ("Quillmoor-" + result.version + "-x86_64.AppImage");
    const fs::path downloaded = withSuffix(newPath, ".new");

    if (options.log) options.log("downloading " + entry.path);
    download(options.transport, entry, downloaded, kAppImageMode, options.log);
    try {
        placeNewAppImage(running, downloaded, newPath, options.log);
    } catch (...) {
        std::error_code ignored;
        fs::remove(downloaded, ignored);
        throw;
    }
    fsyncDirectory(dir);
    crashPoint("appimage: sync directory");

    if (newPath != running) {
        updateDesktopEntries(options.applicationsDir, launchPaths(options.appImage, running), newPath, result.version);
        result.appImagePath = repointSymlink(options.appImage, newPath);
        fs::remove(running);
        crashPoint("appimage: remove old file");
        fsyncDirectory(dir);
        crashPoint("appimage: final sync");
    } else {
        result.appImagePath = repointSymlink(options.appImage, newPath);
    }
    result.state = 3;
    return result;
}

} // namespace

CheckResult installUpdate(const Options& options) {
    std::vector<char> manifestBytes;
    std::vector<char> signatureBytes;
    CheckResult result = checkSigned(options, manifestBytes, signatureBytes);
    if (result.state != 2) return result;
    if (!options.appImage.empty()) return replaceAppImage(options, std::move(result));

    Manifest manifest{result.version, result.channel, result.changelog, result.minVersion, result.files};
    installToRoot(options.installRoot, manifest, manifestBytes, signatureBytes, options.transport, options.protectedDirs,
                  options.log);
    result.state = 3;
    return result;
}

std::vector<fs::path> appImageBackups(const fs::path& dir) {
    std::vector<fs::path> backups;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = toLower(entry.path().filename().string());
        if (name.starts_with("quillmoor") && name.ends_with(".appimage.bak") && entry.is_regular_file())
            backups.push_back(entry.path());
    }
    return backups;
}

void makeBackup(const fs::path& file, const fs::path& backup) {
    const fs::path temporary = withSuffix(backup, ".tmp");
    fs::remove(temporary);
    std::error_code linkError;
    fs::create_hard_link(file, temporary, linkError);
    if (linkError) fs::copy_file(file, temporary);
    crashPoint("backup: make");
    fs::rename(temporary, backup);
    crashPoint("backup: rename");
}

fs::path repointSymlink(const fs::path& link, const fs::path& target) {
    if (!fs::is_symlink(fs::symlink_status(link))) return target;
    const fs::path temporary = withSuffix(link, ".new");
    fs::remove(temporary);
    fs::create_symlink(target, temporary);
    crashPoint("symlink: make");
    fs::rename(temporary, link);
    crashPoint("symlink: rename");
    return link;
}

std::vector<fs::path> launchPaths(const fs::path& launched, const fs::path& old) {
    if (fs::is_symlink(fs::symlink_status(launched))) return {old};
    return {fs::absolute(launched).lexically_normal(), old};
}

} // namespace qz::update
