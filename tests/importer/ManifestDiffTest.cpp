#include "importer/ManifestDiff.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::importer {
namespace {

using nlohmann::json;

// One-element lists are spelled json::array(...): a braced list holding a
// single json is a copy of it for some compilers and an array for others.

json record(const char* hash, const char* spec, json size, const char* name = nullptr) {
    json r = {{"hash", hash}, {"kind", "DRM"}, {"offset", 2048}, {"part", 0}, {"size", std::move(size)}, {"spec_mask", spec}};
    if (name) r["name"] = name;
    return r;
}

json manifest(json files, json archives, const char* exe) {
    json m = {{"files", std::move(files)}, {"archives", std::move(archives)}, {"scanned_at", "2024-05-01T17:03:09Z"}};
    m["exe"] = exe ? json{{"path", "crd.exe"}, {"sha256", exe}} : json{{"path", "crd.exe"}};
    return m;
}

json file(const char* path, uint64_t size, const char* sha) {
    return {{"path", path}, {"size", size}, {"sha256", sha}, {"type", "unknown"}};
}

const json kEmptyLists = {{"added", json::array()}, {"changed", json::array()}, {"removed", json::array()}};

TEST(ManifestDiff, IdenticalManifests) {
    const json a = manifest(json::array({file("a.txt", 1, "aa")}),
                            {{{"name", "bigfile"}, {"records", json::array({record("0x00000001", "0xffffffff", 5)})}},
                             {{"name", "patch"}, {"error", "patch.000 missing"}}},
                            "ee");
    const json d = diffManifests(a, a);
    EXPECT_EQ(d, (json{{"files", kEmptyLists}, {"identical", true}, {"records", {{"bigfile", kEmptyLists}, {"patch", kEmptyLists}}}}));

    // Timestamps, options, other members and record names do not count.
    json b = a;
    b["scanned_at"] = "2030-01-01T00:00:00Z";
    b["mode"] = "deep";
    b["files"][0]["type"] = "text";
    b["archives"][0]["records"][0]["name"] = "pc-w\\a.drm";
    b["archives"][0]["records"][0]["size"] = 5.0;
    b["archives"][0]["records"][0]["drm"] = {{"sections", 3}};
    EXPECT_EQ(diffManifests(a, b)["identical"], true);

    const json none = {{"files", json::array()}};
    const json noArchives = diffManifests(none, none);
    EXPECT_TRUE(noArchives["records"].is_null());
    EXPECT_EQ(noArchives["identical"], true);
}

TEST(ManifestDiff, FilesRecordsAndExecutable) {
    const json a = manifest({file("same.txt", 1, "aa"), file("gone.txt", 2, "bb"), file("grown.txt", 3, "cc"),
                             file("edited.txt", 4, "dd")},
                            {{{"name", "bigfile"},
                              {"records", {record("0x00000001", "0x00000001", 5, "one"), record("0x00000002", "0x1", 6),
                                           record("0x00000003", "0x1", 7), record("0x00000003", "0x1", 8)}}}},
                            "ee");
    const json b = manifest({file("same.txt", 1, "aa"), file("grown.txt", 30, "cc"), file("edited.txt", 4, "d2"),
                             file("new.txt", 5, "ff")},
                            {{{"name", "bigfile"},
                              {"records", {record("0x00000001", "0x00000001", 9, "renamed"), record("0x00000003", "0x1", 7),
                                           record("0x00000003", "0x1", 8), record("0x00000003", "0x1", 9),
                                           record("0x00000004", "0x1", 1, "four")}}},
                             {{"name", "patch"}, {"records", json::array({record("0x00000005", "0x1", 1)})}}},
                            nullptr);
    const json d = diffManifests(a, b);
    EXPECT_EQ(d["files"]["added"], (json{"new.txt"}));
    EXPECT_EQ(d["files"]["removed"], (json{"gone.txt"}));
    EXPECT_EQ(d["files"]["changed"],
              (json{{{"a", {{"sha256", "dd"}, {"size", 4}}}, {"b", {{"sha256", "d2"}, {"size", 4}}}, {"path", "edited.txt"}},
                    {{"a", {{"sha256", "cc"}, {"size", 3}}}, {"b", {{"sha256", "cc"}, {"size", 30}}}, {"path", "grown.txt"}}}));
    EXPECT_EQ(d["records"]["bigfile"]["added"], (json{"0x00000003/0x1#2", "0x00000004/0x1 four"}));
    EXPECT_EQ(d["records"]["bigfile"]["removed"], (json{"0x00000002/0x1"}));
    EXPECT_EQ(d["records"]["bigfile"]["changed"],
              (json{{{"fields", {"size"}}, {"record", "0x00000001/0x00000001 one"}}}));
    EXPECT_EQ(d["records"]["patch"]["added"], (json{"0x00000005/0x1"}));
    EXPECT_EQ(d["exe"], (json{{"a", "ee"}, {"b", ""}}));
    EXPECT_EQ(d["identical"], false);
}

TEST(ManifestDiff, FieldsComparedAsValues) {
    json ra = record("0x1", "0x2", 5);
    json rb = ra;
    rb["kind"] = "error";
    rb["error"] = "part 1 missing";
    rb["part"] = 1;
    rb.erase("offset");
    const json a = manifest({}, json::array({{{"name", "bigfile"}, {"records", json::array({ra})}}}), "e");
    const json b = manifest({}, json::array({{{"name", "bigfile"}, {"records", json::array({rb})}}}), "e");
    EXPECT_EQ(diffManifests(a, b)["records"]["bigfile"]["changed"][0]["fields"],
              (json{"part", "offset", "kind", "error"}));

    // A file without "sha256" (a scan without hashing) differs from one with it.
    const json hashed = manifest(json::array({file("x", 1, "aa")}), json::array(), "e");
    json unhashed = hashed;
    unhashed["files"][0].erase("sha256");
    EXPECT_EQ(diffManifests(unhashed, hashed)["files"]["changed"][0]["a"]["sha256"], "");
}

std::string diffError(const json& a, const json& b) {
    try {
        diffManifests(a, b);
    } catch (const json::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ManifestDiff, WrongTypes) {
    const json good = manifest({}, json::array(), "e");
    const struct {
        json document;
        const char* message;
    } cases[] = {
        {json::array(), "cannot use value() with array"},
        {{{"files", {1}}}, "cannot use value() with number"},
        {{{"files", {{{"path", 3}}}}}, "type must be string, but is number"},
        {{{"files", {{{"path", "a"}, {"size", "big"}}}}}, "type must be number, but is string"},
        {{{"archives", {{{"name", "bigfile"}, {"records", {{{"hash", 1}}}}}}}}, "type must be string, but is number"},
        {{{"archives", {{{"name", "x"}, {"records", {{{"hash", "h"}, {"name", 2}}}}}}}}, "type must be string, but is number"},
        {{{"exe", "crd.exe"}}, "cannot use value() with string"},
    };
    // Against a manifest without members (paths and labels only), and against
    // itself (sizes are compared only when a path is on both sides).
    for (const auto& c : cases) {
        const std::string errors = diffError(c.document, good) + " | " + diffError(c.document, c.document);
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.message << ": " << errors;
    }
    // A null list counts as empty; a boolean size reads as a number.
    EXPECT_EQ(diffError({{"files", nullptr}, {"archives", nullptr}}, good), "(no error)");
    EXPECT_EQ(diffError({{"files", {{{"path", "a"}, {"size", true}}}}}, good), "(no error)");
}

TEST(ManifestDiff, ReadJsonFile) {
    testkit::TempDir dir;
    EXPECT_THROW(readJsonFile(dir / "absent.json"), std::runtime_error);
    try {
        readJsonFile(dir / "absent.json");
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + (dir / "absent.json").string());
    }
    testkit::writeFile(dir / "empty.json", {});
    EXPECT_THROW(readJsonFile(dir / "empty.json"), json::parse_error);
    const std::string trailing = "{} x";
    testkit::writeFile(dir / "trailing.json", {trailing.begin(), trailing.end()});
    EXPECT_THROW(readJsonFile(dir / "trailing.json"), json::parse_error);
    const std::string comment = "{} // note";
    testkit::writeFile(dir / "comment.json", {comment.begin(), comment.end()});
    EXPECT_THROW(readJsonFile(dir / "comment.json"), json::parse_error);
    const std::string good = " {\"a\": [1, 2.5]}\n\n";
    testkit::writeFile(dir / "good.json", {good.begin(), good.end()});
    EXPECT_EQ(readJsonFile(dir / "good.json"), (json{{"a", {1, 2.5}}}));
}

} // namespace
} // namespace qz::importer
