#include "importer/FileEntry.h"

#include "importer/FileHash.h"
#include "importer/FileWalk.h"

#include "support/archive/Archive.h"
#include "support/process/FileModesHold.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qz::importer {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return out;
}

/// The first word that Debian's `tool` (sha256sum or md5sum) prints for `path`.
std::string referenceDigest(const char* tool, const fs::path& path) {
    const std::string command = std::string(tool) + " -b -- '" + path.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    char line[256] = {};
    const bool ok = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    if (!ok) return "no output";
    std::string text = line;
    return text.substr(0, text.find(' '));
}

TEST(FileHash, KnownDigests) {
    testkit::TempDir tmp;
    testkit::writeFile(tmp / "abc", {'a', 'b', 'c'});
    testkit::writeFile(tmp / "empty", {});
    const FileDigests abc = hashFile(tmp / "abc");
    EXPECT_EQ(abc.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(abc.md5, "900150983cd24fb0d6963f7d28e17f72");
    const FileDigests empty = hashFile(tmp / "empty");
    EXPECT_EQ(empty.sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(empty.md5, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(FileHash, MatchesSha256sumAndMd5sumAcrossBufferBoundaries) {
    testkit::TempDir tmp;
    const size_t sizes[] = {1, 4095, kHashBufferBytes - 1, kHashBufferBytes, kHashBufferBytes + 1,
                            2 * kHashBufferBytes + 12345};
    for (size_t size : sizes) {
        const fs::path file = tmp / ("f" + std::to_string(size));
        testkit::writeFile(file, pattern(size, uint32_t(size)));
        const FileDigests digests = hashFile(file);
        EXPECT_EQ(digests.sha256, referenceDigest("sha256sum", file)) << size;
        EXPECT_EQ(digests.md5, referenceDigest("md5sum", file)) << size;
    }
}

TEST(FileHash, Failures) {
    testkit::TempDir tmp;
    try {
        hashFile(tmp / "absent");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + (tmp / "absent").string());
    }
    // A directory opens but cannot be read.
    fs::create_directory(tmp / "dir");
    try {
        hashFile(tmp / "dir");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "read error " + (tmp / "dir").string());
    }
}

class FileEntries : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::writeFile(game_ / "bigfile.000", pattern(5000, 1));
        testkit::writeFile(game_ / "crd.exe", {'M', 'Z', 0x90, 0});
        testkit::writeFile(game_ / "Movies" / "intro.bik", {'B', 'I', 'K', 'i', 1, 2, 3});
        testkit::writeFile(game_ / "Readme.TXT", {});
        testkit::writeFile(game_ / "big.bin", pattern(kHashBufferBytes + 99, 2));
        testkit::writeFile(tmp_ / "outside" / "secret.txt", {'s'});
        fs::create_symlink(tmp_ / "outside" / "secret.txt", game_ / "escape.txt");
    }

    testkit::TempDir tmp_;
    fs::path game_ = tmp_ / "game";
};

TEST_F(FileEntries, EntriesInListOrderWithKindsSizesAndDigests) {
    const std::vector<fs::path> files = listFiles(game_);
    const std::vector<json> entries = describeFiles(game_, files, ScanOptions{}, 2);
    ASSERT_EQ(entries.size(), 6u);
    const char* paths[] = {"../outside/secret.txt", "Movies/intro.bik", "Readme.TXT", "big.bin", "bigfile.000",
                           "crd.exe"};
    const char* kinds[] = {"text", "bink-video", "text", "unknown", "bigfile-index+data", "pe-exe"};
    for (size_t i = 0; i < entries.size(); ++i) {
        const json& e = entries[i];
        const fs::path full = game_ / paths[i];
        EXPECT_EQ(e["path"], paths[i]);
        EXPECT_EQ(e["size"].get<uint64_t>(), fs::file_size(full)) << paths[i];
        EXPECT_EQ(e.value("type", ""), kinds[i]) << paths[i];
        EXPECT_EQ(e.value("sha256", ""), referenceDigest("sha256sum", full)) << paths[i];
        EXPECT_EQ(e.value("md5", ""), referenceDigest("md5sum", full)) << paths[i];
        EXPECT_FALSE(e.contains("error")) << paths[i];
    }
}

TEST_F(FileEntries, LinkOutOfTheGameDirectoryIsReadUnderItsParentPath) {
    // As an archive part kept on another disk is: the archive phase reads
    // it through the same link.
    ScanOptions options;
    options.hashFiles = false;
    EXPECT_EQ(fileEntry(game_, "../outside/secret.txt", options),
              (json{{"path", "../outside/secret.txt"}, {"size", 1}, {"type", "text"}}));
}

TEST_F(FileEntries, WithoutHashingNoDigests) {
    ScanOptions options;
    options.hashFiles = false;
    for (const json& e : describeFiles(game_, listFiles(game_), options, 4)) {
        EXPECT_FALSE(e.contains("sha256")) << e.dump();
        EXPECT_FALSE(e.contains("md5")) << e.dump();
    }
    EXPECT_EQ(fileEntry(game_, "crd.exe", options), (json{{"path", "crd.exe"}, {"size", 4}, {"type", "pe-exe"}}));
}

TEST_F(FileEntries, SameResultForEveryThreadCount) {
    const std::vector<fs::path> files = listFiles(game_);
    const std::vector<json> one = describeFiles(game_, files, ScanOptions{}, 1);
    for (uint32_t threads : {0u, 2u, 3u, 4u, 16u}) EXPECT_EQ(describeFiles(game_, files, ScanOptions{}, threads), one);
}

TEST_F(FileEntries, FileVanishedAfterTheWalk) {
    const json gone = fileEntry(game_, "gone.bin", ScanOptions{});
    EXPECT_EQ(gone["path"], "gone.bin");
    EXPECT_EQ(gone["size"], 0);
    EXPECT_FALSE(gone.contains("type"));
    EXPECT_NE(gone["error"].get<std::string>().find("gone.bin"), std::string::npos) << gone.dump();
}

TEST_F(FileEntries, UnreadableFile) {
    const testkit::FileModesHold modes; // root too reads only what the modes allow
    testkit::writeFile(game_ / "locked.bin", {1, 2, 3});
    fs::permissions(game_ / "locked.bin", fs::perms::none);
    const json locked = fileEntry(game_, "locked.bin", ScanOptions{});
    EXPECT_EQ(locked["size"], 3);
    EXPECT_FALSE(locked.contains("type"));
    EXPECT_EQ(locked["error"].get<std::string>().rfind("cannot open ", 0), 0u) << locked.dump();
}

} // namespace
} // namespace qz::importer
