// The release manifest: its parser, the path and address rules and version
// numbers, each as a table of accepted and refused inputs.
#include "Release.h"

#include "update/Manifest.h"
#include "update/Version.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qz::update {
namespace {

using test::errorOf;

const std::string kDigest(64, 'a');

/// A manifest with one file whose members are `file` (a JSON object text).
std::string withFile(const std::string& file) {
    return R"({"version": "1.0", "channel": "stable", "files": [)" + file + "]}";
}

std::string entry(const std::string& path, const std::string& size = "1", const std::string& sha = kDigest,
                  const std::string& url = "https://h.invalid/f") {
    return R"({"path": )" + nlohmann::json(path).dump() + R"(, "size": )" + size + R"(, "sha256": ")" + sha +
           R"(", "url": )" + nlohmann::json(url).dump() + "}";
}

TEST(Manifest, ReadsEveryMemberAndIgnoresOtherKeys) {
    const Manifest m = parseManifest(R"({"version": "1.2.3", "channel": "beta", "changelog": "fixes\nmore",
        "min_version": "1.0", "extra": [1, 2], "files": [
          {"path": "bin/qz-game", "size": 10, "sha256": ")" + kDigest + R"(", "url": "https://h.invalid/g",
           "executable": true, "mode": 7},
          {"path": "share/readme.txt", "size": 0, "sha256": ")" + std::string(64, '0') + R"(", "url": "https://h.invalid/r"}]})");
    EXPECT_EQ(m.version, "1.2.3");
    EXPECT_EQ(m.channel, "beta");
    EXPECT_EQ(m.changelog, "fixes\nmore");
    EXPECT_EQ(m.minVersion, "1.0");
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[0], (FileEntry{"bin/qz-game", 10, kDigest, "https://h.invalid/g", true}));
    EXPECT_EQ(m.files[1], (FileEntry{"share/readme.txt", 0, std::string(64, '0'), "https://h.invalid/r", false}));

    const Manifest bare = parseManifest(withFile(entry("a")));
    EXPECT_EQ(bare.changelog, "");
    EXPECT_EQ(bare.minVersion, "");
}

TEST(Manifest, FilesAsAnObjectTakeItsMemberValuesInKeyOrder) {
    const Manifest m = parseManifest(R"({"version": "1", "channel": "c", "files": {"z": )" + entry("first") +
                                     R"(, "a": )" + entry("second") + "}}");
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[0].path, "second");
    EXPECT_EQ(m.files[1].path, "first");
}

TEST(Manifest, SizeLimitComesBeforeParsing) {
    std::string exact = withFile(entry("a"));
    exact.append(kMaxManifestBytes - exact.size(), ' ');
    EXPECT_EQ(parseManifest(exact).files.size(), 1u);
    EXPECT_EQ(errorOf([&] { parseManifest(exact + " "); }), "manifest too large");
    EXPECT_EQ(errorOf([&] { parseManifest(std::string(kMaxManifestBytes + 1, '[')); }), "manifest too large");
}

TEST(Manifest, RefusalsTable) {
    struct Case {
        std::string document;
        std::string message; ///< exact, or a prefix when it ends with "*"
    };
    const std::string p = "x";
    const Case cases[] = {
        {"{", "manifest: [json.exception.parse_error.101]*"},
        {R"({"version": "1", "channel": "c", "files": []} x)", "manifest: [json.exception.parse_error.101]*"},
        {R"({"version": "1", /* no */ "channel": "c", "files": []})", "manifest: [json.exception.parse_error.101]*"},
        {"[]", "manifest: [json.exception.type_error.304] cannot use at() with array"},
        {R"({"channel": "c", "files": []})", "manifest: [json.exception.out_of_range.403] key 'version' not found"},
        {R"({"version": 1, "channel": "c", "files": []})",
         "manifest: [json.exception.type_error.302] type must be string, but is number"},
        {R"({"version": "1", "channel": "c", "changelog": null, "files": []})",
         "manifest: [json.exception.type_error.302] type must be string, but is null"},
        {R"({"version": "1.", "channel": "c", "files": []})", "malformed version '1.'"},
        {R"({"version": "1", "min_version": "x", "channel": "c", "files": []})", "malformed version 'x'"},
        {R"({"version": "1", "channel": "", "files": []})", "manifest: empty channel"},
        {R"({"version": "1", "channel": "c"})", "manifest: [json.exception.out_of_range.403] key 'files' not found"},
        {R"({"version": "1", "channel": "c", "files": "a"})",
         "manifest: [json.exception.type_error.304] cannot use at() with string"},
        {R"({"version": "1", "channel": "c", "files": []})", "manifest: no files"},
        {R"({"version": "1", "channel": "c", "files": null})", "manifest: no files"},
        {withFile(R"({"path": "a", "size": 1, "sha256": ")" + kDigest + R"("})"),
         "manifest: [json.exception.out_of_range.403] key 'url' not found"},
        {withFile(entry("a", "\"1\"")), "manifest: [json.exception.type_error.302] type must be number, but is string"},
        {withFile(R"({"path": "a", "size": 1, "sha256": ")" + kDigest + R"(", "url": "https://h.invalid/a", "executable": null})"),
         "manifest: [json.exception.type_error.302] type must be boolean, but is null"},
        {withFile(entry("../a")), "manifest: bad path '../a'"},
        {withFile(entry("a", "1", kDigest, "http://h.invalid/a")), "not an https URL: 'http://h.invalid/a'"},
        {withFile(entry("a", "1", std::string(64, 'A'))), "manifest: bad sha256 for a"},
        {withFile(entry("a", "1", std::string(63, 'a'))), "manifest: bad sha256 for a"},
        {withFile(entry("a", "1", std::string(65, 'a'))), "manifest: bad sha256 for a"},
        {withFile(entry("a", "-1")), "manifest: bad size for a"},
        {withFile(entry("a", "1.0")), "manifest: bad size for a"},
        {withFile(entry("a", "1e3")), "manifest: bad size for a"},
        // The size is examined after the path, the address and the digest.
        {withFile(entry("a.exe", "-1")), "manifest: refusing game-data-like path 'a.exe'"},
        {withFile(entry("a", "-1", "A")), "manifest: bad sha256 for a"},
        {withFile(entry("a") + "," + entry("a")), "manifest: duplicate path a"},
        // The first broken entry ends the parse.
        {withFile(entry("a/./b") + "," + entry("b", "-1")), "manifest: bad path 'a/./b'"},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { parseManifest(c.document); });
        if (c.message.ends_with("*"))
            EXPECT_TRUE(error.starts_with(c.message.substr(0, c.message.size() - 1))) << c.document << "\n" << error;
        else
            EXPECT_EQ(error, c.message) << c.document;
    }
}

TEST(Manifest, PathsDifferingInCaseAreDistinct) {
    EXPECT_EQ(parseManifest(withFile(entry("Readme") + "," + entry("readme"))).files.size(), 2u);
}

TEST(ManifestPath, RulesTable) {
    const std::string longName(255, 'n');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bin/qz-game", ""},
        {longName, ""},
        {std::string(256, 'n'), "manifest: bad path '" + std::string(256, 'n') + "'"},
        {"", "manifest: bad path ''"},
        {"/bin/x", "manifest: bad path '/bin/x'"},
        {"bin//x", "manifest: bad path 'bin//x'"},
        {"bin/", "manifest: bad path 'bin/'"},
        {"./x", "manifest: bad path './x'"},
        {"a/../x", "manifest: bad path 'a/../x'"},
        {"..", "manifest: bad path '..'"},
        {"bin\\x", "manifest: bad path 'bin\\x'"},
        {std::string("a\0b", 3), "manifest: bad path 'a"}, // the message's text ends at the NUL
        {".qz-manifest.json", "manifest: reserved path '.qz-manifest.json'"},
        {".qz-manifest.json.sig", "manifest: reserved path '.qz-manifest.json.sig'"},
        {"bin/.qz-manifest.json", ""},
        {".QZ-MANIFEST.JSON", ""},
        {"data/BIGFILE.000", "manifest: refusing game-data-like path 'data/BIGFILE.000'"},
        {"x.017", "manifest: refusing game-data-like path 'x.017'"},
        {"x.0170", ""},
        {"x.01a", ""},
        {"levels/Unit.DRM", "manifest: refusing game-data-like path 'levels/Unit.DRM'"},
        {"crd.exe", "manifest: refusing game-data-like path 'crd.exe'"},
        {"lib.Dll", "manifest: refusing game-data-like path 'lib.Dll'"},
        {"music.mul", "manifest: refusing game-data-like path 'music.mul'"},
        {"sound.fsb", "manifest: refusing game-data-like path 'sound.fsb'"},
        {"pack.big", "manifest: refusing game-data-like path 'pack.big'"},
        {"Bigfile", "manifest: refusing game-data-like path 'Bigfile'"},
        {"bigfil", ""},
        {"Patch.txt", "manifest: refusing game-data-like path 'Patch.txt'"},
        {"patch", ""},
        {"bigfile.000/readme", ""}, // only the last component counts
        {"patch.d/qz-game", ""},
    };
    for (const auto& c : cases) {
        const std::string& path = c.first;
        const std::string& message = c.second;
        EXPECT_EQ(errorOf([&] { validatePath(path); }), message.empty() ? "no error" : message) << path;
    }
}

TEST(ManifestUrl, HttpsRuleTable) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://h.invalid/a", true},    {"https://h", true},
        {"https://", false},              {"HTTPS://h.invalid/a", false},
        {"http://h.invalid/a", false},    {"https://h.invalid/a b", false},
        {"https://h.invalid/\t", false},  {"https://h.invalid/\x7f", false},
        {"https://h.invalid/\xc3\xa9", true}, {"ftp://h.invalid/aaaaa", false},
    };
    for (const auto& c : cases) {
        const std::string& url = c.first;
        const bool accepted = c.second;
        EXPECT_EQ(errorOf([&] { requireHttps(url); }), accepted ? "no error" : "not an https URL: '" + url + "'") << url;
    }
}

TEST(Versions, ComparisonTable) {
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        {"1.2", "1.2.0", 0},   {"1.2.0.0", "1.2", 0}, {"01.2", "1.2", 0},  {"0001.0", "1", 0},
        {"1.10", "1.9", 1},    {"2", "1.99.99.99", 1}, {"1.9", "1.10", -1}, {"999999999.999999999", "999999999.999999998", 1},
        {"0.47.0", "0.48.0", -1},
    };
    for (const auto& [a, b, order] : cases) EXPECT_EQ(compareVersions(a, b), order) << a << " vs " << b;
    EXPECT_EQ(parseVersion("3.4"), (std::vector<uint32_t>{3, 4, 0, 0}));
}

TEST(Versions, MalformedTable) {
    for (const std::string text : {"", ".", "1.", ".1", "1..2", "1.2.3.4.5", "+1", "-1", "1a", "v1", " 1", "1 ",
                                   "1234567890", "1.2.3.1234567890"}) {
        EXPECT_EQ(errorOf([&] { parseVersion(text); }), "malformed version '" + text + "'") << text;
        EXPECT_EQ(errorOf([&] { compareVersions("1", text); }), "malformed version '" + text + "'") << text;
    }
}

} // namespace
} // namespace qz::update
