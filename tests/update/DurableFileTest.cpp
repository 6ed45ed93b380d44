// The durable file operations: exact modes, links refused, the install lock,
// atomic exchange, whole-file reads.
#include "Release.h"

#include "support/archive/Archive.h"
#include "update/DurableFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using test::errorOf;
using test::modeOf;
using test::readText;
using test::writeText;

/// Sets the process umask for the life of the object.
struct Umask {
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

TEST(WriteFile, LeavesExactlyTheModeWhateverTheUmask) {
    const testkit::TempDir dir;
    const Umask strict(077);
    writeFile(dir / "empty", "", 0, 0644);
    EXPECT_EQ(readText(dir / "empty"), "");
    EXPECT_EQ(modeOf(dir / "empty"), 0644u);

    writeText(dir / "old", "previous content that is longer");
    fs::permissions(dir / "old", fs::perms::owner_all | fs::perms::group_all);
    writeFile(dir / "old", "new", 3, 0755);
    EXPECT_EQ(readText(dir / "old"), "new");
    EXPECT_EQ(modeOf(dir / "old"), 0755u);
}

TEST(WriteFile, RefusesASymbolicLinkAndLeavesItsTargetAlone) {
    const testkit::TempDir dir;
    writeText(dir / "target", "keep");
    fs::create_symlink(dir / "target", dir / "link");
    EXPECT_EQ(errorOf([&] { writeFile(dir / "link", "x", 1, 0644); }),
              "cannot create " + (dir / "link").string() + ": Too many levels of symbolic links");
    EXPECT_EQ(readText(dir / "target"), "keep");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(errorOf([&] { writeFile(dir / "missing" / "x", "x", 1, 0644); }),
              "cannot create " + (dir / "missing" / "x").string() + ": No such file or directory");
}

TEST(InstallLock, IsExclusiveWithinOneProcessAndReleasedWithTheObject) {
    const testkit::TempDir root;
    {
        const InstallLock first(root.path());
        EXPECT_EQ(errorOf([&] { InstallLock second(root.path()); }),
                  "install root is locked by another update/launcher process");
    }
    EXPECT_EQ(errorOf([&] { InstallLock again(root.path()); }), "no error");
    EXPECT_TRUE(fs::is_regular_file(root / ".lock"));
    EXPECT_EQ(fs::file_size(root / ".lock"), 0u);
}

TEST(InstallLock, AnUnopenableRootSaysWhyInsteadOfLocked) {
    const testkit::TempDir dir;
    EXPECT_EQ(errorOf([&] { InstallLock lock(dir / "missing"); }),
              "cannot open " + (dir / "missing" / ".lock").string() + ": No such file or directory");
    writeText(dir / "file", "");
    EXPECT_EQ(errorOf([&] { InstallLock lock(dir / "file"); }),
              "cannot open " + (dir / "file" / ".lock").string() + ": Not a directory");
}

TEST(ExchangePaths, SwapsWholeDirectoriesAndRefusesAMissingSide) {
    const testkit::TempDir dir;
    writeText(dir / "a" / "one", "1");
    writeText(dir / "b" / "two", "2");
    try {
        exchangePaths(dir / "a", dir / "b");
    } catch (const Error& e) {
        GTEST_SKIP() << "this file system refuses RENAME_EXCHANGE: " << e.what();
    }
    EXPECT_EQ(readText(dir / "a" / "two"), "2");
    EXPECT_EQ(readText(dir / "b" / "one"), "1");
    EXPECT_EQ(errorOf([&] { exchangePaths(dir / "a", dir / "c"); }),
              "renameat2(RENAME_EXCHANGE) " + (dir / "a").string() + " <-> " + (dir / "c").string() +
                  ": No such file or directory");
    EXPECT_EQ(readText(dir / "a" / "two"), "2");
    EXPECT_FALSE(fs::exists(dir / "c"));
}

TEST(ReadFile, ReturnsEveryByteAndNamesWhatItCannotRead) {
    const testkit::TempDir dir;
    writeText(dir / "empty", "");
    EXPECT_TRUE(readFile(dir / "empty").empty());
    const std::string bytes("a\0b\r\n\xff", 6);
    writeText(dir / "bytes", bytes);
    const std::vector<char> read = readFile(dir / "bytes");
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
    EXPECT_EQ(errorOf([&] { readFile(dir / "missing"); }), "cannot read " + (dir / "missing").string());
    EXPECT_EQ(errorOf([&] { readFile(dir.path()); }), "cannot read " + dir.path().string());
}

TEST(FsyncDirectory, IgnoresAMissingDirectory) {
    const testkit::TempDir dir;
    fsyncDirectory(dir / "missing");
    fsyncDirectory(dir.path());
    SUCCEED();
}

} // namespace
} // namespace qz::update
