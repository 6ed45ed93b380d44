#include "importer/FileWalk.h"

#include "support/archive/Archive.h"
#include "support/process/FileModesHold.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qz::importer {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> listed(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::path& p : listFiles(dir)) names.push_back(p.generic_string());
    return names;
}

TEST(FileWalk, SortsComponentByComponent) {
    testkit::TempDir tmp;
    for (const char* name : {"b", "a-b", "a/c/d", "a/b", "Z", ".hidden"}) testkit::writeFile(tmp / name, {1});
    fs::create_directories(tmp / "empty" / "deeper");
    // Plain string order would put a-b before a/b ('-' < '/').
    EXPECT_EQ(listed(tmp.path()), (std::vector<std::string>{".hidden", "Z", "a/b", "a/c/d", "a-b", "b"}));
}

TEST(FileWalk, LinksAreTakenUnderTheirTargetsPaths) {
    testkit::TempDir tmp;
    const fs::path game = tmp / "game";
    testkit::writeFile(game / "data" / "real.bin", {1, 2});
    testkit::writeFile(tmp / "outside" / "secret.bin", {3});
    fs::create_directory_symlink(game / "data", game / "linkdir");        // not descended into
    fs::create_symlink(game / "data" / "real.bin", game / "alias.bin");   // listed as its target
    fs::create_symlink(tmp / "outside" / "secret.bin", game / "escape");  // listed with ".."
    fs::create_symlink(game / "nothing", game / "dangling");              // left out
    ASSERT_EQ(::mkfifo((game / "pipe").c_str(), 0600), 0);               // left out
    EXPECT_EQ(listed(game), (std::vector<std::string>{"../outside/secret.bin", "data/real.bin", "data/real.bin"}));
}

TEST(FileWalk, GameDirectoryReachedThroughALink) {
    testkit::TempDir tmp;
    testkit::writeFile(tmp / "real" / "x" / "f.txt", {});
    fs::create_directory_symlink(tmp / "real", tmp / "via");
    EXPECT_EQ(listed(tmp / "via"), std::vector<std::string>{"x/f.txt"});
}

TEST(FileWalk, EmptyDirectory) {
    testkit::TempDir tmp;
    EXPECT_TRUE(listFiles(tmp.path()).empty());
}

TEST(FileWalk, UnlistableDirectoryFailsTheWalk) {
    testkit::TempDir tmp;
    const testkit::FileModesHold modes; // root too lists only what the modes allow
    testkit::writeFile(tmp / "locked" / "f", {});
    fs::permissions(tmp / "locked", fs::perms::none);
    EXPECT_THROW(listFiles(tmp.path()), fs::filesystem_error);
    fs::permissions(tmp / "locked", fs::perms::owner_all);
}

} // namespace
} // namespace qz::importer
