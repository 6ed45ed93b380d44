#include "importer/Scan.h"

#include "importer/Manifest.h"
#include "support/archive/Archive.h"
#include "support/archive/Drm.h"
#include "support/sample/SampleInstall.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace qz::importer {
namespace {

using nlohmann::json;

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

std::string scanError(const std::filesystem::path& dir) {
    try {
        scan(dir, {});
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

const json* recordNamed(const json& archive, const std::string& name) {
    for (const json& r : archive["records"])
        if (r.value("name", "") == name) return &r;
    return nullptr;
}

TEST(Scan, NotADirectory) {
    testkit::TempDir dir;
    testkit::writeFile(dir / "file", {1});
    EXPECT_EQ(scanError(dir / "file"), "not a directory: " + (dir / "file").string());
    EXPECT_EQ(scanError(dir / "absent"), "not a directory: " + (dir / "absent").string());
}

TEST(Scan, EmptyDirectory) {
    testkit::TempDir dir;
    const json m = scan(dir.path(), {});
    EXPECT_EQ(m.size(), 12u); // every member but "patch_overrides"
    EXPECT_EQ(m["files"], json::array());
    EXPECT_EQ(m["gog_hashdb"], json::array());
    EXPECT_EQ(m["exe"], (json{{"error", "crd.exe missing"}, {"path", "crd.exe"}}));
    EXPECT_EQ(m["archives"],
              (json{{{"error", "bigfile.000 missing"}, {"first_part", "bigfile.000"}, {"name", "bigfile"}},
                    {{"error", "patch.000 missing"}, {"first_part", "patch.000"}, {"name", "patch"}}}));
    EXPECT_FALSE(m.contains("patch_overrides"));
    EXPECT_EQ(m["kinds_total"], json::object());
    EXPECT_EQ(m["names"]["unique_hashes"], 0);
    EXPECT_EQ(m["mode"], "header");
    EXPECT_EQ(m["tool"], (json{{"name", "qz-import"}, {"version", "0.47.0"}}));
    EXPECT_EQ(m["game_dir"], std::filesystem::absolute(dir.path()).string());
    EXPECT_EQ(m["scanned_at"].get<std::string>().size(), 20u);
    EXPECT_EQ(m["runtime_seconds"]["threads"], std::max(1u, std::thread::hardware_concurrency()));
    for (const char* key : {"file_hashing", "name_recovery", "record_analysis", "total"})
        EXPECT_TRUE(m["runtime_seconds"][key].is_number_float()) << key;

    ScanOptions sixteen;
    sixteen.threads = 16;
    sixteen.deep = true;
    const json deep = scan(dir.path(), sixteen);
    EXPECT_EQ(deep["runtime_seconds"]["threads"], 16);
    EXPECT_EQ(deep["mode"], "deep");
    EXPECT_EQ(deep["name_lists"]["drm_harvested_strings"], 0);

    // Key order of the text form.
    const std::string text = documentText(deep);
    EXPECT_LT(text.find("\"name_lists\""), text.find("\"names\""));
    EXPECT_LT(text.find("\"drm_dependency_names\""), text.find("\"drm_harvested_strings\""));
    EXPECT_LT(text.find("\"drm_harvested_strings\""), text.find("\"drms_with_unit_dependencies\""));
    EXPECT_NE(text.find("\"coverage_total_pct\": 0.0"), std::string::npos);
    EXPECT_EQ(text.substr(0, 3), "{\n ");
    EXPECT_EQ(text.back(), '\n');
}

TEST(Scan, SampleInstall) {
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const json m = scan(dir.path(), {});

    // The three movies (upper case sorts first), then the archives.
    ASSERT_EQ(m["files"].size(), 6u);
    EXPECT_EQ(m["files"][0]["path"], "Movies/explode.bik");
    for (int i : {0, 1, 2}) EXPECT_EQ(m["files"][i]["type"], "bink-video") << i;
    EXPECT_EQ(m["files"][3]["path"], "bigfile.000");
    EXPECT_EQ(m["files"][3]["type"], "bigfile-index+data");
    EXPECT_EQ(m["files"][4]["type"], "bigfile-data");
    EXPECT_EQ(m["files"][5]["type"], "bigfile-patch");
    EXPECT_EQ(m["files"][3]["md5"].get<std::string>().size(), 32u);

    const json& bigfile = m["archives"][0];
    EXPECT_FALSE(bigfile.contains("error"));
    ASSERT_EQ(bigfile["parts"].size(), 2u); // the loading image starts exactly at part 1
    EXPECT_EQ(bigfile["parts"][1]["file"], "bigfile.001");
    EXPECT_EQ(bigfile["parts"][1]["present"], true);
    EXPECT_EQ(bigfile["parts"][1]["size"], std::filesystem::file_size(dir / "bigfile.001"));
    EXPECT_EQ(bigfile["missing_parts"], json::array());
    EXPECT_EQ(bigfile["unreferenced_parts"], json::array());
    EXPECT_EQ(bigfile["record_count"], 117);
    EXPECT_EQ(bigfile["record_errors"], 0);
    EXPECT_EQ(bigfile["unique_hashes"], 105);
    EXPECT_EQ(bigfile["kinds"], (json{{"!WAR", 12}, {"CDRM", 3}, {"DRM", 78}, {"FSB4", 1}, {"MUL?", 7}, {"Mus!", 1}, {"unknown", 15}}));

    const json* locals = recordNamed(bigfile, testkit::sample::kLocals);
    ASSERT_TRUE(locals);
    EXPECT_EQ((*locals)["name_source"], "exe-template");
    EXPECT_EQ((*locals)["spec_mask"], "0x00000001");
    EXPECT_EQ((*locals)["hash"], "0x7cd333d3");
    EXPECT_EQ((*locals)["magic"].get<std::string>().size(), 8u);
    const json* crate = recordNamed(bigfile, testkit::sample::kCrate);
    ASSERT_TRUE(crate);
    EXPECT_EQ((*crate)["kind"], "CDRM");
    EXPECT_EQ((*crate)["name_source"], "objectlist.txt");
    EXPECT_FALSE(crate->contains("magic"));
    EXPECT_EQ((*crate)["drm"]["object_deps"], (json{"sample_lamp"}));
    EXPECT_FALSE((*crate)["drm"].contains("unit_deps"));
    for (const json& r : bigfile["records"]) {
        if (r["kind"] != "!WAR" || r["offset"] != 0) continue;
        EXPECT_EQ(r["part"], 1); // the loading image
    }

    const json& patch = m["archives"][1];
    EXPECT_EQ(patch["record_count"], 1);
    ASSERT_EQ(m["patch_overrides"].size(), 1u);
    EXPECT_EQ(m["patch_overrides"][0], (json{{"hash", "0x7cd333d3"},
                                             {"in_bigfile", true},
                                             {"name", testkit::sample::kLocals},
                                             {"same_spec_in_bigfile", true},
                                             {"spec_mask", "0x00000001"}}));
    EXPECT_EQ(m["kinds_total"], (json{{"!WAR", 12}, {"CDRM", 3}, {"DRM", 78}, {"FSB4", 1}, {"MUL?", 7}, {"Mus!", 1}, {"unknown", 16}}));
    EXPECT_EQ(m["names"]["unique_hashes"], 105);
    EXPECT_EQ(m["name_lists"]["objectlist_txt"], (json{{"declared", 49}, {"parsed", 49}})); // "player", "checkpoint" and the cinematic's three included

    ScanOptions noHash;
    noHash.hashFiles = false;
    const json quick = scan(dir.path(), noHash);
    for (const json& file : quick["files"]) {
        EXPECT_FALSE(file.contains("md5"));
        EXPECT_FALSE(file.contains("sha256"));
    }
}

TEST(Scan, PartsMissingAndUnreferenced) {
    testkit::TempDir dir;
    testkit::ArchiveOptions small;
    small.partSize = 8192;
    testkit::ArchiveRecord far{"pc-w\\far.drm", bytesOf("far away")};
    far.sector = 4; // part 1
    far.compressedSize = 3;
    testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\near.drm", bytesOf("near")}, far}, small);
    testkit::writeFile(dir / "bigfile.002", {1});
    testkit::writeFile(dir / "bigfile.003", {1});
    testkit::writeFile(dir / "bigfile.005", {1});
    ScanOptions options;
    options.partSize = 8192;
    json bigfile = scan(dir.path(), options)["archives"][0];
    EXPECT_EQ(bigfile["unreferenced_parts"], (json{"bigfile.002", "bigfile.003"}));
    EXPECT_EQ(bigfile["missing_parts"], json::array());
    const json* record = &bigfile["records"][0];
    if ((*record)["part"] != 1) record = &bigfile["records"][1];
    EXPECT_EQ((*record)["offset"], 0);
    EXPECT_EQ((*record)["compressed_size"], 3);
    EXPECT_EQ((*record)["magic"], "66617220");

    std::filesystem::remove(dir / "bigfile.001");
    std::filesystem::remove(dir / "bigfile.002");
    bigfile = scan(dir.path(), options)["archives"][0];
    EXPECT_EQ(bigfile["unreferenced_parts"], json::array());
    EXPECT_EQ(bigfile["missing_parts"], (json{"bigfile.001"}));
    EXPECT_EQ(bigfile["parts"][1], (json{{"file", "bigfile.001"}, {"present", false}, {"size", 0}}));
    EXPECT_EQ(bigfile["record_errors"], 1);
    EXPECT_EQ(bigfile["kinds"]["error"], 1);
}

TEST(Scan, UnreadableIndexAndPatchOnly) {
    testkit::TempDir dir;
    testkit::writeFile(dir / "bigfile.000", {1, 2});
    testkit::writeArchive(dir / "patch.000", {{"pc-w\\p.drm", bytesOf("p")}});
    const json m = scan(dir.path(), {});
    EXPECT_EQ(m["archives"][0],
              (json{{"error", "bigfile header truncated"}, {"first_part", "bigfile.000"}, {"name", "bigfile"}}));
    EXPECT_EQ(m["archives"][1]["record_count"], 1);
    EXPECT_FALSE(m.contains("patch_overrides"));
}

TEST(Scan, FailuresThatEndTheScan) {
    testkit::TempDir dir;
    ScanOptions options;
    options.nameLists = {dir / "absent.txt"};
    try {
        scan(dir.path(), options);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open name list " + (dir / "absent.txt").string());
    }
    std::filesystem::create_directory(dir / "crd.exe");
    EXPECT_THROW(scan(dir.path(), {}), std::exception);
}

} // namespace
} // namespace qz::importer
