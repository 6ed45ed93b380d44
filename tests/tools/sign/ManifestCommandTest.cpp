// qz-sign manifest: the records a release directory gives, their order and
// form against an independent Python reference, and the refusals.
#include "SignTool.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qz::tools::sign {
namespace {

namespace fs = std::filesystem;
using test::qzSign;
using test::readText;
using test::writeText;

const std::string kBase = "https://releases.invalid/0.48.0";

/// Writes `path` with `content` and the permission bits `mode`.
void writeFile(const fs::path& path, const std::string& content, unsigned mode) {
    writeText(path, content);
    fs::permissions(path, fs::perms(mode));
}

struct ManifestCase : ::testing::Test {
    testkit::TempDir dir;
    fs::path release = dir / "release";

    void SetUp() override {
        writeFile(release / "bin" / "qz-game", "#!/bin/sh\n", 0755);
        writeFile(release / "share" / "readme.txt", "readme\n", 0644);
        fs::create_directories(release / "empty");
        fs::create_symlink("../bin/qz-game", release / "share" / "link-to-game");
        fs::create_symlink("bin", release / "linked-dir");
    }

    testkit::ProcessResult manifest(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"manifest", "--version", "0.48.0", "--base-url", kBase, release.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return qzSign(args);
    }

    std::string reference(const std::string& channel = "stable", const std::string& minVersion = "",
                          const std::string& changelog = "") {
        std::vector<std::string> argv = {"python3", QZ_MANIFEST_REFERENCE, release.string(), "0.48.0", channel, kBase, minVersion};
        if (!changelog.empty()) argv.push_back(changelog);
        return test::outputOf(argv);
    }
};

TEST_F(ManifestCase, AManifestThatCannotBeWrittenOutFailsTheRun) {
    const testkit::ProcessResult full = testkit::runProcess(
        {"/bin/sh", "-c", "exec \"$0\" manifest --version 0.48.0 --base-url \"$1\" \"$2\" > /dev/full", QZ_SIGN_EXE,
         kBase, release.string()});
    EXPECT_EQ(full.exitCode, 1) << full.err;
    EXPECT_EQ(full.err, "qz-sign: cannot write the standard output\n");
}

TEST_F(ManifestCase, RegularFilesOnlyWithTheExecutableBitOfTheOwner) {
    const auto result = manifest();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const nlohmann::json m = nlohmann::json::parse(result.out);
    ASSERT_EQ(m["files"].size(), 2u);
    EXPECT_EQ(m["files"][0]["path"], "bin/qz-game");
    EXPECT_EQ(m["files"][0]["executable"], true);
    EXPECT_EQ(m["files"][0]["url"], kBase + "/bin/qz-game");
    EXPECT_EQ(m["files"][0]["size"], 10);
    EXPECT_EQ(m["files"][1]["path"], "share/readme.txt");
    EXPECT_FALSE(m["files"][1].contains("executable"));
    EXPECT_EQ(m["min_version"], "");
    EXPECT_EQ(m["changelog"], "");
    EXPECT_EQ(result.out, reference());
}

TEST_F(ManifestCase, EqualsThePythonReferenceByteForByte) {
    writeFile(release / "a.txt", "next to the directory a", 0644);
    writeFile(release / "a" / "b", "inside a: sorts before a.txt", 0644);
    writeFile(release / "a-b", "dash", 0644);
    writeFile(release / "share" / "tönë-ümlaut.txt", "non-ASCII name", 0644);
    writeFile(release / ".hidden", "dot file", 0644);
    writeFile(release / "bin" / "owner-only-exec", "", 0711);
    writeFile(release / "bin" / "group-other-exec", "", 0655);
    writeText(dir / "changelog.txt", "Line one \"quoted\" \\ back\tslash\nLine two é \x01\x1f\x7f end\n");
    const auto result = manifest({"--channel", "beta", "--min-version", "0.40", "--changelog", (dir / "changelog.txt").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, reference("beta", "0.40", (dir / "changelog.txt").string()));
    const nlohmann::json m = nlohmann::json::parse(result.out);
    EXPECT_EQ(m["files"][0]["path"], ".hidden");
    EXPECT_EQ(m["files"][1]["path"], "a/b");
    EXPECT_EQ(m["files"][2]["path"], "a-b");
    EXPECT_EQ(m["files"][3]["path"], "a.txt");
    for (const auto& record : m["files"]) {
        if (record["path"] == "bin/owner-only-exec") EXPECT_EQ(record["executable"], true);
        if (record["path"] == "bin/group-other-exec") EXPECT_FALSE(record.contains("executable"));
    }
    // A rerun gives the same bytes; the base address with a slash too.
    EXPECT_EQ(manifest({"--channel", "beta", "--min-version", "0.40", "--changelog", (dir / "changelog.txt").string()}).out,
              result.out);
    auto withSlash = qzSign({"manifest", "--version", "0.48.0", "--base-url", kBase + "/", "--channel", "beta", "--min-version",
                             "0.40", "--changelog", (dir / "changelog.txt").string(), release.string()});
    EXPECT_EQ(withSlash.out, result.out);
}

TEST_F(ManifestCase, RefusalsPrintNothingOnTheStandardOutput) {
    fs::create_directories(dir / "empty-release");
    writeText(dir / "bad-utf8" / (std::string("bad\xff") + ".txt"), "x");
    writeText(dir / "spaced" / "a b.txt", "x");
    writeText(dir / "game" / "bigfile.000", "x");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string missing = (dir / "no-such-changelog").string();
    const Case cases[] = {
        {{"--changelog", missing, release.string()}, "qz-sign: cannot read " + missing + "\n"},
        {{(dir / "empty-release").string()}, "qz-sign: manifest: no files\n"},
        {{(dir / "game").string()}, "qz-sign: manifest: refusing game-data-like path 'bigfile.000'\n"},
        {{(dir / "spaced").string()}, "qz-sign: not an https URL: '" + kBase + "/a b.txt'\n"},
        {{"--version", "0.48.0.1.2", release.string()}, "qz-sign: malformed version '0.48.0.1.2'\n"},
        {{"--channel", "", release.string()}, "qz-sign: manifest: empty channel\n"},
        {{"--base-url", "http://releases.invalid", release.string()},
         "qz-sign: not an https URL: 'http://releases.invalid/bin/qz-game'\n"},
        {{(dir / "bad-utf8").string()}, "qz-sign: [json.exception.type_error.316] invalid UTF-8 byte at index 3: 0xFF\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"manifest", "--version", "0.48.0", "--base-url", kBase};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = qzSign(args);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    const auto noDir = qzSign({"manifest", "--version", "1", "--base-url", kBase, (dir / "none").string()});
    EXPECT_EQ(noDir.exitCode, 1);
    EXPECT_TRUE(noDir.err.starts_with("qz-sign: filesystem error: ")) << noDir.err;
}

} // namespace
} // namespace qz::tools::sign
