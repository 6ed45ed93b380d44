// The shader byte-code survey: the keys of its tables, the counters of one
// kind, the collection over an install's archives, and whole reports of the
// built program on the sample install and on one with the survey's files.
#include "tools/asset/ShaderCollection.h"
#include "tools/asset/ShaderSurvey.h"

#include "support/archive/Archive.h"
#include "support/archive/Drm.h"
#include "support/archive/ErrorText.h"
#include "support/process/InstallProcess.h"
#include "support/sample/SampleInstall.h"
#include "support/scene/ShaderLib.h"
#include "support/scene/Sm3.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace qz::tools::asset::test {
namespace {

using namespace testkit::sm3;
using testkit::ArchiveRecord;
using testkit::ProcessResult;
namespace survey = testkit::survey;

Src reg(uint8_t type, uint16_t number) { return Src{.type = type, .number = number}; }
Dst out(uint8_t type, uint16_t number) { return Dst{.type = type, .number = number}; }

render::sm3::Shader parse(const std::vector<uint8_t>& code) { return render::sm3::parseShader(code.data(), code.size()); }

CollectedShader collected(uint8_t kind, uint64_t hash, std::vector<uint8_t> code) {
    return CollectedShader{.kind = kind, .hash = hash, .code = std::move(code)};
}

/// One row of a usage table as the report lays it out: the key padded to 48
/// characters, then the two counters right-aligned in 6.
std::string row(const std::string& key, int vs, int ps) {
    const auto right = [](int n) {
        const std::string digits = std::to_string(n);
        return std::string(6 - digits.size(), ' ') + digits;
    };
    return "  " + key + std::string(key.size() < 48 ? 48 - key.size() : 0, ' ') + " " + right(vs) + " " + right(ps) +
           "\n";
}

// --- table keys -------------------------------------------------------------------

TEST(ShaderSurveyKeys, DeclarationsAndConstants) {
    const Dst v0 = out(kInput, 0), o1 = out(kOutput, 1);
    struct Case {
        Stream stream;
        const char* key;
    } cases[] = {
        {Stream(false).dcl(kUsageTexcoord, 0, v0), "in texcoord0"},
        {Stream(false).dcl(kUsageTexcoord, 1, o1), "out texcoord1"},
        {Stream(false).dcl(kUsageColor, 3, v0), "in color3"},
        {Stream(false).dcl(24, 0, o1), "out color0"}, // usage 24 is 10 modulo 14
        {Stream(false).dcl(kUsageNormal, 0, out(kTemp, 2)), "in normal0"}, // any other type reads as an input
        {Stream(true).dclSampler(0, kTexture2d), "sampler 2d"},
        {Stream(true).dclSampler(3, 0), "sampler 2d"},
        {Stream(true).dclSampler(1, kTextureCube), "sampler cube"},
        {Stream(true).dclSampler(2, kTextureVolume), "sampler volume"},
        {Stream(true).dcl(0, 0, out(kMisc, 0)), "vPos"},
        {Stream(true).dcl(0, 0, out(kMisc, 1)), "vFace"},
        {Stream(true).dcl(0, 0, out(kMisc, 7)), "vFace"},
    };
    for (Case& c : cases) {
        const render::sm3::Shader shader = parse(c.stream.end().bytes());
        ASSERT_EQ(shader.instructions.size(), 1u);
        EXPECT_EQ(declarationKey(shader.instructions[0]), c.key);
    }

    const render::sm3::Shader table =
        parse(Stream(false)
                  .ctab({.constants = {{.name = "World", .registerSet = 2, .registerIndex = 8, .registerCount = 4},
                                       {.name = "Skin", .registerSet = 0, .registerIndex = 2, .registerCount = 1},
                                       {.name = "Count", .registerSet = 1, .registerIndex = 0, .registerCount = 1},
                                       {.name = "Map", .registerSet = 3, .registerIndex = 1, .registerCount = 1},
                                       {.name = "Odd", .registerSet = 6, .registerIndex = 3, .registerCount = 0}}})
                  .end()
                  .bytes());
    std::vector<std::string> keys;
    for (const auto& constant : table.constants) keys.push_back(constantKey(constant));
    EXPECT_EQ(keys, (std::vector<std::string>{"World c8[4]", "Skin b2[1]", "Count i0[1]", "Map s1[1]", "Odd c3[0]"}));
}

// --- counting -----------------------------------------------------------------------

TEST(ShaderSurveyTally, CountsOneKind) {
    const Src p0{.type = kPredicate, .swizzle = swizzle(0, 0, 0, 0)};
    const std::vector<uint8_t> bumpy =
        Stream(true)
            .dclSampler(0, kTexture2d)
            .def(out(kConst, 0), {1, 2, 3, 4})
            .op({.opcode = kTexkill, .dst = out(kTemp, 0)})
            .op({.opcode = kTexkill, .dst = out(kTemp, 9)})
            .op({.opcode = 67, .dst = out(kTemp, 1), .sources = {reg(kTemp, 0)}}) // texbem
            .op({.opcode = 200, .dst = out(kTemp, 1), .sources = {reg(kTemp, 0)}})
            .op({.opcode = kPhase})
            .op({.opcode = kMov, .dst = out(kTemp, 3), .predicate = p0, .sources = {reg(kTemp, 0)}})
            .end()
            .bytes();
    const std::vector<uint8_t> looped = Stream(true)
                                            .op({.opcode = kRep, .sources = {reg(kConstInt, 0)}})
                                            .op({.opcode = kEndrep})
                                            .op({.opcode = kIfc, .sources = {reg(kTemp, 0), reg(kTemp, 1)}, .control = 1})
                                            .op({.opcode = kEndif})
                                            .end()
                                            .bytes();
    const std::vector<uint8_t> definitions = Stream(true).defb(out(kConstBool, 0), true).end().bytes();

    std::ostringstream failures;
    const ShaderSurvey s = tallyShaders({collected(1, 1, bumpy), collected(1, 2, looped), collected(1, 3, {1, 2, 3}),
                                         collected(1, 4, definitions)},
                                        failures);
    EXPECT_EQ(failures.str(), "parse failure 0000000000000003: shader size not a multiple of 4\n");
    const KindStats& ps = s.kinds[1];
    EXPECT_EQ(ps.shaders, 3u);
    EXPECT_EQ(ps.failed, 1u);
    EXPECT_EQ(ps.totalInstructions, 10u); // 6 + 4 + 0: dcl and def lines do not count
    EXPECT_EQ(ps.minimum, 0u);
    EXPECT_EQ(ps.maximum, 6u);
    EXPECT_EQ(ps.maxTemps, 10u) << "texkill's r9 is a temporary destination";
    EXPECT_EQ(ps.relativeAddressing, 0u);
    EXPECT_EQ(ps.predication, 1u);
    EXPECT_EQ(ps.flowControl, 1u) << "rep and ifc in one shader count once";
    EXPECT_EQ(s.kinds[0].shaders, 0u);
    EXPECT_EQ(s.kinds[0].minimum, UINT64_MAX) << "no vertex shader: the minimum keeps its start";

    // texkill twice in one shader: 1 in the opcodes table, every occurrence of
    // an unsupported opcode in the other.
    const UsageTable expectedOpcodes = {{"endif", {0, 1}}, {"endrep", {0, 1}}, {"ifc", {0, 1}},  {"mov", {0, 1}},
                                        {"op200", {0, 1}}, {"phase", {0, 1}},  {"rep", {0, 1}},  {"texbem", {0, 1}},
                                        {"texkill", {0, 1}}};
    EXPECT_EQ(s.opcodes, expectedOpcodes);
    EXPECT_EQ(s.unsupported, (std::map<std::string, uint64_t>{{"op200", 1}, {"phase", 1}, {"texbem", 1}}));
    EXPECT_EQ(s.declarations, (UsageTable{{"sampler 2d", {0, 1}}}));
    EXPECT_TRUE(s.constants.empty());
}

TEST(ShaderSurveyTally, ReportOfNothing) {
    std::ostringstream report;
    surveyShaders({}, report);
    EXPECT_EQ(report.str(),
              "vs_3_0: 0 shaders (0 failed), instructions min 0 avg 0.0 max 0, max temps 0, relative addressing 0, "
              "predication 0, flow control 0\n"
              "ps_3_0: 0 shaders (0 failed), instructions min 0 avg 0.0 max 0, max temps 0, relative addressing 0, "
              "predication 0, flow control 0\n"
              "\nopcodes (shaders using it: vs ps)\n"
              "\ndeclarations (shaders using it: vs ps)\n"
              "\nconstants (CTAB) (shaders using it: vs ps)\n"
              "\nunsupported opcodes: none\n");
}

TEST(ShaderSurveyTally, KeepsTheFirstOfAPair) {
    ShaderSet set;
    EXPECT_TRUE(set.add(0, 7, std::vector<uint8_t>{1, 2, 3, 4}, 10, 0));
    EXPECT_TRUE(set.add(1, 7, std::vector<uint8_t>{9, 9}, 10, 1)) << "the kind is part of the pair";
    EXPECT_TRUE(set.add(0, 7, std::vector<uint8_t>{1, 2, 3, 4}, 11, 5)) << "same bytes: no mismatch";
    EXPECT_FALSE(set.add(0, 7, std::vector<uint8_t>{1, 2, 3, 5}, 11, 6)) << "other content";
    EXPECT_FALSE(set.add(0, 7, std::vector<uint8_t>{1, 2, 3}, 11, 7)) << "other length";
    ASSERT_EQ(set.shaders().size(), 2u);
    EXPECT_EQ(set.shaders()[0].code, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(set.shaders()[0].libraryId, 10u);
    EXPECT_EQ(set.shaders()[1].slot, 1u);
}

// --- collection over archives --------------------------------------------------------

/// A section file holding one pixel library whose one entry is `code`.
std::vector<uint8_t> oneLibrary(uint32_t id, uint64_t hash, std::vector<uint8_t> code) {
    testkit::ShaderLibRecord r;
    r.key = hash;
    r.code = std::move(code);
    testkit::DrmFile file;
    file.sections.push_back(testkit::DrmSection{.type = 9, .id = id, .data = testkit::writeShaderLib(1, {r})});
    return testkit::writeDrm(file);
}

TEST(ShaderCollection, ReadsEveryRecordWithinTheBounds) {
    const testkit::TempDir game;
    const std::vector<uint8_t> ps = Stream(true).end().bytes();
    std::vector<ArchiveRecord> records = {
        {.name = "pc-w\\a.drm", .data = oneLibrary(1, 11, ps), .specMask = 0}, // masks are not looked at
        {.name = "pc-w\\b.drm", .data = testkit::packCdrm(oneLibrary(2, 12, ps), 64)},
        {.name = "pc-w\\v18.drm", .data = oneLibrary(3, 13, ps)},
        {.name = "pc-w\\huge.drm", .data = oneLibrary(4, 14, ps), .size = 0x10000001u}, // not read at all
    };
    records[2].data[0] = 18; // another version: not a section file
    testkit::writeArchive(game / "bigfile.000", records);
    const ShaderCollection c = collectAllShaders(game.path());
    EXPECT_EQ(c.drms, 2u);
    EXPECT_EQ(c.sections, 2u);
    ASSERT_EQ(c.shaders.size(), 2u);
    EXPECT_EQ(c.libraryErrors, std::vector<std::string>{});

    // The largest size is still read, so a record that claims it and does not
    // lie in its part ends the collection; so does a compressed record.
    records[3].size = 0x10000000u;
    testkit::writeArchive(game / "bigfile.000", records);
    EXPECT_EQ(testkit::formatErrorOf([&] { collectAllShaders(game.path()); }),
              "record beyond end of " + (game / "bigfile.000").string());
    records[3] = {.name = "pc-w\\packed.drm", .data = oneLibrary(4, 14, ps), .compressedSize = 40};
    testkit::writeArchive(game / "bigfile.000", records);
    EXPECT_NE(testkit::formatErrorOf([&] { collectAllShaders(game.path()); }).find("compression"), std::string::npos);

    const testkit::TempDir none;
    EXPECT_EQ(testkit::formatErrorOf([&] { collectAllShaders(none.path()); }),
              "cannot open " + (none / "bigfile.000").string());
}

// --- the built program --------------------------------------------------------------

ProcessResult shaders(const std::filesystem::path& game, const std::string& drm) {
    return testkit::runProcess({QZ_ASSET_EXE, "shaders", game.string(), drm});
}

/// Section files among `records`, by their names (every .drm the test kit
/// writes is one).
size_t drmNames(const std::vector<ArchiveRecord>& records) {
    return size_t(std::count_if(records.begin(), records.end(), [](const ArchiveRecord& r) {
        return r.name.size() > 4 && r.name.compare(r.name.size() - 4, 4, ".drm") == 0;
    }));
}

TEST(ShadersCommand, SampleInstall) {
    const testkit::TempDir game;
    const testkit::SampleInstall install = testkit::makeSampleInstall();
    testkit::writeInstall(game.path(), install);
    const ProcessResult r = shaders(game.path(), "all");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The crate's library holds two bare version tokens; the runner a vertex
    // program of five instructions and a pixel program of two, which the two sample
    // enemies' copies of its model hold again; and the files of the sample's
    // units, objects and figures carry the lit pair (a vertex program of 12
    // instructions, a pixel program of 115), once per look.
    EXPECT_EQ(r.out, std::to_string(drmNames(install.bigfile) + drmNames(install.patch)) +
                         " DRMs, 103 ShaderLib sections, 104 entries, 6 distinct shaders, 0 hash mismatches, 0 lib errors\n"
                         "parse failure 1122334455667788: shader token stream truncated\n"
                         "parse failure 8877665544332211: shader token stream truncated\n"
                         "vs_3_0: 2 shaders (0 failed), instructions min 5 avg 8.5 max 12, max temps 3, "
                         "relative addressing 0, predication 0, flow control 0\n"
                         "ps_3_0: 2 shaders (2 failed), instructions min 2 avg 58.5 max 115, max temps 8, "
                         "relative addressing 0, predication 0, flow control 0\n"
                         "\nopcodes (shaders using it: vs ps)\n" +
                         row("add", 0, 1) + row("dp3", 0, 1) + row("mad", 2, 1) + row("max", 0, 1) +
                         row("min", 0, 1) + row("mov", 2, 1) + row("mul", 2, 2) + row("rsq", 0, 1) +
                         row("texld", 0, 2) +
                         "\ndeclarations (shaders using it: vs ps)\n" + row("in normal0", 1, 0) +
                         row("in position0", 2, 0) + row("in texcoord0", 2, 2) + row("in texcoord1", 0, 1) +
                         row("in texcoord2", 0, 1) + row("out position0", 2, 0) + row("out texcoord0", 2, 0) +
                         row("out texcoord1", 1, 0) + row("out texcoord2", 1, 0) + row("sampler 2d", 0, 2) +
                         "\nconstants (CTAB) (shaders using it: vs ps)\n"
                         "\nunsupported opcodes: none\n");

    // One file without shader libraries: empty tables.
    const ProcessResult lamp = shaders(game.path(), testkit::sample::kLamp);
    ASSERT_EQ(lamp.exitCode, 0) << lamp.err;
    std::ostringstream nothing;
    surveyShaders({}, nothing);
    EXPECT_EQ(lamp.out, nothing.str());
}

class SurveyInstall : public ::testing::Test {
protected:
    void SetUp() override {
        install_ = testkit::makeSampleInstall();
        const std::vector<ArchiveRecord> records = survey::records();
        install_.bigfile.insert(install_.bigfile.end(), records.begin(), records.end());
        install_.patch.push_back(records.front()); // the libraries file, met twice
        testkit::writeInstall(game_.path(), install_);
    }

    testkit::TempDir game_;
    testkit::SampleInstall install_;
};

/// The end of both reports of the survey files: kCalls' and kLit's opcodes.
constexpr const char* kUnsupported = "\nunsupported opcodes:\n"
                                     "  call 1\n"
                                     "  label 1\n"
                                     "  ret 2\n"
                                     "  texbem 1\n";

TEST_F(SurveyInstall, WholeInstall) {
    const ProcessResult r = shaders(game_.path(), "all");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // Discovery order: patch.000 first, then bigfile.000 by name hash; only
    // the crate's and the shared file's shaders fail.
    const std::string crate = "parse failure 1122334455667788: shader token stream truncated\n"
                              "parse failure 8877665544332211: shader token stream truncated\n";
    const std::string shared = "parse failure 5053000000000bad: shader size not a multiple of 4\n";
    const bool crateFirst = testkit::archiveNameHash(testkit::sample::kCrate) < testkit::archiveNameHash(survey::kShared);
    // Three survey records named .drm are not section files.
    const size_t drms = drmNames(install_.bigfile) + drmNames(install_.patch) - 3;
    EXPECT_EQ(r.out, std::to_string(drms) +
                         " DRMs, 111 ShaderLib sections, 115 entries, 11 distinct shaders, 1 hash mismatches, 2 lib errors\n"
                         "  shader lib 702: shader lib entry past section end\n"
                         "  shader lib 702: shader lib entry past section end\n" +
                         (crateFirst ? crate + shared : shared + crate) +
                         "vs_3_0: 5 shaders (0 failed), instructions min 0 avg 5.8 max 12, max temps 6, "
                         "relative addressing 1, predication 0, flow control 2\n"
                         "ps_3_0: 3 shaders (3 failed), instructions min 2 avg 41.3 max 115, max temps 8, "
                         "relative addressing 0, predication 1, flow control 0\n"
                         "\nopcodes (shaders using it: vs ps)\n" +
                         row("add", 1, 1) + row("call", 1, 0) + row("dp3", 0, 1) + row("endloop", 1, 0) +
                         row("label", 1, 0) + row("loop", 1, 0) + row("m4x4", 1, 0) + row("mad", 2, 1) +
                         row("max", 0, 1) + row("min", 0, 1) + row("mov", 3, 2) + row("mova", 1, 0) +
                         row("mul", 2, 2) +
                         row("nop", 1, 0) + row("ret", 1, 0) + row("rsq", 0, 1) + row("setp", 0, 1) +
                         row("texbem", 0, 1) + row("texkill", 0, 1) + row("texld", 0, 3) +
                         "\ndeclarations (shaders using it: vs ps)\n" + row("in blendindices0", 1, 0) +
                         row("in normal0", 1, 0) + row("in position0", 4, 0) + row("in texcoord0", 2, 3) +
                         row("in texcoord1", 0, 1) + row("in texcoord2", 0, 1) + row("out position0", 3, 0) +
                         row("out texcoord0", 2, 0) + row("out texcoord1", 2, 0) + row("out texcoord2", 1, 0) +
                         row("sampler 2d", 0, 3) + row("sampler cube", 0, 1) +
                         row("vFace", 0, 1) +
                         "\nconstants (CTAB) (shaders using it: vs ps)\n" + row("Bones c16[48]", 1, 0) +
                         row("DiffuseMap s0[1]", 0, 1) + row("Tint c2[1]", 0, 1) + row("WorldViewProj c0[4]", 1, 0) +
                         kUnsupported);
}

TEST_F(SurveyInstall, OneFile) {
    // The shared file alone: kLit's second entry is dropped without a count,
    // and the first bytes are surveyed.
    const ProcessResult r = shaders(game_.path(), survey::kShared);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "parse failure 5053000000000bad: shader size not a multiple of 4\n"
                     "vs_3_0: 2 shaders (0 failed), instructions min 0 avg 2.5 max 5, max temps 0, "
                     "relative addressing 0, predication 0, flow control 1\n"
                     "ps_3_0: 1 shaders (1 failed), instructions min 7 avg 7.0 max 7, max temps 3, "
                     "relative addressing 0, predication 1, flow control 0\n"
                     "\nopcodes (shaders using it: vs ps)\n" +
                         row("call", 1, 0) + row("label", 1, 0) + row("mov", 0, 1) + row("nop", 1, 0) +
                         row("ret", 1, 0) + row("setp", 0, 1) + row("texbem", 0, 1) + row("texkill", 0, 1) +
                         row("texld", 0, 1) + "\ndeclarations (shaders using it: vs ps)\n" +
                         row("in position0", 1, 0) + row("in texcoord0", 0, 1) + row("sampler 2d", 0, 1) +
                         row("sampler cube", 0, 1) + row("vFace", 0, 1) +
                         "\nconstants (CTAB) (shaders using it: vs ps)\n" + row("DiffuseMap s0[1]", 0, 1) +
                         row("Tint c2[1]", 0, 1) +
                         kUnsupported);
    EXPECT_EQ(r.err, "");

    // In one file a damaged library ends the command before anything is printed.
    const ProcessResult damaged = shaders(game_.path(), survey::kLibraries);
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_EQ(damaged.out, "");
    EXPECT_EQ(damaged.err, "error: shader lib entry past section end\n");

    for (const char* path : {survey::kCut, "pc-w\\absent.drm"}) {
        const ProcessResult failed = shaders(game_.path(), path);
        EXPECT_EQ(failed.exitCode, 1) << path;
        EXPECT_EQ(failed.err.rfind("error: ", 0), 0u) << failed.err;
    }
    const ProcessResult usage = testkit::runProcess({QZ_ASSET_EXE, "shaders", game_.path().string()});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err.rfind("usage:\n", 0), 0u);
}

} // namespace
} // namespace qz::tools::asset::test
