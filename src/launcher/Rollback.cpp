// "Roll back to previous": the AppImage's backup put back in place, or the
// install root's current and previous releases exchanged.
#include "launcher/AppImageName.h"
#include "launcher/Launcher.h"
#include "launcher/Text.h"
#include "update/AppImage.h"
#include "update/DesktopEntries.h"
#include "update/DurableFile.h"
#include "update/InstallRoot.h"

#include <QLabel>

#include <exception>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::launcher {
namespace {

namespace fs = std::filesystem;

/// A backup is restored only when it is a regular file itself (not a link),
/// owned by this user and not writable by group or others: another user
/// must not be able to have the launcher run a program of theirs.
void checkRestorable(const fs::path& backup) {
    struct stat info {};
    if (::lstat(backup.c_str(), &info) != 0)
        throw std::runtime_error("refusing to restore " + backup.string() + ": cannot read its status");
    if (!S_ISREG(info.st_mode)) throw std::runtime_error("refusing to restore " + backup.string() + ": not a regular file");
    if (info.st_uid != ::geteuid())
        throw std::runtime_error("refusing to restore " + backup.string() + ": not owned by this user");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw std::runtime_error("refusing to restore " + backup.string() + ": writable by group or others");
}

/// The backup to restore for the running AppImage `canonical`: its own
/// ".bak", else the single Quillmoor*.AppImage.bak of its directory.
fs::path chooseBackup(const fs::path& canonical) {
    const fs::path own = fs::path(canonical.string() + ".bak");
    if (fs::is_regular_file(own)) return own;
    const std::vector<fs::path> found = update::appImageBackups(canonical.parent_path());
    if (found.size() != 1)
        throw std::runtime_error("no single Quillmoor*.AppImage.bak next to " + canonical.string() + " to roll back to");
    return found.front();
}

} // namespace

void Launcher::rollBack() {
    try {
        if (!paths.appImage.empty())
            rollBackAppImage();
        else
            rollBackInstallRoot();
    } catch (const std::exception& e) {
        setUpdateStatus(concat("Rollback failed: ", qs(e.what())));
    }
    refreshVersionPanel();
}

void Launcher::rollBackAppImage() {
    const fs::path applications = applicationsDirectory();
    const fs::path canonical = fs::canonical(paths.appImage);
    const fs::path dir = canonical.parent_path();
    const fs::path backup = chooseBackup(canonical);
    checkRestorable(backup);
    const fs::path restored = backup.parent_path() / backup.stem();
    fs::path start;
    if (restored == canonical) {
        update::exchangePaths(backup, canonical);
        update::fsyncDirectory(dir);
        start = update::repointSymlink(paths.appImage, canonical);
    } else {
        update::makeBackup(canonical, fs::path(canonical.string() + ".bak"));
        fs::rename(backup, restored);
        update::fsyncDirectory(dir);
        const std::string version = appImageVersion(restored.filename().string());
        update::updateDesktopEntries(applications, update::launchPaths(paths.appImage, canonical), restored, version);
        start = update::repointSymlink(paths.appImage, restored);
        fs::remove(canonical);
        update::fsyncDirectory(dir);
    }
    switchAppImage(start);
    setUpdateStatus("Rolled back to " + pathText(start) + "; restart to use it.");
}

void Launcher::rollBackInstallRoot() {
    const fs::path& root = paths.installRoot;
    if (root.empty()) throw std::runtime_error("no install root: there is no home directory");
    if (!fs::exists(fs::symlink_status(root / update::kInstallMarkerName)))
        throw std::runtime_error("no Quillmoor install at " + root.string());
    std::optional<std::string> active;
    {
        const update::InstallLock lock(root);
        (void)update::recoverInstallRoot(root);
        if (!update::manifestVersion(root / "previous") || !update::manifestVersion(root / "current"))
            throw std::runtime_error("no previous version to roll back to");
        update::exchangePaths(root / "previous", root / "current");
        update::fsyncDirectory(root);
        active = update::manifestVersion(root / "current");
    }
    setUpdateStatus(concat("Rolled back; active version ", qs(active.value_or(std::string()))));
}

void Launcher::recoverInstallRoot() {
    const fs::path& root = paths.installRoot;
    if (root.empty()) return;
    try {
        if (!fs::exists(fs::symlink_status(root / update::kInstallMarkerName))) return;
        const update::InstallLock lock(root);
        const std::string message = update::recoverInstallRoot(root);
        if (!message.empty()) startupStatus += concat(" update recovery: ", qs(message));
    } catch (const std::exception& e) {
        startupStatus += concat(" update recovery failed: ", qs(e.what()));
    }
}

} // namespace qz::launcher
