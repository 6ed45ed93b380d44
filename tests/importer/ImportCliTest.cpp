// End-to-end tests: the built qz-import run on installs written by the test kit.
#include "support/archive/Archive.h"
#include "support/archive/Drm.h"
#include "support/install/InstallHashDb.h"
#include "support/process/InstallProcess.h"
#include "support/sample/SampleInstall.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace qz::importer {
namespace {

using nlohmann::json;
using testkit::ProcessResult;

const std::string kUsage =
    "qz-import 0.47.0\n"
    "usage:\n"
    "  qz-import scan <gameDir> [-o manifest.json] [--deep] [--no-hash] [--names list.txt]... [-j N]\n"
    "  qz-import diff <a.json> <b.json>\n"
    "  qz-import extract <gameDir> <name|0xHASH> -o <file> [--spec 0xMASK] [--raw]\n";

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

ProcessResult importer(std::vector<std::string> args, const std::vector<testkit::EnvChange>& env = {}) {
    args.insert(args.begin(), QZ_IMPORT_EXE);
    return testkit::runProcess(args, env);
}

json readJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    return json::parse(in);
}

const json* recordNamed(const json& manifest, size_t archive, const std::string& name) {
    for (const json& r : manifest["archives"][archive]["records"])
        if (r.value("name", "") == name) return &r;
    return nullptr;
}

/// The sample install in game/, with an executable built by mingw, and a
/// place for outputs beside it.
class ImportCli : public ::testing::Test {
protected:
    void SetUp() override {
        install_ = testkit::makeSampleInstall();
        // Names that the executable's own strings give.
        install_.bigfile.push_back({"\\cr8\\pc-w\\level7.drm", testkit::writeDrm({})});
        plainDrm_ = testkit::writeDrm(testkit::DrmFile{.dependencies = {"pc-w\\unit_a.drm"}});
        install_.bigfile.push_back({"pc-w\\packed.drm", testkit::packCdrm(plainDrm_, 64)});
        testkit::writeInstall(game_, install_);
        testkit::writeFile(game_ / "crd.exe", testkit::readFile(std::filesystem::path(QZ_PE_DIR) / "app64.exe"));
    }

    json scanned(std::vector<std::string> extra = {}, const char* file = "m.json") {
        std::vector<std::string> args = {"scan", game_.string(), "-o", (out_ / file).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult r = importer(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        lastErr_ = r.err;
        return readJson(out_ / file);
    }

    /// Overwrites bytes of a record of bigfile.000 in place.
    void damage(const std::string& name, size_t at, std::string_view bytes) {
        const json m = scanned({}, "before-damage.json");
        const json* r = recordNamed(m, 0, name);
        ASSERT_TRUE(r);
        std::fstream f(game_ / "bigfile.000", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff((*r)["offset"].get<uint64_t>() + at));
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }

    testkit::TempDir root_;
    std::filesystem::path game_ = root_ / "game";
    std::filesystem::path out_ = root_ / "out";
    testkit::SampleInstall install_;
    std::vector<uint8_t> plainDrm_;
    std::string lastErr_;
};

TEST_F(ImportCli, UsageAndArgumentErrors) {
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"scan"},
        {"bogus", "x"},
        {"scan", "a", "b"},
        {"diff", "a"},
        {"extract", "g", "name"},
        {"extract", "g", "name", "-o", ""},
        {"scan", game_.string(), "--bogus"},
        {"scan", game_.string(), "-"},
        {"--deep", "scan", game_.string()},
    };
    for (const auto& args : usage) {
        const ProcessResult r = importer(args);
        EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.err, kUsage);
        EXPECT_EQ(r.out, "");
    }
    const struct {
        std::vector<std::string> args;
        std::string err;
    } failures[] = {
        {{"scan", game_.string(), "-o"}, "qz-import: -o needs a value\n"},
        {{"scan", game_.string(), "--names"}, "qz-import: --names needs a value\n"},
        {{"extract", "g", "n", "-o", "x", "--spec"}, "qz-import: --spec needs a value\n"},
        {{"scan", game_.string(), "-j", "many"}, "qz-import: stoul\n"},
        {{"scan", game_.string(), "-j", "-1"}, "qz-import: stoul\n"},
        {{"scan", game_.string(), "-j", "4294967296"}, "qz-import: stoul\n"},
        {{"extract", game_.string(), "x", "-o", "y", "--spec", "zz"}, "qz-import: stoul\n"},
        {{"scan", (root_ / "absent").string(), "-o", (out_ / "a.json").string()},
         "qz-import: not a directory: " + (root_ / "absent").string() + "\n"},
        {{"scan", game_.string(), "-o", (out_ / "x.json").string(), "--names", (root_ / "none.txt").string()},
         "qz-import: cannot open name list " + (root_ / "none.txt").string() + "\n"},
    };
    for (const auto& f : failures) {
        const ProcessResult r = importer(f.args);
        EXPECT_EQ(r.exitCode, 1) << f.err;
        EXPECT_EQ(r.err, f.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(out_ / "x.json"));
    // A value that starts with a number uses it; options of other commands change nothing.
    scanned({"-j", "2x", "--raw", "--spec", "0x1"});
}

TEST_F(ImportCli, ScanOfTheSampleInstall) {
    const json m = scanned({"-j", "3"});
    EXPECT_EQ(m["runtime_seconds"]["threads"], 3);
    const json& exe = m["exe"];
    EXPECT_EQ(exe["build"], "unknown");
    EXPECT_EQ(exe["pe"]["machine"], "amd64");
    EXPECT_EQ(exe["pe"]["timestamp_utc"], "2009-02-13T23:31:30Z");
    EXPECT_EQ(exe["version_resource"]["CompanyName"], "Quillmoor Test Works");
    const ProcessResult sum = testkit::runProcess({"sha256sum", (game_ / "crd.exe").string()});
    EXPECT_EQ(exe["sha256"], sum.out.substr(0, 64));
    // After the three movies (upper case sorts first) and the two archive parts.
    EXPECT_EQ(m["files"][5]["path"], "crd.exe");
    EXPECT_EQ(m["files"][5]["type"], "pe-exe");
    EXPECT_EQ(m["files"][5]["sha256"], exe["sha256"]);

    // Names from the executable's strings, the templates and the object list.
    EXPECT_EQ((*recordNamed(m, 0, "\\cr8\\pc-w\\level7.drm"))["name_source"], "exe-literal");
    EXPECT_EQ((*recordNamed(m, 0, testkit::sample::kLocals))["name_source"], "exe-template");
    EXPECT_EQ((*recordNamed(m, 0, testkit::sample::kLamp))["name_source"], "objectlist.txt");
    EXPECT_EQ((*recordNamed(m, 1, testkit::sample::kLocals))["name_source"], "exe-template");
    const json* packed = recordNamed(m, 0, "pc-w\\packed.drm");
    EXPECT_EQ(packed, nullptr); // no source names it
    EXPECT_EQ(m["name_lists"]["drm_dependency_names"], 3);

    // The 13 language variants of the localized text: one hash, 13 masks.
    std::vector<std::string> masks;
    for (const json& r : m["archives"][0]["records"])
        if (r.value("name", "") == testkit::sample::kLocals) masks.push_back(r["spec_mask"]);
    ASSERT_EQ(masks.size(), 13u);
    for (size_t i = 0; i < 13; ++i) {
        char mask[11];
        std::snprintf(mask, sizeof mask, "0x%08x", 1u << i);
        EXPECT_EQ(masks[i], mask);
    }
    EXPECT_EQ(m["patch_overrides"][0]["same_spec_in_bigfile"], true);

    // The summary on standard error.
    const std::string expectedStart = "manifest: " + (out_ / "m.json").string() + "\nexe: unknown\nnames: ";
    EXPECT_EQ(lastErr_.substr(0, expectedStart.size()), expectedStart);
    // Locals, the object list, crate, lamp, runner, gate, level7, the seven projectiles, the two sample
    // enemies and their rifle, the grunt generator, the torch, the treasure, the sample door and its blast
    // object, the sample block, the sample spikes, the plank, the idol, the pedestal, the sample weather's
    // rain and reed, the range's uzi, shotgun, turret, its projectile and health pack, the motorcycle, the
    // player's object, the checkpoint post, the door's trigger volume, the swing gate, the lever, the sinking's
    // cinematic object, trigger volume and marker, the pool's water volume, flow mark and two trigger
    // volumes, the speaker and the bedroom's hint object of 105 hashes (the
    // personal light's file, the grenade's and the grapple hook's models, the three cinematic units, sample_next, sample_arena,
    // sample_course, sample_objects, sample_sound, sample_weather, sample_range, sample_track, the
    // sinking stream and the title theme are not named; the front end's start unit is); percentages as
    // a stream prints them.
    EXPECT_NE(lastErr_.find("\nnames: 53/107 unique hashes (49.5327% install-derived, 49.5327% total)\n"), std::string::npos)
        << lastErr_;
    EXPECT_NE(lastErr_.find("\nkinds: {\"!WAR\":12,"), std::string::npos);
    EXPECT_NE(lastErr_.find("\nruntime: {\"file_hashing\":"), std::string::npos);
    EXPECT_EQ(lastErr_.find("PROBLEMS"), std::string::npos);

    // The text form: one space a level, sorted keys, final line feed.
    const std::vector<uint8_t> text = testkit::readFile(out_ / "m.json");
    const std::string head(text.begin(), text.begin() + 20);
    EXPECT_EQ(head, "{\n \"archives\": [\n  {");
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text[text.size() - 2], '\n');
}

TEST_F(ImportCli, ScanVariations) {
    // Patch override of a record the base archive lacks, and a second mask.
    install_.patch.push_back({"pc-w\\patch_only.drm", testkit::writeDrm({}), 0x3});
    install_.patch.push_back({testkit::sample::kLocals, bytesOf("two"), 0x2000});
    std::filesystem::remove_all(game_);
    testkit::writeInstall(game_, install_);
    testkit::writeFile(game_ / "names.txt", bytesOf("pc-w\\patch_only.drm\npc-w\\image\\title.raw\n"));
    std::filesystem::copy_file(game_ / "names.txt", root_ / "names.txt");
    json m = scanned({"--names", (root_ / "names.txt").string()});
    const json& overrides = m["patch_overrides"];
    ASSERT_EQ(overrides.size(), 3u);
    int onlyInPatch = 0, newMask = 0;
    for (const json& o : overrides) {
        if (o.value("name", "") == "pc-w\\patch_only.drm") {
            EXPECT_EQ(o["in_bigfile"], false);
            ++onlyInPatch;
        }
        if (o["spec_mask"] == "0x00002000") {
            EXPECT_EQ(o["in_bigfile"], true);
            EXPECT_EQ(o["same_spec_in_bigfile"], false);
            ++newMask;
        }
    }
    EXPECT_EQ(onlyInPatch, 1);
    EXPECT_EQ(newMask, 1);
    EXPECT_EQ(m["names"]["external_lists"][0]["added"], 2);
    EXPECT_EQ(m["names"]["by_source"]["namelist:names.txt"], 2);
    EXPECT_EQ((*recordNamed(m, 0, "pc-w\\image\\title.raw"))["name_source"], "namelist:names.txt");

    // A missing part: its records fail, the summary names the archive.
    std::filesystem::remove(game_ / "bigfile.001");
    m = scanned();
    EXPECT_EQ(m["archives"][0]["missing_parts"], (json{"bigfile.001"}));
    EXPECT_EQ(m["archives"][0]["record_errors"], 1);
    EXPECT_NE(lastErr_.find("\nPROBLEMS in bigfile (see manifest)\n"), std::string::npos);
    EXPECT_EQ(lastErr_.find("PROBLEMS in patch"), std::string::npos);

    // No patch: its archive has an error and is reported too.
    std::filesystem::remove(game_ / "patch.000");
    m = scanned();
    EXPECT_EQ(m["archives"][1], (json{{"error", "patch.000 missing"}, {"first_part", "patch.000"}, {"name", "patch"}}));
    EXPECT_FALSE(m.contains("patch_overrides"));
    EXPECT_NE(lastErr_.find("\nPROBLEMS in patch (see manifest)\n"), std::string::npos);
}

TEST_F(ImportCli, CorruptRecord) {
    damage(testkit::sample::kCrate, 16, std::string(8, '\xFF')); // the first block's sizes
    const json m = scanned();
    const json* crate = recordNamed(m, 0, testkit::sample::kCrate);
    ASSERT_TRUE(crate);
    EXPECT_EQ((*crate)["kind"], "CDRM");
    EXPECT_EQ((*crate)["error"], "CDRM block 0 truncated");
    EXPECT_FALSE(crate->contains("drm"));
    EXPECT_EQ(m["archives"][0]["record_errors"], 1);
    EXPECT_NE(lastErr_.find("PROBLEMS in bigfile"), std::string::npos);
}

TEST_F(ImportCli, HashDatabaseWithAMismatch) {
    const std::string md5 = testkit::md5Reference(game_ / "bigfile.000");
    testkit::writeZipWithInfoZip(game_ / "goggame-1207658930.hashdb",
                                 {{"goggame-1207658930.hashdb.table",
                                   testkit::hashDbTable({{"BIGFILE.000", md5},
                                                         {"patch.000", std::string(32, '0')},
                                                         {"Movies\\Credits.bik", std::string(32, '1')}}),
                                   true}});
    json m = scanned();
    ASSERT_EQ(m["gog_hashdb"].size(), 1u);
    const json& db = m["gog_hashdb"][0];
    EXPECT_EQ(db["file"], "goggame-1207658930.hashdb");
    EXPECT_EQ(db["summary"], (json{{"mismatch", 1}, {"missing", 1}, {"ok", 1}}));
    EXPECT_EQ(db["entries"][0], (json{{"md5", md5}, {"path", "BIGFILE.000"}, {"status", "ok"}}));
    EXPECT_EQ(db["entries"][1]["status"], "mismatch");
    EXPECT_EQ(db["entries"][2]["status"], "missing");

    m = scanned({"--no-hash"});
    EXPECT_EQ(m["gog_hashdb"][0]["summary"], (json{{"mismatch", 0}, {"missing", 1}, {"ok", 0}}));
    EXPECT_EQ(m["gog_hashdb"][0]["entries"][0]["status"], "unchecked");
}

TEST_F(ImportCli, OutputPaths) {
    // Inside the game directory: refused before anything is scanned.
    for (const std::filesystem::path& inside : {game_ / "m.json", game_, game_ / "sub" / ".." / "m.json"}) {
        const ProcessResult r = importer({"scan", game_.string(), "-o", inside.string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "qz-import: refusing to write inside the game directory: " + inside.string() + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(game_ / "m.json"));
    // A sibling whose name begins with the game directory's is not inside;
    // missing parents are made, an existing file is replaced.
    const std::filesystem::path sibling = root_ / "game-manifests" / "deep" / "m.json";
    testkit::writeFile(sibling, bytesOf("old"));
    ProcessResult r = importer({"scan", game_.string(), "-o", sibling.string(), "--no-hash"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readJson(sibling)["mode"], "header");

    // The default path under XDG_DATA_HOME, else HOME.
    const std::string sha = scanned()["exe"]["sha256"];
    r = importer({"scan", game_.string()}, {{"XDG_DATA_HOME", (root_ / "xdg").string()}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::filesystem::path byXdg = root_ / "xdg" / "quillmoor" / "manifests" / (sha.substr(0, 16) + ".json");
    EXPECT_TRUE(std::filesystem::exists(byXdg));
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "manifest: " + byXdg.string());
    r = importer({"scan", game_.string()}, {{"XDG_DATA_HOME", ""}, {"HOME", (root_ / "home").string()}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(root_ / "home" / ".local/share/quillmoor/manifests" / (sha.substr(0, 16) + ".json")));
    r = importer({"scan", game_.string()}, {{"XDG_DATA_HOME", std::nullopt}, {"HOME", ""}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qz-import: neither XDG_DATA_HOME nor HOME is set\n");
    // A default path inside the game directory is refused at writing time.
    r = importer({"scan", game_.string()}, {{"XDG_DATA_HOME", (game_ / "data").string()}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.substr(0, 56), "qz-import: refusing to write inside the game directory: ");
    EXPECT_FALSE(std::filesystem::exists(game_ / "data"));

    // Without the executable: "unknown-exe.json" and "exe: ?".
    std::filesystem::remove(game_ / "crd.exe");
    r = importer({"scan", game_.string()}, {{"XDG_DATA_HOME", (root_ / "xdg").string()}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(root_ / "xdg" / "quillmoor" / "manifests" / "unknown-exe.json"));
    EXPECT_NE(r.err.find("\nexe: ?\n"), std::string::npos);

    // Writes that fail are errors.
    r = importer({"scan", game_.string(), "-o", "/dev/full", "--no-hash"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qz-import: write failed: /dev/full\n");
    r = importer({"scan", game_.string(), "-o", root_.path().string(), "--no-hash"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qz-import: write failed: " + root_.path().string() + "\n");
}

TEST_F(ImportCli, DiffOfTwoScans) {
    const json before = scanned({}, "a.json");
    (void)before;
    // The changes: a file edited, one added, one removed, one record resized.
    testkit::writeFile(game_ / "readme.txt", bytesOf("hello"));
    const std::vector<uint8_t> exe = testkit::readFile(game_ / "crd.exe");
    testkit::writeFile(game_ / "crd.exe", std::vector<uint8_t>(exe.begin(), exe.end() - 1));
    std::filesystem::remove(game_ / "patch.000");
    scanned({}, "b.json");

    ProcessResult r = importer({"diff", (out_ / "a.json").string(), (out_ / "b.json").string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    const json d = json::parse(r.out);
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(d["files"]["added"], (json{"readme.txt"}));
    EXPECT_EQ(d["files"]["removed"], (json{"patch.000"}));
    ASSERT_EQ(d["files"]["changed"].size(), 1u);
    EXPECT_EQ(d["files"]["changed"][0]["path"], "crd.exe");
    EXPECT_EQ(d["files"]["changed"][0]["b"]["size"], exe.size() - 1);
    EXPECT_EQ(d["records"]["bigfile"], (json{{"added", json::array()}, {"changed", json::array()}, {"removed", json::array()}}));
    EXPECT_EQ(d["records"]["patch"]["removed"], (json{"0x7cd333d3/0x00000001 pc-w\\local\\locals.bin"}));
    EXPECT_EQ(d["exe"]["a"], readJson(out_ / "a.json")["exe"]["sha256"]);
    EXPECT_EQ(d["identical"], false);

    r = importer({"diff", (out_ / "a.json").string(), (out_ / "a.json").string(), "--deep"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["identical"], true);

    r = importer({"diff", (out_ / "none1.json").string(), (out_ / "none2.json").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qz-import: cannot open " + (out_ / "none2.json").string() + "\n");
    EXPECT_EQ(r.out, "");
    testkit::writeFile(out_ / "empty.json", {});
    r = importer({"diff", (out_ / "a.json").string(), (out_ / "empty.json").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.substr(0, 55), "qz-import: [json.exception.parse_error.101] parse error");
    EXPECT_EQ(r.out, "");
}

TEST_F(ImportCli, Extract) {
    const auto extract = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"extract", game_.string()});
        return importer(args);
    };
    const std::filesystem::path file = out_ / "entry.bin";

    // A packed entry comes out unpacked, or as stored with --raw.
    ProcessResult r = extract({"PC-W\\PACKED.DRM", "-o", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testkit::readFile(file), plainDrm_);
    char line[160];
    std::snprintf(line, sizeof line, "bigfile: hash 0x%08x spec 0xffffffff (1 variant(s)) -> %zu bytes\n",
                  testkit::archiveNameHash("pc-w\\packed.drm"), plainDrm_.size());
    EXPECT_EQ(r.err, line);
    r = extract({"pc-w\\packed.drm", "-o", file.string(), "--raw"});
    EXPECT_EQ(testkit::readFile(file), install_.bigfile.back().data);

    // The patch wins; --spec chooses an exact mask among the 13 variants.
    const std::string hash = "0X7CD333D3";
    r = extract({hash, "-o", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "patch: hash 0x7cd333d3 spec 0x00000001 (1 variant(s)) -> " +
                         std::to_string(install_.patch[0].data.size()) + " bytes\n");
    EXPECT_EQ(testkit::readFile(file), install_.patch[0].data);
    r = extract({"0x7cd333d3", "-o", file.string(), "--spec", "0x4"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const testkit::ArchiveRecord& rec : install_.bigfile) {
        if (rec.name == testkit::sample::kLocals && rec.specMask == 4) {
            EXPECT_EQ(testkit::readFile(file), rec.data);
            EXPECT_EQ(r.err, "bigfile: hash 0x7cd333d3 spec 0x00000004 (13 variant(s)) -> " +
                                 std::to_string(rec.data.size()) + " bytes\n");
        }
    }
    r = extract({"0x7cd333d3", "-o", file.string(), "--spec", "0x3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qz-import: no record for 0x7cd333d3 with spec mask 0x00000003\n");
    // The entry in part 1.
    r = extract({"pc-w\\image\\loading.raw", "-o", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const testkit::ArchiveRecord& rec : install_.bigfile) {
        if (rec.name == "pc-w\\image\\loading.raw") {
            EXPECT_EQ(testkit::readFile(file), rec.data);
        }
    }

    const struct {
        std::string target;
        std::string err;
    } failures[] = {
        {"0x", "qz-import: stoul\n"},
        {"0x12g", "qz-import: bad hash 0x12g\n"},
        {"0x123456789", "qz-import: bad hash 0x123456789\n"},
        {"0x00000001", "qz-import: no record for 0x00000001\n"},
        {"pc-w/packed.drm", "qz-import: no record for " + [] {
             char h[11];
             std::snprintf(h, sizeof h, "0x%08x", testkit::archiveNameHash("pc-w/packed.drm"));
             return std::string(h);
         }() + "\n"},
    };
    for (const auto& f : failures) {
        r = extract({f.target, "-o", file.string()});
        EXPECT_EQ(r.exitCode, 1) << f.target;
        EXPECT_EQ(r.err, f.err);
    }

    // Inside the game directory: refused after the entry was read.
    r = extract({"pc-w\\packed.drm", "-o", (game_ / "x.drm").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qz-import: refusing to write inside the game directory: " + (game_ / "x.drm").string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(game_ / "x.drm"));

    // A missing part matters only to the entry that lies in it.
    std::filesystem::remove(game_ / "bigfile.001");
    r = extract({"pc-w\\image\\loading.raw", "-o", file.string()});
    EXPECT_EQ(r.err, "qz-import: part 1 missing\n");
    r = extract({"pc-w\\packed.drm", "-o", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    // Neither archive: no record.
    std::filesystem::remove(game_ / "bigfile.000");
    std::filesystem::remove(game_ / "patch.000");
    r = extract({"pc-w\\packed.drm", "-o", file.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.substr(0, 25), "qz-import: no record for ");
}

} // namespace
} // namespace qz::importer
