// Save storage: the saves directory rule, slot names, the atomic writer's
// files after each save and each failure, a writer killed after every step
// (the slot always reads, old or new), the order of its file calls under
// strace, and deleting a slot with its companions.
#include "save/SaveStorage.h"

#include "save/SaveError.h"
#include "save/SaveFile.h"

#include "SaveFixtures.h"
#include "support/archive/Archive.h"
#include "support/archive/ErrorText.h"
#include "support/process/ScopedEnv.h"
#include "support/settings/SettingsFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qz::save {
namespace {

namespace fs = std::filesystem;
using testkit::ScopedEnv;

std::string saveError(const std::function<void()>& f) { return testkit::errorTextOf<SaveError>(f); }

fs::path withSuffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

std::optional<std::string> contentOf(const fs::path& path) {
    if (!fs::exists(fs::symlink_status(path))) return std::nullopt;
    return testkit::readTextFile(path);
}

TEST(SaveStorage, SavesDirectoryRule) {
    const fs::path database = ::getpwuid(::getuid())->pw_dir;
    const struct {
        std::optional<std::string> xdg, home;
        fs::path expected;
    } cases[] = {
        {"/data", "/home/u", "/data/quillmoor/saves"},
        {"relative", "/home/u", "/home/u/.local/share/quillmoor/saves"},
        {"", "/home/u", "/home/u/.local/share/quillmoor/saves"},
        {std::nullopt, "/home/u", "/home/u/.local/share/quillmoor/saves"},
        {std::nullopt, "odd", "odd/.local/share/quillmoor/saves"}, // HOME as it is set
        // No HOME: the user database, never the shared temporary directory.
        {"relative", std::nullopt, database / ".local/share/quillmoor/saves"},
        {std::nullopt, std::nullopt, database / ".local/share/quillmoor/saves"},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(savesDir(), c.expected) << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
}

TEST(SaveStorage, SlotNames) {
    EXPECT_EQ(slotPath("quick", "/s"), fs::path("/s/quick.qzsave"));
    EXPECT_EQ(slotPath("savegame-12", "/s"), fs::path("/s/savegame-12.qzsave"));
    const std::string name32 = "aZ09_-" + std::string(26, 'x');
    EXPECT_EQ(slotPath(name32, "/s"), fs::path("/s/" + name32 + ".qzsave"));
    for (const std::string& bad : {name32 + "x", std::string(), std::string("a.b"), std::string("a b"),
                                  std::string("a/b"), std::string("caf\xc3\xa9"), std::string("..")})
        EXPECT_EQ(saveError([&] { (void)slotPath(bad, "/s"); }), "bad save slot name '" + bad + "'") << bad;
}

TEST(SaveStorage, EachSaveKeepsThePreviousContentAsBackup) {
    testkit::TempDir dir;
    const fs::path slot = dir / "new/saves/quick.qzsave";
    writeFileAtomic(slot, "first");
    EXPECT_EQ(contentOf(slot), "first");
    EXPECT_FALSE(contentOf(withSuffix(slot, ".bak")));
    EXPECT_EQ(fs::status(dir / "new").permissions(), fs::perms::owner_all); // created private
    EXPECT_EQ(fs::status(dir / "new/saves").permissions(), fs::perms::owner_all);

    writeFileAtomic(slot, "second");
    EXPECT_EQ(contentOf(slot), "second");
    EXPECT_EQ(contentOf(withSuffix(slot, ".bak")), "first");

    testkit::writeTextFile(withSuffix(slot, ".bak.tmp"), "leftover");
    writeFileAtomic(slot, "third");
    EXPECT_EQ(contentOf(slot), "third");
    EXPECT_EQ(contentOf(withSuffix(slot, ".bak")), "second");
    EXPECT_FALSE(contentOf(withSuffix(slot, ".bak.tmp")));
    EXPECT_FALSE(contentOf(withSuffix(slot, ".tmp")));

    // An existing directory keeps its mode.
    fs::permissions(dir / "new", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    writeFileAtomic(dir / "new/profile.json", "{}");
    EXPECT_EQ(fs::status(dir / "new").permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST(SaveStorage, FailuresLeaveTheSlotAsItWas) {
    testkit::TempDir dir;
    // A file where a directory is needed: nothing is written.
    testkit::writeTextFile(dir / "file", "x");
    const std::string create = saveError([&] { writeFileAtomic(dir / "file/saves/quick.qzsave", "new"); });
    EXPECT_EQ(create, "cannot create " + (dir / "file/saves").string() + ": Not a directory");
    EXPECT_EQ(contentOf(dir / "file"), "x");

    const fs::path slot = dir / "quick.qzsave";
    writeFileAtomic(slot, "old");

    // A symbolic link planted as the .tmp is not written through.
    fs::create_symlink(dir / "victim", withSuffix(slot, ".tmp"));
    EXPECT_EQ(saveError([&] { writeFileAtomic(slot, "new"); }), "cannot write " + slot.string() + ".tmp");
    EXPECT_FALSE(contentOf(dir / "victim"));
    EXPECT_EQ(contentOf(slot), "old");
    fs::remove(withSuffix(slot, ".tmp"));

    // A failing backup link (a directory in the way of the .bak rename).
    fs::create_directories(withSuffix(slot, ".bak") / "in-the-way");
    EXPECT_EQ(saveError([&] { writeFileAtomic(slot, "new"); }).rfind("cannot back up " + slot.string() + ": ", 0), 0u);
    EXPECT_EQ(contentOf(slot), "old");
    EXPECT_EQ(contentOf(withSuffix(slot, ".tmp")), "new"); // left behind
    fs::remove_all(withSuffix(slot, ".bak"));

    // The final rename fails (the .tmp vanishes after the backup): the slot
    // still reads its old content, and so does its .bak.
    writeFileAtomic(slot, saveFileBytes(test::kMinimalBody));
    const AtomicWriteHook dropTmp = [&](AtomicWriteStep step) {
        if (step == AtomicWriteStep::backedUp) fs::remove(withSuffix(slot, ".tmp"));
    };
    const std::string replace = saveError([&] { writeFileAtomic(slot, "new", dropTmp); });
    EXPECT_EQ(replace, "cannot replace " + slot.string() + ": No such file or directory");
    EXPECT_EQ(parseSaveFile(slot).unit, "l2_a");
    EXPECT_EQ(parseSaveFile(withSuffix(slot, ".bak")).unit, "l2_a");
}

TEST(SaveStorage, FsyncPathMessages) {
    testkit::TempDir dir;
    EXPECT_EQ(saveError([&] { fsyncPath(dir / "missing", O_RDONLY); }),
              "cannot open " + (dir / "missing").string() + " for fsync");
    testkit::writeTextFile(dir / "file", "x");
    EXPECT_EQ(saveError([&] { fsyncPath(dir / "file", O_RDONLY | O_DIRECTORY); }),
              "cannot open " + (dir / "file").string() + " for fsync");
    EXPECT_EQ(saveError([&] { fsyncPath(dir.path(), O_RDONLY | O_DIRECTORY); }), "no error");
}

TEST(SaveStorage, RemoveSlotTakesItsCompanions) {
    testkit::TempDir dir;
    const fs::path slot = slotPath("savegame-1", dir.path());
    writeFileAtomic(slot, saveFileBytes(test::kMinimalBody));
    writeFileAtomic(slot, saveFileBytes(test::kMinimalBody)); // now with a .bak
    testkit::writeTextFile(withSuffix(slot, ".tmp"), "x");
    testkit::writeTextFile(withSuffix(slot, ".bak.tmp"), "x");
    testkit::writeTextFile(dir / "savegame-2.qzsave", "other");
    removeSlot("savegame-1", dir.path());
    for (const char* suffix : {"", ".bak", ".tmp", ".bak.tmp"})
        EXPECT_FALSE(contentOf(withSuffix(slot, suffix))) << suffix;
    EXPECT_EQ(contentOf(dir / "savegame-2.qzsave"), "other");
    // The deleted game does not come back from a backup.
    EXPECT_NE(saveError([&] { (void)readSaveWithBackup(slot); }), "no error");
    removeSlot("savegame-1", dir.path()); // nothing left: no error
    EXPECT_EQ(saveError([&] { removeSlot("../x", dir.path()); }), "bad save slot name '../x'");
}

// --- A writer killed after each step ---

/// Runs writeFileAtomic(slot, bytes) in a child that stops itself after
/// `step`, then kills it with SIGKILL. True when the child got there.
bool killAfter(const fs::path& slot, const std::string& bytes, AtomicWriteStep step) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            writeFileAtomic(slot, bytes, [step](AtomicWriteStep done) {
                if (done == step) ::raise(SIGSTOP);
            });
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    const bool stopped = WIFSTOPPED(status);
    if (stopped) { // else the child has finished and been reaped
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    return stopped;
}

TEST(SaveStorage, KilledWriterLeavesOldOrNewNeverNeither) {
    const std::string oldFile = saveFileBytes(R"({"unit":"old","player":{"state":"idle","pos":[0,0,0],"yaw":0}})");
    const std::string newFile = saveFileBytes(R"({"unit":"new","player":{"state":"idle","pos":[0,0,0],"yaw":0}})");
    const struct {
        AtomicWriteStep step;
        const char* replacing; ///< unit under the slot's own name after a kill when replacing
        const char* first;     ///< the same for a first save; null: no slot yet
    } cases[] = {
        {AtomicWriteStep::tmpWritten, "old", nullptr}, {AtomicWriteStep::tmpSynced, "old", nullptr},
        {AtomicWriteStep::linked, "old", "new"},       {AtomicWriteStep::backedUp, "old", "new"},
        {AtomicWriteStep::replaced, "new", "new"},     {AtomicWriteStep::dirSynced, "new", "new"},
    };
    for (const auto& c : cases) {
        const int n = int(c.step);
        {
            testkit::TempDir dir;
            const fs::path slot = dir / "quick.qzsave";
            writeFileAtomic(slot, oldFile);
            ASSERT_TRUE(killAfter(slot, newFile, c.step)) << n;
            EXPECT_EQ(parseSaveFile(slot).unit, c.replacing) << n; // the slot itself is whole
            EXPECT_EQ(readSaveWithBackup(slot).unit, c.replacing) << n;
            if (c.step >= AtomicWriteStep::backedUp) {
                EXPECT_EQ(parseSaveFile(withSuffix(slot, ".bak")).unit, "old") << n;
            }
        }
        {
            testkit::TempDir dir;
            const fs::path slot = dir / "quick.qzsave";
            // Without a target there is no backup step; the child then finishes.
            const bool stopped = killAfter(slot, newFile, c.step);
            EXPECT_EQ(stopped, c.step != AtomicWriteStep::linked && c.step != AtomicWriteStep::backedUp) << n;
            if (c.first) {
                EXPECT_EQ(readSaveWithBackup(slot).unit, c.first) << n;
            } else {
                EXPECT_FALSE(fs::exists(slot)) << n;
            }
        }
    }
}

// --- The file calls' order, seen by strace ---

/// The calls of `log` that name a file of `dir`, one token line each:
/// "openat <file> W|R|D", "write <file>", "fsync <file>", "link <a> <b>",
/// "rename <a> <b>", "unlink <file>"; the directory itself is "<dir>".
std::vector<std::string> fileCalls(const fs::path& log, const fs::path& dir) {
    std::vector<std::string> calls;
    std::ifstream in(log);
    const std::string prefix = dir.string();
    for (std::string line; std::getline(in, line);) {
        if (line.find(prefix) == std::string::npos) continue;
        std::size_t start = line.find_first_not_of("0123456789 ");
        const std::string call = line.substr(start, line.find('(', start) - start);
        std::vector<std::string> names;
        for (std::size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1)) {
            std::size_t end = at + prefix.size();
            const std::size_t stop = line.find_first_of("\">", end);
            std::string name = line.substr(end, stop - end);
            names.push_back(name.empty() ? "<dir>" : name.substr(1));
        }
        std::string token;
        if (call == "openat") {
            token = "openat " + names[0] + (line.find("O_WRONLY") != std::string::npos       ? " W"
                                            : line.find("O_DIRECTORY") != std::string::npos ? " D"
                                                                                            : " R");
        } else if (call == "write" || call == "fsync") {
            token = call + " " + names[0];
        } else if (call == "link" || call == "linkat") {
            token = "link " + names[0] + " " + names[1];
        } else if (call.rfind("rename", 0) == 0) {
            token = "rename " + names[0] + " " + names[1];
        } else if (call == "unlink" || call == "unlinkat") {
            token = "unlink " + names[0];
        } else {
            continue;
        }
        calls.push_back(token);
    }
    return calls;
}

TEST(SaveStorage, FileCallsRunInTheirOrderUnderStrace) {
    testkit::TempDir dir;
    const fs::path log = dir / "strace.log";
    fs::create_directory(dir / "w");
    const fs::path work = fs::canonical(dir / "w"); // strace shows descriptors by their real paths
    // LeakSanitizer cannot run under ptrace; the probe is checked for leaks
    // by the other tests.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -o '" + log.string() +
                                "' -e trace=openat,write,fsync,link,linkat,rename,renameat,renameat2,unlink,unlinkat '" +
                                QZ_SAVE_WRITE_PROBE + "' '" + (work / "s.qzsave").string() + "' >/dev/null 2>&1";
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::string> first{"openat s.qzsave.tmp W", "write s.qzsave.tmp", "openat s.qzsave.tmp R",
                                         "fsync s.qzsave.tmp",    "rename s.qzsave.tmp s.qzsave",
                                         "openat <dir> D",        "fsync <dir>"};
    const std::vector<std::string> second{"openat s.qzsave.tmp W",
                                          "write s.qzsave.tmp",
                                          "openat s.qzsave.tmp R",
                                          "fsync s.qzsave.tmp",
                                          "unlink s.qzsave.bak.tmp", // a leftover, absent here
                                          "link s.qzsave s.qzsave.bak.tmp",
                                          "rename s.qzsave.bak.tmp s.qzsave.bak",
                                          "rename s.qzsave.tmp s.qzsave",
                                          "openat <dir> D",
                                          "fsync <dir>"};
    std::vector<std::string> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(fileCalls(log, work), expected);
}

} // namespace
} // namespace qz::save
