// The install root: installing releases, the refusals before anything is
// touched, the recovery of each state an interruption leaves, version reads.
#include "Release.h"

#include "support/archive/Archive.h"
#include "update/DurableFile.h"
#include "update/InstallRoot.h"
#include "update/Manifest.h"

#include <gtest/gtest.h>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using test::errorOf;
using test::readText;
using test::treeOf;
using test::writeText;

const std::string kBase = "https://releases.invalid/r/";

test::Release releaseOf(const std::string& version) {
    return {version,
            {{"bin/qz-game", "#!/bin/sh\necho game " + version + "\n", true},
             {"bin/qz-viewer", "viewer " + version, true},
             {"share/quillmoor/readme.txt", "readme " + version}}};
}

struct RootCase : ::testing::Test {
    testkit::TempDir dir;
    fs::path root = dir / "install";
    test::KeyPair key = test::KeyPair::make();
    test::FakeServer server;
    std::vector<std::string> lines;

    void install(const test::Release& release, const std::vector<fs::path>& protectedDirs = {}) {
        server.publish(release, kBase, key);
        const std::string text = server.bodies[kBase + "manifest.json"];
        const std::string sig = server.bodies[kBase + "manifest.json.sig"];
        installToRoot(root, parseManifest(text), text, sig, server.transport(), protectedDirs,
                      [this](const std::string& line) { lines.push_back(line); });
    }

    /// Writes `release` into `releaseDir` by hand, as an install leaves it.
    void writeRelease(const fs::path& releaseDir, const test::Release& release) {
        for (const auto& file : release.files) {
            writeText(releaseDir / file.path, file.content);
            fs::permissions(releaseDir / file.path, fs::perms(file.executable ? 0755 : 0644));
        }
        writeText(releaseDir / ".qz-manifest.json", test::manifestText(release, kBase));
        writeText(releaseDir / ".qz-manifest.json.sig", std::string(64, 's'));
    }

    /// Stages `release` by hand, as an install leaves it just before the journal.
    void stageByHand(const test::Release& release) { writeRelease(root / ".staging", release); }
};

TEST_F(RootCase, FirstInstallCreatesTheRootWithOnlyTheCurrentRelease) {
    install(releaseOf("1.0"));
    test::expectRelease(root / "current", releaseOf("1.0"));
    EXPECT_EQ(readText(root / ".quillmoor-install"), "Quillmoor install root; managed by the updater.\n");
    for (const char* gone : {"previous", ".staging", ".partial", ".journal", ".trash"})
        EXPECT_FALSE(fs::exists(root / gone)) << gone;
    EXPECT_EQ(readText(root / "current" / ".qz-manifest.json"), server.bodies[kBase + "manifest.json"]);
    EXPECT_EQ(readText(root / "current" / ".qz-manifest.json.sig"), server.bodies[kBase + "manifest.json.sig"]);
    EXPECT_EQ(installedVersion(root), "1.0");
    EXPECT_EQ(lines.front(), "downloading bin/qz-game");
    EXPECT_EQ(lines.back(), "swapping in 1.0");
}

TEST_F(RootCase, ThreeInstallsKeepOnlyTheLastTwo) {
    install(releaseOf("1.0"));
    install(releaseOf("1.1"));
    install(releaseOf("1.2"));
    test::expectRelease(root / "current", releaseOf("1.2"));
    test::expectRelease(root / "previous", releaseOf("1.1"));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), fs::directory_iterator()).size(), 4u); // marker, lock
}

TEST_F(RootCase, RefusalsLeaveEverythingAsItWas) {
    fs::create_directories(dir / "game" / "sub");
    writeText(dir / "foreign" / "notes.txt", "mine");
    install(releaseOf("1.0"));
    const auto before = treeOf(dir.path());
    struct Case {
        fs::path root;
        std::vector<fs::path> protectedDirs;
        std::string version;
        std::string message;
    };
    const Case cases[] = {
        {"", {}, "2.0", "no install root"},
        {dir / "game", {"", dir / "game"}, "2.0", "install root " + (dir / "game").string() + " overlaps " + (dir / "game").string()},
        {dir / "game" / "sub" / "..", {dir / "game"}, "2.0",
         "install root " + (dir / "game" / "sub" / "..").string() + " overlaps " + (dir / "game").string()},
        {dir / "game" / "sub", {dir / "game"}, "2.0", "install root " + (dir / "game" / "sub").string() + " overlaps " + (dir / "game").string()},
        {dir.path(), {dir / "game"}, "2.0", "install root " + dir.path().string() + " overlaps " + (dir / "game").string()},
        {dir / "foreign", {}, "2.0", (dir / "foreign").string() + " is not empty and lacks .quillmoor-install; refusing to touch it"},
        {root, {}, "1.0", "rollback refused: 1.0 is not newer than installed 1.0"},
        {root, {}, "0.9", "rollback refused: 0.9 is not newer than installed 1.0"},
    };
    for (const Case& c : cases) {
        const test::Release release = releaseOf(c.version);
        server.publish(release, kBase, key);
        const std::string text = server.bodies[kBase + "manifest.json"];
        EXPECT_EQ(errorOf([&] { installToRoot(c.root, parseManifest(text), text, "", server.transport(), c.protectedDirs, {}); }),
                  c.message);
    }
    EXPECT_EQ(treeOf(dir.path()), before);
}

TEST_F(RootCase, AnExistingEmptyDirectoryIsAccepted) {
    fs::create_directories(root);
    install(releaseOf("1.0"));
    EXPECT_EQ(installedVersion(root), "1.0");
}

TEST_F(RootCase, FailedDownloadRemovesStagingAndKeepsPartialBytes) {
    install(releaseOf("1.0"));
    test::Release next = releaseOf("1.1");
    server.publish(next, kBase, key);
    const std::string text = server.bodies[kBase + "manifest.json"];
    const std::string body = server.bodies[kBase + "share/quillmoor/readme.txt"];
    const Transport cutting = [&](const std::string& url, uint64_t offset, uint64_t cap, const Sink& sink) {
        if (url.ends_with("readme.txt")) {
            sink(std::span<const char>(body.data(), 4));
            throw Error(url + ": transfer closed");
        }
        server.transport()(url, offset, cap, sink);
    };
    EXPECT_EQ(errorOf([&] { installToRoot(root, parseManifest(text), text, "", cutting, {}, {}); }),
              kBase + "share/quillmoor/readme.txt: transfer closed");
    EXPECT_FALSE(fs::exists(root / ".staging"));
    EXPECT_EQ(readText(root / ".partial" / test::sha256Hex(body)), body.substr(0, 4));
    test::expectRelease(root / "current", releaseOf("1.0"));
    // The next attempt resumes the partial file.
    server.offsets.clear();
    install(next);
    test::expectRelease(root / "current", next);
    EXPECT_EQ(server.offsets.back(), 4u);
}

TEST_F(RootCase, DownloadsDirectoryThatCannotBeMadeLeavesNoStaging) {
    install(releaseOf("1.0"));
    writeText(root / ".partial", "a file where the downloads directory must be");
    EXPECT_THROW(install(releaseOf("1.1")), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(root / ".staging"));
    EXPECT_EQ(readText(root / ".partial"), "a file where the downloads directory must be");
    test::expectRelease(root / "current", releaseOf("1.0"));
}

TEST_F(RootCase, NestedPathsAndSharedDigestsEachEndInTheirPlace) {
    const test::Release release{"1.0", {{"a/b/c/d.txt", "same"}, {"e.txt", "same"}, {"bin/x", "other", true}}};
    install(release);
    test::expectRelease(root / "current", release);
}

TEST_F(RootCase, HeldLockRefusesTheInstall) {
    install(releaseOf("1.0"));
    const InstallLock held(root);
    EXPECT_EQ(errorOf([&] { install(releaseOf("1.1")); }), "install root is locked by another update/launcher process");
    EXPECT_EQ(installedVersion(root), "1.0");
}

TEST_F(RootCase, RecoveryOfEachInterruptedState) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string message;
        std::string current;  ///< version of "current" afterwards
        std::string previous; ///< version of "previous" afterwards; empty: none
    };
    const test::Release v1 = releaseOf("1.0");
    const test::Release v2 = releaseOf("2.0");
    const auto journal = [&](const std::string& text) { writeText(root / ".journal", text); };
    const Case cases[] = {
        {"idle", [] {}, "", "1.0", ""},
        {"staging", [&] { stageByHand(v2); fs::remove(root / ".staging" / ".qz-manifest.json"); },
         "removed incomplete staging directory", "1.0", ""},
        {"journalled", [&] { stageByHand(v2); journal(journalText("2.0")); },
         "completed interrupted update to 2.0", "2.0", "1.0"},
        {"trash left", [&] { stageByHand(v2); journal(journalText("2.0")); writeText(root / ".trash" / "x", "old"); },
         "completed interrupted update to 2.0", "2.0", "1.0"},
        {"exchanged", [&] {
             fs::rename(root / "current", root / ".staging");
             writeRelease(root / "current", v2);
             journal(journalText("2.0"));
         }, "completed interrupted update to 2.0", "2.0", "1.0"},
        {"no matching release", [&] { stageByHand(v2); journal(journalText("3.0")); },
         "abandoned interrupted update to 3.0 (staging incomplete)", "1.0", ""},
        {"empty object", [&] { stageByHand(v2); journal("{}"); }, "removed unreadable update journal", "1.0", ""},
        {"array", [&] { journal("[\"2.0\"]"); }, "removed unreadable update journal", "1.0", ""},
        {"number", [&] { journal(R"({"version":2})"); }, "removed unreadable update journal", "1.0", ""},
        {"empty version", [&] { journal(R"({"version":""})"); }, "removed unreadable update journal", "1.0", ""},
        {"truncated", [&] { stageByHand(v2); journal(R"({"vers)"); }, "removed unreadable update journal", "1.0", ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(root);
        install(v1);
        c.arrange();
        const InstallLock lock(root);
        EXPECT_EQ(recoverInstallRoot(root), c.message) << c.name;
        EXPECT_EQ(installedVersion(root), c.current) << c.name;
        EXPECT_EQ(manifestVersion(root / "previous").value_or(""), c.previous) << c.name;
        for (const char* gone : {".staging", ".journal", ".trash"}) EXPECT_FALSE(fs::exists(root / gone)) << c.name << gone;
        if (c.current == "2.0") test::expectRelease(root / "current", v2);
        else test::expectRelease(root / "current", v1);
    }
}

TEST_F(RootCase, RecoveryKeepsPartialDownloads) {
    install(releaseOf("1.0"));
    writeText(root / ".partial" / std::string(64, 'a'), "part");
    stageByHand(releaseOf("2.0"));
    EXPECT_EQ(recoverInstallRoot(root), "removed incomplete staging directory");
    EXPECT_EQ(readText(root / ".partial" / std::string(64, 'a')), "part");
}

TEST(ManifestVersion, UnreadableManifestsHaveNoVersion) {
    const testkit::TempDir dir;
    EXPECT_EQ(manifestVersion(dir / "missing"), std::nullopt);
    fs::create_directories(dir / "a" / ".qz-manifest.json");
    EXPECT_EQ(manifestVersion(dir / "a"), std::nullopt);
    for (const std::string text : {"", "{", "[]", "{}", R"({"version": 1})", R"({"version": null})"}) {
        writeText(dir / "b" / ".qz-manifest.json", text);
        EXPECT_EQ(manifestVersion(dir / "b"), std::nullopt) << text;
    }
    writeText(dir / "b" / ".qz-manifest.json", R"({"version": "1.2", "files": "anything"})");
    EXPECT_EQ(manifestVersion(dir / "b"), "1.2");
    EXPECT_EQ(installedVersion(""), std::nullopt);
    EXPECT_EQ(journalText("1.2"), R"({"version":"1.2"})");
}

} // namespace
} // namespace qz::update
