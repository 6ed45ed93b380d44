// The install scan summary over manifests laid out as the scanner writes
// them (members sorted by key; arrays in their stated order).
#include "launcher/ScanSummary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qz::launcher::test {
namespace {

using nlohmann::json;

constexpr const char* kDigest = "5d41402abc4b2a76b9719d911017c5925d41402abc4b2a76b9719d911017c592";

/// A hashed scan of an install with a patch, both archive sets read, a store
/// database with every file checked.
json fullManifest() {
    return json::parse(R"({
      "archives": [
        {"drm_decompressed_bytes": 10, "drm_section_types": {}, "first_part": "bigfile.000", "kinds": {"DRM": 3},
         "missing_parts": [], "name": "bigfile", "name_coverage_pct": 66.66666666666667, "named_unique_hashes": 2,
         "parts": [{"file": "bigfile.000", "present": true, "size": 4096}, {"file": "bigfile.001", "present": true, "size": 10}],
         "record_count": 3, "record_errors": 0, "records": [], "unique_hashes": 3, "unreferenced_parts": []},
        {"drm_decompressed_bytes": 0, "drm_section_types": {}, "first_part": "patch.000", "kinds": {},
         "missing_parts": [], "name": "patch", "name_coverage_pct": 0.0, "named_unique_hashes": 0,
         "parts": [{"file": "patch.000", "present": true, "size": 2048}],
         "record_count": 1, "record_errors": 0, "records": [], "unique_hashes": 1, "unreferenced_parts": []}],
      "exe": {"build": "gog-2010-11-24", "path": "crd.exe",
              "pe": {"machine": "i386", "timestamp": 1290556800, "timestamp_utc": "2010-11-24T00:00:00Z"},
              "sha256": "5d41402abc4b2a76b9719d911017c5925d41402abc4b2a76b9719d911017c592", "size": 7340032,
              "version_resource": {"fixed_file_version": "1.0.0.52", "ProductName": "Cairnrunner"}},
      "files": [{"path": "bigfile.000", "size": 4096, "type": "bigfile-index+data"},
                {"path": "crd.exe", "size": 7340032, "type": "pe-exe"},
                {"path": "patch.000", "size": 2048, "type": "bigfile-patch"}],
      "game_dir": "/games/crd",
      "gog_hashdb": [{"entries": [{"md5": "00", "path": "crd.exe", "status": "ok"}], "file": "goggame.hashdb",
                      "summary": {"mismatch": 0, "missing": 0, "ok": 1}}],
      "kinds_total": {"DRM": 3}, "mode": "header", "name_lists": {}, "names": {},
      "runtime_seconds": {"file_hashing": 0.5, "name_recovery": 0.1, "record_analysis": 0.2, "threads": 8, "total": 1.26},
      "scanned_at": "2024-05-01T17:03:09Z", "tool": {"name": "qz-import", "version": "0.47.0"}
    })");
}

/// The smallest manifest a scan gives for an executable of a known build.
json minimalManifest() {
    return {{"game_dir", "/g"}, {"exe", {{"build", "gog"}, {"path", "crd.exe"}, {"sha256", kDigest}}}, {"files", json::array()}};
}

std::string summaryOf(const json& manifest, bool& validated) { return scanSummary(manifest, validated).toStdString(); }

TEST(ScanSummary, FullScanListsVerdictThenEveryDetailInOrder) {
    bool validated = false;
    EXPECT_EQ(summaryOf(fullManifest(), validated),
              "VALIDATION: OK\n"
              "Game directory: /games/crd\n"
              "Detected build: gog-2010-11-24\n"
              "crd.exe sha256: " + std::string(kDigest) + "\n"
              "File version: 1.0.0.52\n"
              "PE timestamp: 2010-11-24T00:00:00Z\n"
              "Files: 3\n"
              "bigfile: 3 records in 2 parts, 0 record errors, names 66.7%\n"
              "patch: 1 records in 1 parts, 0 record errors, names 0.0%\n"
              "GOG hashdb goggame.hashdb: 1 ok, 0 mismatch, 0 missing\n"
              "Scan time: 1.3 s");
    EXPECT_TRUE(validated);
}

TEST(ScanSummary, MinimalManifestHasOnlyTheExecutableAndFileLines) {
    bool validated = false;
    EXPECT_EQ(summaryOf(minimalManifest(), validated), "VALIDATION: OK\nGame directory: /g\nDetected build: gog\n"
                                                       "crd.exe sha256: " + std::string(kDigest) + "\nFiles: 0");
    EXPECT_TRUE(validated);
}

/// One change of a manifest and what the summary then says.
struct Case {
    const char* name;
    std::function<void(json&)> change;
    bool validated;
    std::vector<std::string> present; ///< lines the text must hold
    std::vector<std::string> absent;  ///< lines it must not hold
};

TEST(ScanSummary, FindingsTable) {
    const std::vector<Case> cases = {
        {"executable error",
         [](json& m) { m["exe"] = {{"error", "crd.exe missing"}, {"path", "crd.exe"}}; },
         false,
         {"VALIDATION: PROBLEMS\n  - crd.exe: crd.exe missing\nGame directory: /games/crd\nFiles: 3"},
         {"Detected build", "sha256"}},
        {"unknown build",
         [](json& m) { m["exe"]["build"] = "unknown"; },
         false,
         {"  - crd.exe is not a known build (unsupported edition?)", "Detected build: unknown"},
         {}},
        {"missing build counts as unknown",
         [](json& m) { m["exe"].erase("build"); },
         false,
         {"Detected build: unknown", "  - crd.exe is not a known build (unsupported edition?)"},
         {}},
        {"null version resource",
         [](json& m) { m["exe"]["version_resource"] = nullptr; },
         true,
         {},
         {"File version"}},
        {"version resource without fixed version",
         [](json& m) { m["exe"]["version_resource"] = json::object(); },
         true,
         {"File version: ?"},
         {}},
        {"missing part file",
         [](json& m) { m["archives"][0]["missing_parts"] = {"bigfile.001"}; },
         false,
         {"  - bigfile: missing parts [\"bigfile.001\"]"},
         {}},
        {"null missing parts",
         [](json& m) { m["archives"][0]["missing_parts"] = nullptr; },
         true,
         {},
         {"missing parts"}},
        {"record errors",
         [](json& m) { m["archives"][0]["record_errors"] = 2; },
         false,
         {"bigfile: 3 records in 2 parts, 2 record errors, names 66.7%", "  - bigfile: record errors"},
         {}},
        {"unreadable base archive",
         [](json& m) {
             m["archives"][0] = {{"error", "bigfile.000 missing"}, {"first_part", "bigfile.000"}, {"name", "bigfile"}};
         },
         false,
         {"  - bigfile: bigfile.000 missing"},
         {"bigfile: 3 records"}},
        {"install without a patch archive",
         [](json& m) {
             m["archives"][1] = {{"error", "patch.000 missing"}, {"first_part", "patch.000"}, {"name", "patch"}};
         },
         false,
         {"VALIDATION: PROBLEMS\n  - patch: patch.000 missing\nGame directory:"},
         {"patch: 1 records"}},
        {"unreadable patch index",
         [](json& m) {
             m["archives"][1] = {{"error", "bigfile header truncated"}, {"first_part", "patch.000"}, {"name", "patch"}};
         },
         false,
         {"  - patch: bigfile header truncated"},
         {}},
        {"store database mismatch",
         [](json& m) { m["gog_hashdb"][0]["summary"]["mismatch"] = 1; },
         false,
         {"GOG hashdb goggame.hashdb: 1 ok, 1 mismatch, 0 missing", "  - GOG hashdb: files differ from the GOG release"},
         {}},
        {"hashing switched off",
         [](json& m) { m["gog_hashdb"][0]["summary"] = {{"mismatch", 0}, {"missing", 0}, {"ok", 0}}; },
         true,
         {"  (file hashes not checked; enable \"Hash every file\")"},
         {}},
        {"a listed file is absent: a warning only",
         [](json& m) {
             m["gog_hashdb"][0]["entries"].push_back({{"md5", "00"}, {"path", "movies\\intro.bik"}, {"status", "missing"}});
             m["gog_hashdb"][0]["summary"]["missing"] = 1;
         },
         true,
         {"VALIDATION: OK\nWarnings:\n  - GOG hashdb lists a file that is absent: movies\\intro.bik\nGame directory:"},
         {}},
        {"unreadable store database",
         [](json& m) { m["gog_hashdb"][0] = {{"error", "zip: bad central directory"}, {"file", "goggame.hashdb"}}; },
         false,
         {"  - goggame.hashdb: zip: bad central directory"},
         {"GOG hashdb goggame.hashdb:"}},
        {"no scan time", [](json& m) { m.erase("runtime_seconds"); }, true, {}, {"Scan time"}},
    };
    for (const Case& c : cases) {
        json manifest = fullManifest();
        c.change(manifest);
        bool validated = !c.validated;
        const std::string text = summaryOf(manifest, validated);
        EXPECT_EQ(validated, c.validated) << c.name << "\n" << text;
        for (const std::string& line : c.present) EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
        for (const std::string& line : c.absent) EXPECT_EQ(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
    }
}

TEST(ScanSummary, ProblemsComeBeforeWarningsAndDetails) {
    json manifest = fullManifest();
    manifest["exe"]["build"] = "unknown";
    manifest["archives"][0]["record_errors"] = 1;
    manifest["gog_hashdb"][0]["entries"] = {{{"path", "a.txt"}, {"status", "missing"}}};
    bool validated = true;
    const std::string text = summaryOf(manifest, validated);
    EXPECT_EQ(text.substr(0, text.find("\nGame directory")),
              "VALIDATION: PROBLEMS\n  - crd.exe is not a known build (unsupported edition?)\n  - bigfile: record errors\n"
              "Warnings:\n  - GOG hashdb lists a file that is absent: a.txt");
    EXPECT_FALSE(validated);
}

TEST(ScanSummary, ValuesOfAnotherTypeAreReportedNotThrownThrough) {
    const std::vector<std::pair<std::function<void(json&)>, std::string>> cases = {
        {[](json& m) { m = json::array(); }, "install manifest: the document is not an object"},
        {[](json& m) { m["game_dir"] = 1; }, "install manifest: game_dir is not a string"},
        {[](json& m) { m["exe"] = 5; }, "install manifest: exe is not an object"},
        {[](json& m) { m["exe"]["build"] = 3; }, "install manifest: exe.build is not a string"},
        {[](json& m) { m["exe"]["pe"] = "x"; }, "install manifest: exe.pe is not an object"},
        {[](json& m) { m["files"] = "x"; }, "install manifest: files is not an array"},
        {[](json& m) { m["archives"] = json::object(); }, "install manifest: archives is not an array"},
        {[](json& m) { m["archives"][1] = 3; }, "install manifest: archives[1] is not an object"},
        {[](json& m) { m["archives"][0]["record_count"] = "3"; }, "install manifest: archives[0].record_count is not an integer"},
        {[](json& m) { m["archives"][0]["name_coverage_pct"] = true; },
         "install manifest: archives[0].name_coverage_pct is not a number"},
        {[](json& m) { m["gog_hashdb"][0]["summary"]["ok"] = 1.5; },
         "install manifest: gog_hashdb[0].summary.ok is not an integer"},
        {[](json& m) { m["gog_hashdb"][0]["entries"][0] = "x"; },
         "install manifest: gog_hashdb[0].entries[0] is not an object"},
        {[](json& m) { m["runtime_seconds"] = {{"total", "1"}}; }, "install manifest: runtime_seconds.total is not a number"},
    };
    for (const auto& [change, message] : cases) {
        json manifest = fullManifest();
        change(manifest);
        bool validated = true;
        try {
            (void)scanSummary(manifest, validated);
            ADD_FAILURE() << "no error for " << message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_FALSE(validated) << message;
    }
}

} // namespace
} // namespace qz::launcher::test
