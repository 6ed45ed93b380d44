// The Saves tab: backups of the saves directory, their list, restores.
#include "LauncherKit.h"

#include <QDateTime>
#include <QListWidget>
#include <QPushButton>

#include <regex>
#include <sys/stat.h>

namespace qz::launcher::test {
namespace {

struct SavesCase : ::testing::Test {
    Sandbox sandbox;
    FakeDesktop fake;
    std::unique_ptr<Launcher> window = makeLauncher(pathsWith(), fake);
    fs::path saves = sandbox.data() / "quillmoor/saves";
    fs::path backups = sandbox.data() / "quillmoor/save-backups";

    QStringList listed() {
        QStringList names;
        auto* list = child<QListWidget>(*window, "backups");
        for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
        return names;
    }
    void select(const QString& name) {
        auto* list = child<QListWidget>(*window, "backups");
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->setCurrentItem(found.front());
    }
    void writeSaves() {
        writeText(saves / "slot0.sav", "slot zero");
        writeText(saves / "profile/options.dat", "options");
    }
};

std::map<std::string, std::string> treeOf(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = readText(entry.path());
    return files;
}

TEST_F(SavesCase, NothingToBackUpWithoutSaves) {
    EXPECT_EQ(listed(), QStringList{"(no backups yet)"});
    for (bool makeDir : {false, true}) {
        if (makeDir) fs::create_directories(saves);
        EXPECT_TRUE(window->backupSaves(""));
        EXPECT_EQ(statusOf(*window), "Nothing to back up: save directory is empty.");
        EXPECT_FALSE(fs::exists(backups));
    }
}

TEST_F(SavesCase, BackupCopiesTheWholeTreeUnderTheTimeStamp) {
    writeSaves();
    child<QPushButton>(*window, "backUp")->click();
    const QStringList names = listed();
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(std::regex_match(names[0].toStdString(), std::regex("\\d{8}-\\d{6}"))) << names[0].toStdString();
    const fs::path target = backups / names[0].toStdString();
    EXPECT_EQ(statusOf(*window), "Saves backed up to " + QString::fromStdString(target.string()));
    EXPECT_EQ(treeOf(target), treeOf(saves));
}

TEST_F(SavesCase, BackupsInOneSecondGetACounter) {
    writeSaves();
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
        fs::create_directories(backups / stamp);
        writeText(backups / (stamp + "-2"), "something of any kind takes the name");
        ASSERT_TRUE(window->backupSaves(""));
        if (QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString() != stamp) continue; // the second ticked
        EXPECT_TRUE(fs::is_directory(backups / (stamp + "-3")));
        EXPECT_EQ(treeOf(backups / (stamp + "-3")), treeOf(saves));
        return;
    }
    FAIL() << "no backup within one second";
}

TEST_F(SavesCase, ListIsNewestFirstAndHoldsOnlyDirectories) {
    for (const char* name : {"20231231-235959", "20240101-120000", "20240101-120000-before-restore"})
        fs::create_directories(backups / name);
    writeText(backups / "20250101-000000", "a regular file is no backup");
    fs::create_directories(sandbox.root / "elsewhere");
    fs::create_directory_symlink(sandbox.root / "elsewhere", backups / "20240601-000000");
    window->refreshBackups();
    EXPECT_EQ(listed(), (QStringList{"20240601-000000", "20240101-120000-before-restore", "20240101-120000",
                                     "20231231-235959"}));
}

TEST_F(SavesCase, RestoreAsksBacksUpAndReplacesTheSaves) {
    writeText(backups / "20240101-120000/slot1.sav", "old slot one");
    writeSaves();
    window->refreshBackups();
    select("20240101-120000");

    fake.answerYes = false;
    child<QPushButton>(*window, "restore")->click();
    ASSERT_EQ(fake.questions.size(), 1u);
    EXPECT_EQ(fake.questions[0], "Restore saves: Replace the current saves with backup 20240101-120000?\n"
                                 "The current saves are backed up first.");
    EXPECT_EQ(listed().size(), 1) << "No makes no backup";
    EXPECT_TRUE(fs::exists(saves / "slot0.sav"));

    fake.answerYes = true;
    const auto current = treeOf(saves);
    child<QPushButton>(*window, "restore")->click();
    EXPECT_EQ(statusOf(*window), "Restored saves from 20240101-120000");
    EXPECT_EQ(treeOf(saves), (std::map<std::string, std::string>{{"slot1.sav", "old slot one"}}));
    const QStringList names = listed();
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names[0].endsWith("-before-restore")) << names[0].toStdString();
    EXPECT_EQ(treeOf(backups / names[0].toStdString()), current);
}

TEST_F(SavesCase, RestoreOverNoSavesMakesNoPreliminaryBackup) {
    writeText(backups / "20240101-120000/slot1.sav", "old slot one");
    window->refreshBackups();
    select("20240101-120000");
    child<QPushButton>(*window, "restore")->click();
    EXPECT_EQ(statusOf(*window), "Restored saves from 20240101-120000");
    EXPECT_EQ(listed(), QStringList{"20240101-120000"});
}

TEST_F(SavesCase, RestoreNeedsASelectedBackup) {
    window->restoreSelectedBackup();
    EXPECT_EQ(statusOf(*window), "Select a backup first.");
    select("(no backups yet)");
    window->restoreSelectedBackup();
    EXPECT_EQ(statusOf(*window), "Select a backup first.");
    EXPECT_TRUE(fake.questions.empty());
}

TEST_F(SavesCase, FailedPreliminaryBackupLeavesTheSaves) {
    writeText(backups / "20240101-120000/slot1.sav", "old slot one");
    writeSaves();
    ASSERT_EQ(::mkfifo((saves / "pipe").c_str(), 0600), 0); // a file kind the copy refuses
    window->refreshBackups();
    select("20240101-120000");
    child<QPushButton>(*window, "restore")->click();
    EXPECT_TRUE(statusOf(*window).startsWith("Backup failed: ")) << statusOf(*window).toStdString();
    EXPECT_EQ(readText(saves / "slot0.sav"), "slot zero");
    EXPECT_FALSE(fs::exists(saves / "slot1.sav"));
}

TEST_F(SavesCase, OpenSaveFolderCreatesItFirst) {
    child<QPushButton>(*window, "openSaves")->click();
    EXPECT_TRUE(fs::is_directory(saves));
    ASSERT_EQ(fake.opened.size(), 1u);
    EXPECT_EQ(fake.opened[0], QUrl::fromLocalFile(QString::fromStdString(saves.string())));
}

} // namespace
} // namespace qz::launcher::test
