#include "importer/InstallNames.h"

#include "OpenSet.h"
#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"

#include "vrx/NameHash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::importer {
namespace {

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }
using Names = std::vector<std::string>;

TEST(InstallNames, ExecutableLiterals) {
    using namespace std::string_literals;
    const std::string exe = "\x01xx\\cr8\\pc-w\\level%d.drm\x00"s + "\x02\\cr8\\pc-w\\plain.txt\x7F"s +
                            "abc\x01"s + "\\cr8\\%s\\skip.drm\x01"s + "%s\\cr8\\pc-w\\also.drm\x00"s +
                            "\\cr8\\\x01"s + "tail\\cr8\\end"s;
    const Names names = exeLiteralNames(bytesOf(exe));
    Names expected;
    for (int n = 0; n < 16; ++n) expected.push_back("\\cr8\\pc-w\\level" + std::to_string(n) + ".drm");
    expected.push_back("\\cr8\\pc-w\\plain.txt");
    expected.push_back("\\cr8\\");
    expected.push_back("\\cr8\\end"); // a run at the very end counts
    EXPECT_EQ(names, expected);

    // Runs of three printable bytes are no strings, whatever follows them.
    EXPECT_TRUE(exeLiteralNames(bytesOf(std::string("\x01" "\\cr\x01" "8\\a\\", 9))).empty());
    EXPECT_EQ(exeLiteralNames(bytesOf("\\cr8\\")), Names{"\\cr8\\"});
    EXPECT_TRUE(exeLiteralNames({}).empty());
}

TEST(InstallNames, ArchiveLists) {
    const auto objectList = parseObjectList(bytesOf("42\r\n1,Sample_Crate\n2,Lamp,extra\r\nno comma\n12,\n"));
    EXPECT_EQ(objectList.declared, 42);
    EXPECT_EQ(objectList.names, (Names{"sample_crate", "lamp,extra", ""}));
    EXPECT_EQ(parseObjectList(bytesOf("count\n1,a\n")).declared, 0);
    EXPECT_EQ(parseObjectList(bytesOf("  -7x\n")).declared, -7);
    EXPECT_EQ(parseObjectList(bytesOf("4294967297\n")).declared, 1); // cut to 32 bits
    EXPECT_EQ(parseObjectList({}).declared, 0);

    const auto unitList = parseUnitList(bytesOf("3\nUnits\\L4_Pool\nplain\nA\\B\\C\\\n"));
    EXPECT_EQ(unitList.declared, 3);
    EXPECT_EQ(unitList.names, (Names{"l4_pool", "plain", ""}));

    testkit::Bytes dat;
    dat.u32(10);
    for (const char* name : {"Alpha", "", "Gamma"}) {
        const size_t start = dat.size();
        dat.str(name, false).padTo(start + 128).u32(7);
    }
    dat.zeros(100); // a fourth entry cut short
    const auto objlist = parseObjlistDat(dat.data());
    EXPECT_EQ(objlist.declared, 10u);
    EXPECT_EQ(objlist.names, (Names{"alpha", "gamma"}));
    testkit::Bytes fewer;
    fewer.u32(1).str("One", false).padTo(4 + 132).str("Two", false).padTo(4 + 264);
    EXPECT_EQ(parseObjlistDat(fewer.data()).names, Names{"one"});
    testkit::Bytes full;
    full.u32(1).str(std::string(128, 'N'), false).u32(0);
    EXPECT_EQ(parseObjlistDat(full.data()).names, Names{std::string(128, 'n')});
}

class NameLists : public ::testing::Test {
protected:
    void want(const char* name, const char* kind = "DRM") { recovery_.wanted.emplace(vrx::nameHash(name), kind); }
    std::filesystem::path list(const char* file, std::string_view text) {
        testkit::writeFile(dir_ / file, bytesOf(text));
        return dir_ / file;
    }
    testkit::TempDir dir_;
    NameRecovery recovery_;
};

TEST_F(NameLists, LinesAndCounts) {
    want("  Foo.drm");
    want("Bar.drm");
    want("pc-w\\crate.drm");
    want("pc-w\\other.drm");
    recovery_.resolved[vrx::nameHash("pc-w\\crate.drm")] = {"pc-w\\crate.drm", "objectlist.txt"};
    // A name that hashes like pc-w\other.drm but is recorded under another name.
    recovery_.resolved[vrx::nameHash("pc-w\\other.drm")] = {"pc-w\\different.drm", "drm-dependency"};

    const std::filesystem::path path =
        list("names.txt", "  Foo.drm\nBar.drm  \r\n;Baz.drm\n\nPC-W\\CRATE.DRM\npc-w\\other.drm\nmissing.drm");
    const nlohmann::json object = applyNameList(recovery_, path);
    EXPECT_EQ(object, (nlohmann::json{{"added", 2}, {"agree_with_derived", 1}, {"conflict_with_derived", 1},
                                      {"file", path.string()}}));
    EXPECT_EQ(recovery_.resolved.at(vrx::nameHash("  Foo.drm")).name, "  Foo.drm");
    EXPECT_EQ(recovery_.resolved.at(vrx::nameHash("Bar.drm")).source, "namelist:names.txt");
    EXPECT_EQ(recovery_.tried, 3u); // resolved lines are not tried again

    // The same list again adds nothing and counts nothing.
    EXPECT_EQ(applyNameList(recovery_, path),
              (nlohmann::json{{"added", 0}, {"agree_with_derived", 1}, {"conflict_with_derived", 1},
                              {"file", path.string()}}));

    const std::filesystem::path absent = dir_ / "absent.txt";
    try {
        applyNameList(recovery_, absent);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open name list " + absent.string());
    }
    EXPECT_THROW(applyNameList(recovery_, dir_.path()), std::runtime_error);
}

/// The name phase over archives written by the test kit.
TEST(InstallNamesPhase, SourcesInOrder) {
    testkit::TempDir dir;
    const std::string objectList = "2\n1,Crate\n2,Lamp\n";
    testkit::Bytes dat;
    dat.u32(1).str("Lever", false).padTo(4 + 128).u32(0);
    testkit::writeArchive(dir / "bigfile.000", {
        {"\\cr8\\pc-w\\objectlist.txt", bytesOf(objectList)},
        {"\\cr8\\pc-w\\objlist.dat", dat.data()},
        {"pc-w\\local\\locals.bin", bytesOf("locals")},
        {"pc-w\\crate.drm", bytesOf("crate")},
        {"pc-w\\streamgroups\\lamp.drm", bytesOf("lamp")},
        {"pc-w\\image\\lever.raw", bytesOf("lever")},
        {"\\cr8\\pc-w\\level3.drm", bytesOf("level")},
        {"\\cr8\\local\\localization\\movies\\Intro.sch", bytesOf("subtitles")},
        {"pc-w\\music\\theme\\theme.sam", bytesOf("sam")},
        {"pc-w\\dep.drm", bytesOf("dep")},
        {"pc-w\\harvested.drm", bytesOf("h")},
        {"pc-w\\listed.drm", bytesOf("l")},
    });
    testkit::writeFile(dir / "Movies" / "Intro.BIK", {});
    testkit::writeFile(dir / "Movies" / "notes.txt", {});
    const std::filesystem::path list = dir / "names.txt";
    testkit::writeFile(list, bytesOf("pc-w\\listed.drm\npc-w\\crate.drm\n"));

    const OpenArchive archive = test::openSet(dir / "bigfile.000");
    std::vector<RecordAnalysis> results(archive.index.entries.size());
    for (RecordAnalysis& r : results) r.kind = "DRM";
    results[test::entryOf(archive.index, "pc-w\\music\\theme\\theme.sam")].kind = "FSB4";
    results[test::entryOf(archive.index, "pc-w\\image\\lever.raw")].kind = "!WAR";
    RecordAnalysis& music = results[test::entryOf(archive.index, "\\cr8\\local\\localization\\movies\\Intro.sch")];
    music.musicNames = {"theme", "theme"};
    RecordAnalysis& drm = results[test::entryOf(archive.index, "pc-w\\crate.drm")];
    drm.drm = DrmSummary{};
    drm.drm->objectDependencies = {"Dep", "dep"};
    drm.drm->unitDependencies = {"unit"};

    const std::vector<AnalysedSet> sets = {{&archive, &results}, {}};
    const std::vector<StringSet> harvested = {{"harvested"}, {"harvested", "other"}};
    const std::vector<std::filesystem::path> lists = {list};
    const std::vector<uint8_t> exe = bytesOf("junk\\cr8\\pc-w\\level%d.drm");
    NameRecovery recovery;
    NamePhaseInput input{dir.path(), exe, sets, true, harvested, lists};
    const NamePhase phase = recoverNames(recovery, input);

    EXPECT_EQ(phase.nameLists, (nlohmann::json{{"drm_dependency_names", 3},
                                                {"drm_harvested_strings", 2},
                                                {"drms_with_unit_dependencies", 1},
                                                {"music_names", 1},
                                                {"objectlist_txt", {{"declared", 2}, {"parsed", 2}}},
                                                {"objlist_dat", {{"declared", 1}, {"named_entries", 1}}}}));
    const auto sourceOf = [&](const char* name) { return recovery.resolved.at(vrx::nameHash(name)).source; };
    EXPECT_EQ(sourceOf("\\cr8\\pc-w\\objectlist.txt"), "exe-template");
    EXPECT_EQ(sourceOf("pc-w\\local\\locals.bin"), "exe-template");
    EXPECT_EQ(sourceOf("\\cr8\\pc-w\\level3.drm"), "exe-literal");
    EXPECT_EQ(sourceOf("\\cr8\\local\\localization\\movies\\Intro.sch"), "movies-dir");
    EXPECT_EQ(sourceOf("pc-w\\crate.drm"), "objectlist.txt");
    EXPECT_EQ(sourceOf("pc-w\\streamgroups\\lamp.drm"), "objectlist.txt");
    EXPECT_EQ(sourceOf("pc-w\\image\\lever.raw"), "objlist.dat");
    EXPECT_EQ(sourceOf("pc-w\\dep.drm"), "drm-dependency");
    EXPECT_EQ(sourceOf("pc-w\\music\\theme\\theme.sam"), "mus-script");
    EXPECT_EQ(sourceOf("pc-w\\harvested.drm"), "drm-strings");
    EXPECT_EQ(sourceOf("pc-w\\listed.drm"), "namelist:names.txt");
    EXPECT_EQ(phase.resolvedInstallDerived, 11u);
    EXPECT_EQ(recovery.resolved.size(), 12u);
    EXPECT_GT(phase.triedInstallDerived, 0u);
    EXPECT_EQ(phase.externalLists[0]["agree_with_derived"], 1);

    const nlohmann::json names = namesObject(recovery, phase);
    EXPECT_EQ(names["unique_hashes"], 12);
    EXPECT_EQ(names["resolved_total"], 12);
    EXPECT_EQ(names["coverage_total_pct"], 100.0);
    EXPECT_DOUBLE_EQ(names["coverage_install_derived_pct"].get<double>(), 11 * 100.0 / 12);
    EXPECT_EQ(names["by_source"]["objectlist.txt"], 2);
    EXPECT_EQ(names["by_source"]["exe-template"], 3);
}

TEST(InstallNamesPhase, NoArchivesNoExecutable) {
    testkit::TempDir dir;
    NameRecovery recovery;
    const std::vector<AnalysedSet> sets = {{}, {}};
    NamePhaseInput input;
    input.gameDir = dir.path();
    input.sets = sets;
    const NamePhase phase = recoverNames(recovery, input);
    EXPECT_EQ(phase.nameLists,
              (nlohmann::json{{"drm_dependency_names", 0}, {"drms_with_unit_dependencies", 0}, {"music_names", 0}}));
    EXPECT_EQ(phase.triedInstallDerived, 5u); // the five executable templates
    const nlohmann::json names = namesObject(recovery, phase);
    EXPECT_EQ(names["unique_hashes"], 0);
    EXPECT_TRUE(names["coverage_total_pct"].is_number_float());
    EXPECT_EQ(names["coverage_total_pct"], 0.0);
    EXPECT_EQ(names["coverage_install_derived_pct"], 0.0);
    EXPECT_EQ(names["by_source"], nlohmann::json::object());
}

} // namespace
} // namespace qz::importer
