// The AppImage self-update and the desktop entries it rewrites.
#include "Release.h"

#include "support/archive/Archive.h"
#include "update/AppImage.h"
#include "update/DesktopEntries.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using test::errorOf;
using test::modeOf;
using test::readText;
using test::writeText;

const std::string kBase = "https://releases.invalid/appimage/";

struct AppImageCase : ::testing::Test {
    testkit::TempDir dir;
    fs::path bin = dir / "bin";
    fs::path apps = dir / "applications";
    fs::path running = bin / "Quillmoor-0.47.0-x86_64.AppImage";
    fs::path next = bin / "Quillmoor-0.48.0-x86_64.AppImage";
    test::KeyPair key = test::KeyPair::make();
    test::FakeServer server;
    std::vector<std::string> lines;
    Options options;
    test::Release release{"0.48.0", {{"Quillmoor-0.48.0-x86_64.AppImage", "new AppImage", true}}};

    void SetUp() override {
        writeText(running, "old AppImage");
        fs::permissions(running, fs::perms(0755));
        fs::create_directories(apps);
        options.appImage = running;
        options.applicationsDir = apps;
        options.ownVersion = "0.47.0";
        options.publicKey = key.publicKey;
        options.transport = server.transport();
        options.log = [this](const std::string& line) { lines.push_back(line); };
    }

    CheckResult update() {
        options.manifestUrl = server.publish(release, kBase, key);
        return installUpdate(options);
    }
};

TEST_F(AppImageCase, ReplacesTheRunningFileAndKeepsItAsTheBackup) {
    writeText(bin / "Quillmoor-0.45.0-x86_64.AppImage.bak", "older");
    writeText(bin / "quillmoor-0.46.0-x86_64.appimage.BAK", "older");
    writeText(bin / "notes.bak", "not a backup");
    const CheckResult result = update();
    EXPECT_EQ(result.state, 3);
    EXPECT_EQ(result.appImagePath, next);
    EXPECT_EQ(readText(next), "new AppImage");
    EXPECT_EQ(modeOf(next), 0755u);
    EXPECT_EQ(readText(bin / "Quillmoor-0.47.0-x86_64.AppImage.bak"), "old AppImage");
    EXPECT_FALSE(fs::exists(running));
    EXPECT_FALSE(fs::exists(bin / "Quillmoor-0.45.0-x86_64.AppImage.bak"));
    EXPECT_FALSE(fs::exists(bin / "quillmoor-0.46.0-x86_64.appimage.BAK"));
    EXPECT_TRUE(fs::exists(bin / "notes.bak"));
    EXPECT_EQ(lines.front(), "fetching " + options.manifestUrl);
    EXPECT_EQ(lines[1], "downloading Quillmoor-0.48.0-x86_64.AppImage");
    EXPECT_EQ(lines.back(), "installing " + next.string());
}

TEST_F(AppImageCase, ALaunchingLinkIsRepointedAndOnlyEntriesNamingTheFileChange) {
    const fs::path link = dir / "Quillmoor.AppImage";
    fs::create_symlink(running, link);
    options.appImage = link;
    writeText(apps / "by-file.desktop", "Exec=" + running.string() + "\n");
    writeText(apps / "by-link.desktop", "Exec=" + link.string() + "\n");
    const CheckResult result = update();
    EXPECT_EQ(result.appImagePath, link);
    EXPECT_EQ(fs::read_symlink(link), next);
    EXPECT_EQ(readText(apps / "by-file.desktop"), "Exec=" + next.string() + "\n");
    EXPECT_EQ(readText(apps / "by-link.desktop"), "Exec=" + link.string() + "\n");
}

TEST_F(AppImageCase, DesktopEntriesAreRewrittenRenamedAndKeepTheirMode) {
    const std::string old = running.string();
    writeText(apps / "quillmoor-0.47.0-x86_64.desktop",
              "[Desktop Entry]\nName=Quillmoor " + old + "\nExec=\"" + old + "\" %U\nTryExec=" + old +
                  "\nX-AppImage-Version=0.47.0\nIcon=q");
    fs::permissions(apps / "quillmoor-0.47.0-x86_64.desktop", fs::perms(0600));
    writeText(apps / "menu-Quillmoor-0.47.0-x86_64.desktop", "Exec=" + old + "\tx\n");
    writeText(apps / "longer.desktop", "Exec=" + old + "1 %U\nExec=" + old + ".x\n");
    writeText(apps / "other.desktop", "Exec=/usr/bin/other\r\n");
    writeText(apps / "not-an-entry.txt", "Exec=" + old + "\n");
    update();
    EXPECT_FALSE(fs::exists(apps / "quillmoor-0.47.0-x86_64.desktop"));
    EXPECT_EQ(readText(apps / "quillmoor-0.48.0-x86_64.desktop"),
              "[Desktop Entry]\nName=Quillmoor " + old + "\nExec=\"" + next.string() + "\" %U\nTryExec=" + next.string() +
                  "\nX-AppImage-Version=0.48.0\nIcon=q\n");
    EXPECT_EQ(modeOf(apps / "quillmoor-0.48.0-x86_64.desktop"), 0600u);
    EXPECT_EQ(readText(apps / "menu-Quillmoor-0.48.0-x86_64.desktop"), "Exec=" + next.string() + "\tx\n");
    EXPECT_FALSE(fs::exists(apps / "menu-Quillmoor-0.47.0-x86_64.desktop"));
    EXPECT_EQ(readText(apps / "longer.desktop"), "Exec=" + old + "1 %U\nExec=" + old + ".x\n");
    EXPECT_EQ(readText(apps / "other.desktop"), "Exec=/usr/bin/other\r\n");
    EXPECT_EQ(readText(apps / "not-an-entry.txt"), "Exec=" + old + "\n");
}

TEST_F(AppImageCase, MissingApplicationsDirectoryIsNoObstacle) {
    options.applicationsDir = dir / "no-such-dir";
    EXPECT_EQ(update().state, 3);
    EXPECT_EQ(readText(next), "new AppImage");
}

TEST_F(AppImageCase, SameNameIsReplacedInPlace) {
    release.version = "0.47.0.1";
    release.files[0].path = "Quillmoor-0.47.0.1-x86_64.AppImage";
    const fs::path same = bin / "Quillmoor-0.47.0.1-x86_64.AppImage";
    fs::rename(running, same);
    options.appImage = same;
    writeText(apps / "q.desktop", "Exec=" + same.string() + "\n");
    const CheckResult result = update();
    EXPECT_EQ(result.appImagePath, same);
    EXPECT_EQ(readText(same), "new AppImage");
    EXPECT_EQ(readText(bin / "Quillmoor-0.47.0.1-x86_64.AppImage.bak"), "old AppImage");
    EXPECT_EQ(readText(apps / "q.desktop"), "Exec=" + same.string() + "\n");
}

TEST_F(AppImageCase, RefusalsLeaveTheRunningFileAlone) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string message;
    };
    int lockFd = -1;
    const Case cases[] = {
        {"nested AppImage", [&] { release.files[0].path = "sub/Quillmoor-0.48.0-x86_64.AppImage"; }, "manifest lists no AppImage"},
        {"other case", [&] { release.files[0].path = "Quillmoor-0.48.0-x86_64.appimage"; }, "manifest lists no AppImage"},
        {"not a file", [&] { options.appImage = bin; }, bin.string() + " is not a regular file"},
        {"locked", [&] {
             lockFd = ::open(running.c_str(), O_RDONLY);
             ::flock(lockFd, LOCK_EX);
         }, running.string() + " is locked by another update"},
    };
    for (const Case& c : cases) {
        release.files[0].path = "Quillmoor-0.48.0-x86_64.AppImage";
        options.appImage = running;
        c.arrange();
        server.fetched.clear();
        EXPECT_EQ(errorOf([&] { update(); }), c.message) << c.name;
        EXPECT_EQ(readText(running), "old AppImage") << c.name;
        EXPECT_FALSE(fs::exists(next)) << c.name;
        for (const std::string& url : server.fetched) EXPECT_TRUE(url.ends_with("manifest.json") || url.ends_with(".sig")) << c.name;
    }
    ::close(lockFd);
    options.appImage = bin / "missing";
    EXPECT_THROW(update(), fs::filesystem_error);
}

TEST_F(AppImageCase, FailedDownloadKeepsTheNewFileForAResume) {
    options.manifestUrl = server.publish(release, kBase, key);
    server.bodies[kBase + release.files[0].path] = "new Ap"; // the server's copy is cut short
    EXPECT_EQ(errorOf([&] { installUpdate(options); }), "Quillmoor-0.48.0-x86_64.AppImage: size mismatch (6 != 12)");
    server.bodies[kBase + release.files[0].path] = "new AppImage";
    writeText(bin / "Quillmoor-0.48.0-x86_64.AppImage.new", "new Ap");
    server.offsets.clear();
    EXPECT_EQ(installUpdate(options).state, 3);
    EXPECT_EQ(server.offsets.back(), 6u);
    EXPECT_EQ(readText(running.parent_path() / "Quillmoor-0.47.0-x86_64.AppImage.bak"), "old AppImage");
}

TEST_F(AppImageCase, OlderBackupsStayWhenTheNewBackupCannotBeMade) {
    // The running file's backup place is taken by a directory: no backup of
    // it can be made, and the older one must not be dropped before.
    writeText(bin / "Quillmoor-0.46.0-x86_64.AppImage.bak", "older");
    writeText(bin / "Quillmoor-0.47.0-x86_64.AppImage.bak" / "blocker", "");
    EXPECT_THROW(update(), fs::filesystem_error);
    EXPECT_EQ(readText(bin / "Quillmoor-0.46.0-x86_64.AppImage.bak"), "older");
    EXPECT_EQ(readText(running), "old AppImage");
    EXPECT_FALSE(fs::exists(next));
    EXPECT_FALSE(fs::exists(bin / "Quillmoor-0.48.0-x86_64.AppImage.new"));
}

TEST_F(AppImageCase, NoUpdateLeavesEverythingAlone) {
    release.version = "0.47.0";
    release.files[0].path = "Quillmoor-0.47.0-x86_64.AppImage";
    EXPECT_EQ(update().state, 1);
    EXPECT_EQ(readText(running), "old AppImage");
    EXPECT_FALSE(fs::exists(bin / "Quillmoor-0.47.0-x86_64.AppImage.bak"));
}

TEST(DesktopEntryRewrite, FileNamesFollowTheNewStem) {
    EXPECT_EQ(renamedEntry("quillmoor-0.47.0-x86_64.desktop", "quillmoor-0.47.0-x86_64", "Quillmoor-0.48.0-x86_64"),
              "quillmoor-0.48.0-x86_64.desktop");
    EXPECT_EQ(renamedEntry("menu-Quillmoor-0.47.0-x86_64.desktop", "quillmoor-0.47.0-x86_64", "Quillmoor-0.48.0-x86_64"),
              "menu-Quillmoor-0.48.0-x86_64.desktop");
    EXPECT_EQ(renamedEntry("quillmoor.desktop", "quillmoor-0.47.0-x86_64", "Quillmoor-0.48.0-x86_64"), "quillmoor.desktop");
    EXPECT_EQ(renamedEntry("quillmoor.desktop", "", "x"), "quillmoor.desktop");
}

TEST(DesktopEntryRewrite, OnlyDelimitedOccurrencesInExecLinesChange) {
    const std::vector<std::string> old = {"/a/Q.AppImage", "/b/Q.AppImage"};
    EXPECT_EQ(rewriteDesktopEntry("Exec=/a/Q.AppImage '/b/Q.AppImage' /a/Q.AppImageX\n", old, "/n/N", "1"),
              "Exec=/n/N '/n/N' /a/Q.AppImageX\n");
    EXPECT_EQ(rewriteDesktopEntry("Name=/a/Q.AppImage\nexec=/a/Q.AppImage\n", old, "/n/N", "1"), std::nullopt);
    EXPECT_EQ(rewriteDesktopEntry("X-AppImage-Version=0.1\nExec=/a/Q.AppImage", old, "/n/N", ""),
              "X-AppImage-Version=0.1\nExec=/n/N\n");
    EXPECT_EQ(rewriteDesktopEntry("Exec=/a/Q.AppImage", {""}, "/n/N", ""), std::nullopt);
}

} // namespace
} // namespace qz::update
