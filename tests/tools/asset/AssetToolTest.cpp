// End-to-end runs of the qz-asset program on synthetic installs.
#include "ShapesInstall.h"

#include "support/archive/Archive.h"
#include "support/archive/Drm.h"
#include "support/process/InstallProcess.h"
#include "support/scene/Pcd9.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qz::tools::asset::test {
namespace {

using testkit::ProcessResult;

constexpr const char* kUsage =
    "usage:\n"
    "  qz-asset sections <gameDir> <drm>\n"
    "  qz-asset textures <gameDir> <drm>\n"
    "  qz-asset dump-texture <gameDir> <drm> <textureId> -o out.tga|out.dds\n"
    "  qz-asset dump-mesh <gameDir> <drm> -o out.obj [--textures] [--level|--deps]  (writes .mtl + tex_<id>.tga)\n"
    "  qz-asset stats <gameDir> <drm> [--level|--deps]\n"
    "  qz-asset render <gameDir> <drm> -o out.ppm [--view top|front|side] [--size N] [--textured] [--level|--deps]\n"
    "  qz-asset shaders <gameDir> all|<drm>        survey ShaderLib (type 9) D3D9 shaders: counts, opcodes, registers\n"
    "  qz-asset shader-dis <gameDir> <drm> <libId> [slot]   disassemble a ShaderLib section\n"
    "--level loads a unit DRM as a whole level (stream groups, IMFs, intros; transforms baked).\n"
    "<drm> is a bigfile path such as pc-w\\vessra.drm; ids accept 0x prefix.\n";

ProcessResult asset(std::vector<std::string> args) {
    args.insert(args.begin(), QZ_ASSET_EXE);
    return testkit::runProcess(args);
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }

/// A TGA file read by its published layout: type 2, 32 bits, top-left
/// origin with 8 attribute bits; the pixels returned as R, G, B, A.
struct Tga {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

Tga readTga(const std::filesystem::path& path) {
    const std::vector<uint8_t> b = testkit::readFile(path);
    EXPECT_GE(b.size(), 18u);
    EXPECT_EQ(b[0], 0);  // no image id
    EXPECT_EQ(b[1], 0);  // no colour map
    EXPECT_EQ(b[2], 2);  // uncompressed true colour
    EXPECT_EQ(b[16], 32);
    EXPECT_EQ(b[17], 0x28);
    Tga tga{le16(b, 12), le16(b, 14), {}};
    EXPECT_EQ(b.size(), 18 + size_t(tga.width) * tga.height * 4);
    for (size_t p = 18; p + 3 < b.size(); p += 4) tga.rgba.insert(tga.rgba.end(), {b[p + 2], b[p + 1], b[p], b[p + 3]});
    return tga;
}

std::vector<uint8_t> flatTexels() {
    std::vector<uint8_t> out;
    for (const auto& t : kBgraTexels) out.insert(out.end(), t.begin(), t.end());
    return out;
}

class AssetTool : public ::testing::Test {
protected:
    void SetUp() override { writeBigfile(game_.path(), {{.name = kShapes, .data = testkit::writeDrm(shapesFile())}}); }

    std::string game() const { return game_.path().string(); }
    std::filesystem::path out(const char* name) const { return work_ / name; }

    testkit::TempDir game_;
    testkit::TempDir work_;
};

// --- command line, exit codes and failures -------------------------------------

TEST_F(AssetTool, UsageAndFailuresEndWithTheirExitCodes) {
    const testkit::TempDir empty;
    const std::string tga = out("t.tga").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{}, 2, kUsage},
        {{"sections", empty.path().string()}, 2, kUsage}, // archives not opened yet
        {{"frobnicate", game(), kShapes}, 2, kUsage},
        {{"dump-mesh", game(), kShapes, "-o"}, 2, kUsage},       // the trailing -o is positional
        {{"dump-texture", game(), kShapes, "-o", tga}, 2, kUsage}, // no texture id
        {{"render", game(), kShapes, "--view", "top"}, 2, kUsage},
        {{"shader-dis", game(), kShapes}, 2, kUsage},
        {{"sections", game(), "pc-w\\absent.drm"}, 1, "error: not in bigfile: pc-w\\absent.drm\n"},
        {{"dump-texture", game(), kShapes, "tex", "-o", tga}, 1, "error: stoul\n"},
        {{"render", game(), kShapes, "-o", tga, "--size", "big"}, 1, "error: stoi\n"},
        {{"dump-texture", game(), kShapes, "99", "-o", tga}, 1, "error: texture not found or unsupported\n"},
        // Sizes whose image could not sensibly be held (46341 would take some
        // 15 GB) are refused before anything is allocated.
        {{"render", game(), kShapes, "-o", tga, "--size", "99999999"}, 1,
         "error: --size: 99999999 is out of range (0..16384)\n"},
        {{"render", game(), kShapes, "-o", tga, "--size", "46341"}, 1,
         "error: --size: 46341 is out of range (0..16384)\n"},
        {{"render", game(), kShapes, "-o", tga, "--size", "16385"}, 1,
         "error: --size: 16385 is out of range (0..16384)\n"},
        {{"render", game(), kShapes, "-o", tga, "--size", "-5"}, 1, "error: --size: -5 is out of range (0..16384)\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = asset(c.args);
        EXPECT_EQ(r.exitCode, c.code) << testing::PrintToString(c.args);
        EXPECT_EQ(r.err, c.err) << testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(tga));

    const ProcessResult noArchive = asset({"frobnicate", empty.path().string(), kShapes});
    EXPECT_EQ(noArchive.exitCode, 1) << "the archives open before the command word is looked at";
    EXPECT_EQ(noArchive.err.rfind("error: cannot open ", 0), 0u) << noArchive.err;
}

// A file-size limit stops the write at a fixed byte: with SIGXFSZ at its
// default the program is killed there, as by a signal mid-write; with it
// ignored the write fails. Either way the target keeps its old bytes, and a
// failed write leaves no temporary file beside it.
TEST_F(AssetTool, AnInterruptedWriteLeavesTheOldFile) {
    const std::filesystem::path target = out("old.ppm");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    struct Case {
        const char* trap; // the shell's disposition of SIGXFSZ for the program
        int exitCode, signal;
        bool temporaryLeft;
    } cases[] = {{"", -1, SIGXFSZ, true}, {"trap '' XFSZ; ", 1, 0, false}};
    for (const Case& c : cases) {
        testkit::writeFile(target, old);
        std::filesystem::remove(target.string() + ".tmp");
        // 2 blocks of 512 or 1024 bytes; the 64 x 64 image is 12 KiB. No core
        // file is left by the kill.
        const std::string limited = std::string(c.trap) + "ulimit -c 0; ulimit -f 2; exec \"$0\" \"$@\"";
        const ProcessResult r = testkit::runProcess({"/bin/sh", "-c", limited, QZ_ASSET_EXE, "render", game(), kShapes,
                                                     "-o", target.string(), "--size", "64"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(testkit::readFile(target), old) << c.trap;
        if (!c.temporaryLeft) {
            EXPECT_EQ(r.err, "error: cannot write " + target.string() + "\n");
            EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));
        }
    }
    const ProcessResult whole = asset({"render", game(), kShapes, "-o", target.string(), "--size", "64"});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(testkit::readFile(target).size(), std::string("P6\n64 64\n255\n").size() + 64 * 64 * 3);
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp")) << "the next write replaces a leftover";
}

TEST_F(AssetTool, OutputFilesThatCannotBeWrittenFailTheCommand) {
    const std::string missingDir = (work_.path() / "no" / "such" / "dir").string();
    // Names for the full device whose side files (the MTL) land in work_.
    const std::filesystem::path full = out("full.dds"), fullObj = out("full.obj");
    std::filesystem::create_symlink("/dev/full", full);
    std::filesystem::create_symlink("/dev/full", fullObj);
    struct Case {
        std::vector<std::string> args;
        std::string path;
    } cases[] = {
        {{"dump-texture", game(), kShapes, "10", "-o", "/dev/full"}, "/dev/full"},
        {{"dump-texture", game(), kShapes, "11", "-o", full.string()}, full.string()},
        {{"render", game(), kShapes, "-o", "/dev/full", "--size", "8"}, "/dev/full"},
        {{"dump-mesh", game(), kShapes, "-o", fullObj.string()}, fullObj.string()},
        {{"dump-mesh", game(), kShapes, "-o", missingDir + "/m.obj"}, missingDir + "/m.obj"},
        {{"render", game(), kShapes, "-o", missingDir + "/r.ppm"}, missingDir + "/r.ppm"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = asset(c.args);
        EXPECT_EQ(r.exitCode, 1) << testing::PrintToString(c.args);
        EXPECT_EQ(r.err, "error: cannot write " + c.path + "\n") << testing::PrintToString(c.args);
    }
}

TEST_F(AssetTool, OptionsMayStandAnywhere) {
    const ProcessResult last = asset({"render", game(), kShapes, "-o", out("a.ppm").string(), "--size", "16"});
    const ProcessResult first = asset({"--size", "16", "-o", out("b.ppm").string(), "render", game(), kShapes});
    const ProcessResult between = asset({"render", "--size", "8", game(), "-o", out("c.ppm").string(), kShapes,
                                         "--size", "16"});
    for (const ProcessResult* r : {&last, &first, &between}) EXPECT_EQ(r->exitCode, 0) << r->err;
    const std::vector<uint8_t> a = testkit::readFile(out("a.ppm"));
    EXPECT_EQ(testkit::readFile(out("b.ppm")), a);
    EXPECT_EQ(testkit::readFile(out("c.ppm")), a) << "a later --size overrides an earlier one";
}

// --- sections -------------------------------------------------------------------

TEST_F(AssetTool, SectionsListsEveryRecordOfACompressedFile) {
    testkit::DrmFile file;
    file.dependencies = {"pc-w\\shared.drm", "pc-w\\other.drm"};
    testkit::DrmSection general;
    general.id = 7;
    general.data.assign(12, 0);
    testkit::DrmSection model;
    model.type = 12;
    model.subtype = 26;
    model.id = 0x12345;
    model.data.assign(40, 1);
    model.localPointers = {{0, 8}, {4, 16}};
    testkit::DrmSection strange;
    strange.type = 14;
    strange.id = 4000000000u;
    file.sections = {general, model, strange};
    const size_t reloc = testkit::relocationBlock(model).size();
    writeBigfile(game_.path(), {{.name = "pc-w\\listed.drm", .data = testkit::packCdrm(testkit::writeDrm(file), 64)}});

    const ProcessResult r = asset({"sections", game(), "pc-w\\listed.drm"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    char line[80];
    std::snprintf(line, sizeof line, "%5d %-15s %4d %8d %10d %9zu\n", 1, "renderresource", 26, 0x12345, 40, reloc);
    EXPECT_EQ(r.out, "version 19, 3 sections, dependencies: pc-w\\shared.drm pc-w\\other.drm\n"
                     "  idx type             res       id       size    relocB\n"
                     "    0 general            0        7         12         0\n" +
                         std::string(line) +
                         "    2 unknown            0 4000000000          0         0\n");
    EXPECT_EQ(r.err, "");

    file.dependencies.clear();
    writeBigfile(game_.path(), {{.name = "pc-w\\listed.drm", .data = testkit::writeDrm(file)}});
    const ProcessResult bare = asset({"sections", game(), "pc-w\\listed.drm"});
    EXPECT_EQ(bare.out.substr(0, bare.out.find('\n')), "version 19, 3 sections, dependencies:");
}

// --- textures and their export ----------------------------------------------------

TEST_F(AssetTool, TexturesListsHeadersAndDecodability) {
    const ProcessResult r = asset({"textures", game(), kShapes});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "    10 (0xa) fmt 0x15 2x2 levels 1 flags 0x0 BGRA8\n"
                     "    11 (0xb) fmt 0x31545844 8x8 levels 4 flags 0x0 BC1\n"
                     "    12 (0xc) fmt 0x15 4x2 levels 1 flags 0x0 UNSUPPORTED: palettised texture\n"
                     "    13 (0xd) fmt 0x0 0x0 levels 0 flags 0x0 UNSUPPORTED: not a PCD9 texture\n");

    testkit::DrmFile none;
    none.sections = {testkit::DrmSection{.id = 1, .data = {1, 2, 3, 4}}};
    writeBigfile(game_.path(), {{.name = kShapes, .data = testkit::writeDrm(none)}});
    const ProcessResult empty = asset({"textures", game(), kShapes});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "");
}

/// The DDS header words by their published offsets.
struct Dds {
    uint32_t flags, height, width, pitch, depth, mips, pfSize, pfFlags, fourCc, bits, r, g, b, a, caps;
    std::vector<uint8_t> data;
};

Dds readDds(const std::filesystem::path& path) {
    const std::vector<uint8_t> f = testkit::readFile(path);
    EXPECT_GE(f.size(), 128u);
    EXPECT_EQ(le32(f, 0), 0x20534444u); // "DDS "
    EXPECT_EQ(le32(f, 4), 124u);
    for (size_t at = 32; at < 76; at += 4) EXPECT_EQ(le32(f, at), 0u) << "reserved word at " << at;
    for (size_t at = 112; at < 128; at += 4) EXPECT_EQ(le32(f, at), 0u) << "caps 2-4 and reserved at " << at;
    return {le32(f, 8),  le32(f, 12), le32(f, 16), le32(f, 20), le32(f, 24),  le32(f, 28),
            le32(f, 76), le32(f, 80), le32(f, 84), le32(f, 88), le32(f, 92),  le32(f, 96),
            le32(f, 100), le32(f, 104), le32(f, 108), {f.begin() + 128, f.end()}};
}

TEST_F(AssetTool, DdsCarriesEveryLevelInItsStoredFormat) {
    ASSERT_EQ(asset({"dump-texture", game(), kShapes, "0xb", "-o", out("dxt.dds").string()}).exitCode, 0);
    const Dds dxt = readDds(out("dxt.dds"));
    EXPECT_EQ(dxt.flags, 0x000A1007u);
    EXPECT_EQ(dxt.height, 8u);
    EXPECT_EQ(dxt.width, 8u);
    EXPECT_EQ(dxt.pitch, 32u) << "linear size of level 0: four 8-byte blocks";
    EXPECT_EQ(dxt.depth, 0u);
    EXPECT_EQ(dxt.mips, 4u);
    EXPECT_EQ(dxt.pfSize, 32u);
    EXPECT_EQ(dxt.pfFlags, 0x4u);
    EXPECT_EQ(dxt.fourCc, 0x31545844u); // "DXT1"
    EXPECT_EQ(dxt.bits | dxt.r | dxt.g | dxt.b | dxt.a, 0u);
    EXPECT_EQ(dxt.caps, 0x00401008u);
    EXPECT_EQ(dxt.data, dxt1Texture().pixels) << "32 + 8 + 8 + 8 bytes of blocks, copied";

    // 012 is octal: texture 10, one BGRA8 level.
    ASSERT_EQ(asset({"dump-texture", game(), kShapes, "012", "-o", out("bgra.dds").string()}).exitCode, 0);
    const Dds bgra = readDds(out("bgra.dds"));
    EXPECT_EQ(bgra.flags, 0x0002100Fu);
    EXPECT_EQ(bgra.height, 2u);
    EXPECT_EQ(bgra.width, 2u);
    EXPECT_EQ(bgra.pitch, 8u);
    EXPECT_EQ(bgra.mips, 1u);
    EXPECT_EQ(bgra.pfFlags, 0x41u);
    EXPECT_EQ(bgra.fourCc, 0u);
    EXPECT_EQ(bgra.bits, 32u);
    EXPECT_EQ(bgra.r, 0x00FF0000u);
    EXPECT_EQ(bgra.g, 0x0000FF00u);
    EXPECT_EQ(bgra.b, 0x000000FFu);
    EXPECT_EQ(bgra.a, 0xFF000000u);
    EXPECT_EQ(bgra.caps, 0x00401008u) << "the mip-map caps even for one level";
    // Read through the masks, the stored words give the texels back.
    std::vector<uint8_t> texels;
    for (size_t p = 0; p < bgra.data.size(); p += 4) {
        const uint32_t word = le32(bgra.data, p);
        texels.insert(texels.end(), {uint8_t((word & bgra.r) >> 16), uint8_t((word & bgra.g) >> 8),
                                     uint8_t(word & bgra.b), uint8_t((word & bgra.a) >> 24)});
    }
    EXPECT_EQ(texels, flatTexels());
}

TEST_F(AssetTool, TgaHoldsLevelZeroDecoded) {
    ASSERT_EQ(asset({"dump-texture", game(), kShapes, "10", "-o", out("bgra.tga").string()}).exitCode, 0);
    const Tga bgra = readTga(out("bgra.tga"));
    EXPECT_EQ(bgra.width, 2u);
    EXPECT_EQ(bgra.height, 2u);
    EXPECT_EQ(bgra.rgba, flatTexels());

    // Every extension but exactly ".dds", or none, gives a TGA file, also one
    // that names another image format.
    for (const char* name : {"upper.DDS", "bare", "upper.TGA", "texture.bin", "t.png", "t.JPG"}) {
        ASSERT_EQ(asset({"dump-texture", game(), kShapes, "10", "-o", out(name).string()}).exitCode, 0) << name;
        EXPECT_EQ(testkit::readFile(out(name)), testkit::readFile(out("bgra.tga"))) << name;
    }

    // DXT1: level 0 as libsquish decodes the stored blocks. libsquish expands
    // 565 endpoints by bit replication, which may be 1 above the exact
    // rounding of the tool's decoder; alpha must match.
    ASSERT_EQ(asset({"dump-texture", game(), kShapes, "11", "-o", out("dxt.tga").string()}).exitCode, 0);
    const Tga dxt = readTga(out("dxt.tga"));
    ASSERT_EQ(dxt.width, 8u);
    ASSERT_EQ(dxt.height, 8u);
    std::vector<uint8_t> reference(8 * 8 * 4);
    squish::DecompressImage(reference.data(), 8, 8, dxt1Texture().pixels.data(), squish::kDxt1);
    ASSERT_EQ(dxt.rgba.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i) {
        const int difference = int(reference[i]) - int(dxt.rgba[i]);
        EXPECT_TRUE(i % 4 == 3 ? difference == 0 : difference == 0 || difference == 1)
            << "byte " << i << ": tool " << int(dxt.rgba[i]) << ", libsquish " << int(reference[i]);
    }
}

TEST_F(AssetTool, DumpTextureTakesTheFirstSectionOfTheId) {
    testkit::DrmFile file = shapesFile();
    // A broken texture 10 ahead of the good one: the command fails.
    file.sections.insert(file.sections.begin(), testkit::textureSection(kBgraId, std::vector<uint8_t>(30, 0)));
    writeBigfile(game_.path(), {{.name = kShapes, .data = testkit::writeDrm(file)}});
    const ProcessResult r = asset({"dump-texture", game(), kShapes, "10", "-o", out("t.tga").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "error: texture not found or unsupported\n");
    EXPECT_FALSE(std::filesystem::exists(out("t.tga")));
}

// --- model scenes: stats, mesh export, render ---------------------------------------

constexpr const char* kShapesStats =
    "pc-w\\shapes.drm#section 500 batch 0: 3 verts, 1 tris, 1 submeshes\n"
    "  bbox (0.0 0.0 0.0)-(4.0 4.0 0.0)\n"
    "  |n| 1.000..1.000, uv (0.000 0.000)-(1.000 1.000)\n"
    "  bad idx 0, degenerate 0, vertex normal agrees with CCW face normal: 100.0%\n"
    "pc-w\\shapes.drm#section 500 batch 1: 4 verts, 2 tris, 1 submeshes\n"
    "  bbox (6.0 0.0 0.0)-(8.0 4.0 0.0)\n"
    "  |n| 1.000..1.000, uv (0.000 0.000)-(1.000 1.000)\n"
    "  bad idx 0, degenerate 0, vertex normal agrees with CCW face normal: 100.0%\n";

TEST_F(AssetTool, StatsDescribesEachMeshThenTheWarnings) {
    const ProcessResult r = asset({"stats", game(), kShapes});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string(kShapesStats) +
                         "warning: pc-w\\shapes.drm: 1 general section(s) not used by the scene loader\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(AssetTool, DepsAddsTheDependencyFilesAndWarnsAboutTheOthers) {
    testkit::DrmFile extra;
    testkit::DrmSection model = shapesModel();
    model.id = 600;
    extra.sections = {model};
    const std::vector<uint8_t> shapes = testkit::writeDrm(shapesFile({"extra", "missing", "broken"}));
    writeBigfile(game_.path(), {{.name = kShapes, .data = shapes},
                                {.name = "pc-w\\extra.drm", .data = testkit::writeDrm(extra)},
                                {.name = "pc-w\\broken.drm", .data = {'D', 'R', 'M'}}});

    const ProcessResult plain = asset({"stats", game(), kShapes});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("extra"), std::string::npos) << "without --deps only the named file contributes";

    const ProcessResult deps = asset({"stats", game(), kShapes, "--deps"});
    ASSERT_EQ(deps.exitCode, 0) << deps.err;
    // The dependency's meshes come after the named file's and use its materials.
    std::string theirs = kShapesStats;
    for (size_t at; (at = theirs.find("shapes.drm#section 500")) != std::string::npos;)
        theirs.replace(at, 22, "extra.drm#section 600");
    const std::string meshes = kShapesStats + theirs;
    EXPECT_EQ(deps.out.substr(0, meshes.size()), meshes);
    EXPECT_EQ(deps.out.substr(meshes.size()),
              "warning: dependency not in bigfile: pc-w\\missing.drm\n"
              "warning: pc-w\\broken.drm: truncated read at offset 0\n"
              "warning: pc-w\\shapes.drm: 1 general section(s) not used by the scene loader\n");
}

TEST_F(AssetTool, LevelLoadsTheUnitAsAWholeLevel) {
    // A missing dependency is never looked at.
    writeBigfile(game_.path(), {{.name = "pc-w\\unit1.drm", .data = testkit::writeDrm(shapesUnit({"missing"}))}});

    for (const std::vector<std::string>& flags : {std::vector<std::string>{"--level"}, {"--deps", "--level"}}) {
        std::vector<std::string> args{"stats", game(), "pc-w\\unit1.drm"};
        args.insert(args.end(), flags.begin(), flags.end());
        const ProcessResult r = asset(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string expected = kShapesStats;
        for (size_t at; (at = expected.find("shapes.drm")) != std::string::npos;) expected.replace(at, 10, "unit1.drm");
        EXPECT_EQ(r.out.substr(0, expected.size()), expected) << r.out;
        EXPECT_EQ(r.out.find("dependency"), std::string::npos) << "--deps has no effect with --level";
        EXPECT_NE(r.out.find("warning: \\cr8\\pc-w\\objectlist.txt not in bigfile: intros not placed\n"),
                  std::string::npos)
            << r.out;
    }
    const ProcessResult absent = asset({"render", game(), "pc-w\\unit2.drm", "--level", "-o", out("u.ppm").string()});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_EQ(absent.err, "error: not in bigfile: pc-w\\unit2.drm\n");
    EXPECT_FALSE(std::filesystem::exists(out("u.ppm")));
}

/// One OBJ file read back: its vertex, texture coordinate and normal
/// records, faces as vertex numbers, and the other lines.
struct Obj {
    std::vector<std::array<double, 3>> v, vn;
    std::vector<std::array<double, 2>> vt;
    std::vector<std::string> faces, other;
};

Obj readObj(const std::filesystem::path& path) {
    std::ifstream in(path);
    Obj obj;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "v" || tag == "vn") {
            std::array<double, 3> p{};
            words >> p[0] >> p[1] >> p[2];
            (tag == "v" ? obj.v : obj.vn).push_back(p);
        } else if (tag == "vt") {
            std::array<double, 2> t{};
            words >> t[0] >> t[1];
            obj.vt.push_back(t);
        } else if (tag == "f") {
            obj.faces.push_back(line);
        } else {
            obj.other.push_back(line);
        }
    }
    return obj;
}

TEST_F(AssetTool, DumpMeshWritesObjMtlAndTextures) {
    const std::filesystem::path obj = out("shapes.obj");
    const ProcessResult r = asset({"dump-mesh", game(), kShapes, "-o", obj.string(), "--textured"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "2 meshes, 1 textures, 1 warnings\n");
    EXPECT_EQ(r.err, "warning: pc-w\\shapes.drm: 1 general section(s) not used by the scene loader\n");

    const Obj read = readObj(obj);
    ASSERT_EQ(read.v.size(), 7u);
    EXPECT_EQ(read.vt.size(), 7u);
    EXPECT_EQ(read.vn.size(), 7u);
    std::array<double, 3> lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (const auto& p : read.v)
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    EXPECT_EQ(lo, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(hi, (std::array<double, 3>{8, 4, 0}));
    EXPECT_EQ(read.vt[2], (std::array<double, 2>{0, 0})) << "v is flipped: 1 - 1";
    EXPECT_EQ(read.vt[0], (std::array<double, 2>{0, 1}));
    for (const auto& n : read.vn) EXPECT_EQ(n, (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(read.faces, (std::vector<std::string>{"f 1/1/1 2/2/2 3/3/3", "f 4/4/4 5/5/5 6/6/6",
                                                    "f 4/4/4 6/6/6 7/7/7"}));
    EXPECT_EQ(read.other, (std::vector<std::string>{"# pc-w\\shapes.drm", "mtllib shapes.mtl", "o mesh0",
                                                    "# pc-w\\shapes.drm#section 500 batch 0", "usemtl tex_10",
                                                    "o mesh1", "# pc-w\\shapes.drm#section 500 batch 1",
                                                    "usemtl tex_0"}));

    const std::vector<uint8_t> mtl = testkit::readFile(out("shapes.mtl"));
    EXPECT_EQ(std::string(mtl.begin(), mtl.end()), "newmtl tex_10\nmap_Kd tex_10.tga\nnewmtl tex_0\n");
    EXPECT_EQ(readTga(out("tex_10.tga")).rgba, flatTexels());
}

TEST_F(AssetTool, DumpMeshWithoutTexturesOrExtension) {
    const std::filesystem::path obj = out("plain");
    ASSERT_EQ(asset({"dump-mesh", game(), kShapes, "-o", obj.string()}).exitCode, 0);
    EXPECT_EQ(readObj(obj).other.at(1), "mtllib plain.mtl");
    EXPECT_TRUE(std::filesystem::exists(out("plain.mtl")));
    EXPECT_FALSE(std::filesystem::exists(out("tex_10.tga")));
}

/// A P6 file read back.
struct Ppm {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::array<uint8_t, 3> at(unsigned column, unsigned row) const {
        const size_t p = (size_t(row) * width + column) * 3;
        return {rgb[p], rgb[p + 1], rgb[p + 2]};
    }
};

Ppm readPpm(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = testkit::readFile(path);
    std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string magic;
    unsigned max = 0;
    Ppm ppm;
    in >> magic >> ppm.width >> ppm.height >> max;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(max, 255u);
    const size_t start = size_t(in.tellg()) + 1; // one white-space byte after the maximum
    ppm.rgb.assign(bytes.begin() + ptrdiff_t(start), bytes.end());
    EXPECT_EQ(ppm.rgb.size(), size_t(ppm.width) * ppm.height * 3);
    return ppm;
}

TEST_F(AssetTool, RenderDrawsTheSilhouetteFromTheTop) {
    // Size 102: the box's 8 units fill 100 pixels, 12.5 a unit; x = 0 is
    // column 1 and y = 0 row 76.
    constexpr unsigned kSize = 102;
    const std::filesystem::path ppm = out("top.ppm");
    const ProcessResult r = asset({"render", game(), kShapes, "-o", ppm.string(), "--view", "top", "--size", "102"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "") << "render prints nothing";
    const Ppm image = readPpm(ppm);
    ASSERT_EQ(image.width, kSize);
    ASSERT_EQ(image.height, kSize);

    const std::array<uint8_t, 3> background{32, 32, 32};
    const std::array<uint8_t, 3> lit{147, 147, 147}; // 200 x 0.6 x 0.65 / (1 + 1e-6) + 0.35, normals +z
    unsigned inside = 0;
    for (unsigned row = 0; row < kSize; ++row) {
        for (unsigned column = 0; column < kSize; ++column) {
            const double x = (column + 0.5 - 51) / 12.5 + 4, y = 2 - (row + 0.5 - 51) / 12.5;
            const double margin = 0.12; // a pixel and a half from any edge
            const bool inTriangle = x > margin && y > margin && x + y < 4 - 1.5 * margin;
            const bool inRectangle = x > 6 + margin && x < 8 - margin && y > margin && y < 4 - margin;
            const bool outside = x < -margin || y < -margin || y > 4 + margin || x > 8 + margin ||
                                 (x + y > 4 + 1.5 * margin && x < 6 - margin);
            if (inTriangle || inRectangle) {
                ++inside;
                EXPECT_EQ(image.at(column, row), lit) << column << ", " << row;
            } else if (outside) {
                EXPECT_EQ(image.at(column, row), background) << column << ", " << row;
            }
        }
    }
    EXPECT_GT(inside, 1800u) << "of the 2500 pixels the shapes cover";

    // From the front the flat shapes are edge-on: nothing is drawn.
    ASSERT_EQ(asset({"render", game(), kShapes, "-o", ppm.string(), "--size", "32"}).exitCode, 0);
    const Ppm front = readPpm(ppm);
    EXPECT_EQ(front.rgb, std::vector<uint8_t>(32 * 32 * 3, 32));
}

TEST_F(AssetTool, TexturedRenderSamplesTheTexture) {
    const std::filesystem::path ppm = out("tex.ppm");
    ASSERT_EQ(asset({"render", game(), kShapes, "-o", ppm.string(), "--view", "top", "--size", "102", "--textures"})
                  .exitCode,
              0);
    const Ppm image = readPpm(ppm);
    // The triangle's texels: u = x / 4, v = y / 4 over 2 x 2 texels (the
    // fourth lies beyond its diagonal); the rectangle stays grey.
    const float shade = 0.6f * 0.65f / (1.0f + 0.000001f) + 0.35f; // normals +z
    const auto shaded = [&](std::array<uint8_t, 4> t) {
        return std::array<uint8_t, 3>{uint8_t(t[0] * shade), uint8_t(t[1] * shade), uint8_t(t[2] * shade)};
    };
    const auto pixel = [&](double x, double y) {
        return image.at(unsigned((x - 4) * 12.5 + 51), unsigned(51 - (y - 2) * 12.5));
    };
    EXPECT_EQ(pixel(1.0, 1.0), shaded(kBgraTexels[0]));
    EXPECT_EQ(pixel(2.6, 0.5), shaded(kBgraTexels[1]));
    EXPECT_EQ(pixel(0.5, 2.6), shaded(kBgraTexels[2]));
    EXPECT_EQ(pixel(2.1, 1.2), shaded(kBgraTexels[1]));
    EXPECT_EQ(pixel(7.0, 2.0), (std::array<uint8_t, 3>{147, 147, 147}));
}

} // namespace
} // namespace qz::tools::asset::test
