// "Roll back to previous": the AppImage's backup and the install root's two
// releases, each rolled back twice, and the refusals that change nothing.
#include "LauncherKit.h"

#include "update/DurableFile.h"
#include "update/InstallRoot.h"

#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

namespace qz::launcher::test {
namespace {

QString failed(const std::string& message) { return QString::fromStdString("Rollback failed: " + message); }

std::map<std::string, std::string> filesOf(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = fs::is_symlink(entry.symlink_status()) ? "-> " + fs::read_symlink(entry.path()).string()
                                                                                          : readText(entry.path());
    return files;
}

struct AppImageRollbackCase : ::testing::Test {
    Sandbox sandbox;
    FakeDesktop fake;
    fs::path bin = sandbox.root / "bin";
    fs::path apps = sandbox.data() / "applications";
    fs::path v47 = bin / "Quillmoor-0.47.0-x86_64.AppImage";
    fs::path v48 = bin / "Quillmoor-0.48.0-x86_64.AppImage";
    std::unique_ptr<Launcher> window;

    void open(const fs::path& appImage) {
        sandbox.setEnv("APPIMAGE", appImage.string());
        window = makeLauncher(pathsWith(), fake);
    }
    void writeFile(const fs::path& path, const std::string& text, unsigned mode = 0755) {
        writeText(path, text);
        fs::permissions(path, fs::perms(mode));
    }
    QString rollBack() {
        child<QPushButton>(*window, "rollBack")->click();
        return child<QLabel>(*window, "updateStatus")->text();
    }
};

TEST_F(AppImageRollbackCase, VersionedNamesAlternateBetweenTwoReleases) {
    writeFile(v48, "new");
    writeFile(v47.string() + ".bak", "old");
    writeText(apps / "quillmoor-0.48.0-x86_64.desktop",
              "[Desktop Entry]\nExec=" + v48.string() + " %U\nX-AppImage-Version=0.48.0\n");
    open(v48);
    EXPECT_EQ(rollBack(), "Rolled back to " + QString::fromStdString(v47.string()) + "; restart to use it.");
    EXPECT_EQ(filesOf(bin), (std::map<std::string, std::string>{{v47.filename().string(), "old"},
                                                                {v48.filename().string() + ".bak", "new"}}));
    EXPECT_EQ(readText(apps / "quillmoor-0.47.0-x86_64.desktop"),
              "[Desktop Entry]\nExec=" + v47.string() + " %U\nX-AppImage-Version=0.47.0\n");
    EXPECT_FALSE(fs::exists(apps / "quillmoor-0.48.0-x86_64.desktop"));
    EXPECT_FALSE(child<QPushButton>(*window, "restart")->isHidden());
    EXPECT_EQ(window->paths.appImage, v47);
    EXPECT_STREQ(std::getenv("APPIMAGE"), v47.c_str());

    EXPECT_EQ(rollBack(), "Rolled back to " + QString::fromStdString(v48.string()) + "; restart to use it.");
    EXPECT_EQ(filesOf(bin), (std::map<std::string, std::string>{{v48.filename().string(), "new"},
                                                                {v47.filename().string() + ".bak", "old"}}));
    EXPECT_EQ(readText(apps / "quillmoor-0.48.0-x86_64.desktop"),
              "[Desktop Entry]\nExec=" + v48.string() + " %U\nX-AppImage-Version=0.48.0\n");
}

TEST_F(AppImageRollbackCase, OwnBackupIsExchangedInPlace) {
    const fs::path running = bin / "Quillmoor.AppImage";
    writeFile(running, "new");
    writeFile(running.string() + ".bak", "old");
    writeText(apps / "q.desktop", "Exec=" + running.string() + "\nX-AppImage-Version=0.48.0\n");
    open(running);
    EXPECT_EQ(rollBack(), "Rolled back to " + QString::fromStdString(running.string()) + "; restart to use it.");
    EXPECT_EQ(filesOf(bin), (std::map<std::string, std::string>{{"Quillmoor.AppImage", "old"},
                                                                {"Quillmoor.AppImage.bak", "new"}}));
    EXPECT_EQ(readText(apps / "q.desktop"), "Exec=" + running.string() + "\nX-AppImage-Version=0.48.0\n");
    rollBack();
    EXPECT_EQ(readText(running), "new");
}

TEST_F(AppImageRollbackCase, LaunchingLinkIsRepointedAndNamesWithoutVersionKeepTheVersionLine) {
    const fs::path link = sandbox.root / "Quillmoor.AppImage";
    const fs::path restored = bin / "quillmoor-nightly.appimage";
    writeFile(v48, "new");
    writeFile(restored.string() + ".bak", "old");
    fs::create_symlink(v48, link);
    writeText(apps / "q.desktop", "Exec=" + v48.string() + "\nX-AppImage-Version=0.48.0\n");
    open(link);
    EXPECT_EQ(rollBack(), "Rolled back to " + QString::fromStdString(link.string()) + "; restart to use it.");
    EXPECT_EQ(fs::read_symlink(link), restored);
    EXPECT_EQ(readText(link), "old");
    EXPECT_EQ(readText(apps / "q.desktop"), "Exec=" + restored.string() + "\nX-AppImage-Version=0.48.0\n");
}

TEST_F(AppImageRollbackCase, RefusalsChangeNothing) {
    writeFile(v48, "new");
    const std::string notFound =
        "no single Quillmoor*.AppImage.bak next to " + v48.string() + " to roll back to";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string message;
    };
    const fs::path backup = v47.string() + ".bak";
    std::vector<Case> cases = {
        {"no backup", [] {}, notFound},
        {"two backups",
         [&] {
             writeFile(backup, "old");
             writeFile(bin / "Quillmoor-0.46.0-x86_64.AppImage.bak", "older");
         },
         notFound},
        {"a backup that is a link",
         [&] {
             writeFile(sandbox.root / "planted", "someone else's program");
             fs::create_symlink(sandbox.root / "planted", backup);
         },
         "refusing to restore " + backup.string() + ": not a regular file"},
        {"a backup others may write", [&] { writeFile(backup, "old", 0666); },
         "refusing to restore " + backup.string() + ": writable by group or others"},
        {"a backup the group may write", [&] { writeFile(backup, "old", 0775); },
         "refusing to restore " + backup.string() + ": writable by group or others"},
    };
    if (::geteuid() == 0) // only root can give a file to another user
        cases.push_back({"a backup of another user",
                         [&] {
                             writeFile(backup, "old", 0755);
                             ASSERT_EQ(::chown(backup.c_str(), 65534, 65534), 0);
                         },
                         "refusing to restore " + backup.string() + ": not owned by this user"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(bin))
            if (entry.path() != v48) fs::remove(entry.path());
        c.prepare();
        open(v48);
        const auto before = filesOf(bin);
        EXPECT_EQ(rollBack(), failed(c.message));
        EXPECT_EQ(filesOf(bin), before);
        EXPECT_EQ(window->paths.appImage, v48);
        EXPECT_TRUE(child<QPushButton>(*window, "restart")->isHidden());
    }
}

TEST_F(AppImageRollbackCase, MissingAppImageFails) {
    open(bin / "gone.AppImage");
    EXPECT_TRUE(rollBack().startsWith("Rollback failed: ")) << rollBack().toStdString();
}

struct RootRollbackCase : ::testing::Test {
    Sandbox sandbox;
    FakeDesktop fake;
    fs::path root = sandbox.installRoot();
    std::unique_ptr<Launcher> window;

    void release(const char* dir, const std::string& version) {
        writeText(root / dir / ".qz-manifest.json", R"({"version":")" + version + R"("})");
        writeText(root / dir / "bin/qz-game", "game " + version);
    }
    void makeRoot() { writeText(root / std::string(update::kInstallMarkerName), std::string(update::kInstallMarkerText)); }
    QString rollBack() {
        child<QPushButton>(*window, "rollBack")->click();
        return child<QLabel>(*window, "updateStatus")->text();
    }
    /// The root's files and contents; the lock file is made by whoever locks first.
    std::map<std::string, std::string> treeWithoutLock() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().filename() != ".lock") files[entry.path().string()] = readText(entry.path());
        return files;
    }
};

TEST_F(RootRollbackCase, CurrentAndPreviousAlternate) {
    makeRoot();
    release("current", "2.0");
    release("previous", "1.0");
    window = makeLauncher(pathsWith(), fake);
    EXPECT_EQ(rollBack(), "Rolled back; active version 1.0");
    EXPECT_EQ(readText(root / "current/bin/qz-game"), "game 1.0");
    EXPECT_TRUE(child<QLabel>(*window, "versionLabel")->text().contains("install 1.0 in"));
    EXPECT_EQ(rollBack(), "Rolled back; active version 2.0");
    EXPECT_EQ(readText(root / "previous/bin/qz-game"), "game 1.0");
}

TEST_F(RootRollbackCase, PendingJournalIsRepairedFirst) {
    makeRoot();
    release("current", "1.0");
    window = makeLauncher(pathsWith(), fake);
    release(".staging", "2.0");
    writeText(root / ".journal", update::journalText("2.0"));
    // The recovery completes the update to 2.0 (1.0 becomes previous); the
    // rollback then returns to 1.0.
    EXPECT_EQ(rollBack(), "Rolled back; active version 1.0");
    EXPECT_EQ(update::manifestVersion(root / "previous"), std::optional<std::string>("2.0"));
    EXPECT_FALSE(fs::exists(root / ".journal"));
}

TEST_F(RootRollbackCase, RefusalsTable) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no marker", [&] { release("current", "1.0"); }, "no Quillmoor install at " + root.string()},
        {"first install: no previous",
         [&] {
             makeRoot();
             release("current", "1.0");
         },
         "no previous version to roll back to"},
        {"previous without a readable manifest",
         [&] {
             makeRoot();
             release("current", "2.0");
             writeText(root / "previous/bin/qz-game", "game ?");
         },
         "no previous version to roll back to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        c.prepare();
        window = makeLauncher(pathsWith(), fake);
        const auto before = treeWithoutLock();
        EXPECT_EQ(rollBack(), failed(c.message));
        EXPECT_EQ(treeWithoutLock(), before);
    }
}

TEST_F(RootRollbackCase, HeldLockRefuses) {
    makeRoot();
    release("current", "2.0");
    release("previous", "1.0");
    window = makeLauncher(pathsWith(), fake);
    const update::InstallLock held(root);
    EXPECT_EQ(rollBack(), failed("install root is locked by another update/launcher process"));
    EXPECT_EQ(update::installedVersion(root), std::optional<std::string>("2.0"));
}

} // namespace
} // namespace qz::launcher::test
