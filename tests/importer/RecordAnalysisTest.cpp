#include "importer/RecordAnalysis.h"

#include "OpenSet.h"
#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qz::importer {
namespace {

using namespace std::string_view_literals;
using testkit::Bytes;
using testkit::CdrmBlock;
using testkit::DrmFile;
using testkit::DrmSection;

/// Three sections (two textures and one of type 14) and both dependency lists.
DrmFile sampleFile() {
    DrmFile file;
    file.dependencies = {"obj\\a.drm", "obj\\b.drm"};
    file.secondDependencies = {"unit1"};
    DrmSection texture{.type = 5, .id = 1, .data = std::vector<uint8_t>(16, 0x11)};
    DrmSection other{.type = 5, .id = 2, .data = std::vector<uint8_t>(8, 0x22)};
    DrmSection odd{.type = 14, .id = 3, .data = {0, 'n', 'a', 'm', 'e', '_', '1', 0}};
    file.sections = {texture, other, odd};
    return file;
}

DrmSummary sampleSummary(uint64_t unpackedSize) {
    DrmSummary s;
    s.version = 19;
    s.sectionCount = 3;
    s.objectDependencyBytes = 20;
    s.unitDependencyBytes = 6;
    s.unpackedSize = unpackedSize;
    s.sectionTypes = {{"texture", 2}, {"unknown", 1}};
    s.objectDependencies = {"obj\\a.drm", "obj\\b.drm"};
    s.unitDependencies = {"unit1"};
    return s;
}

std::vector<uint8_t> cdrm(const std::vector<CdrmBlock>& blocks) { return testkit::writeCdrm(blocks); }
std::vector<uint8_t> stored(const std::vector<uint8_t>& bytes) { return cdrm({testkit::storedBlock(bytes)}); }

/// A bare DRM header: version, dependency lengths, the word at 12, section count.
std::vector<uint8_t> drmHeader(uint32_t version, uint32_t sections, uint32_t at12 = 0, uint32_t d1 = 0, uint32_t d2 = 0) {
    return Bytes().u32(version).u32(d1).u32(d2).u32(at12).u32(0).u32(sections).data();
}

/// `first` four bytes followed by zeros up to `size` bytes, with `at12` at 12.
std::vector<uint8_t> headed(uint32_t first, size_t size, uint32_t at12) {
    Bytes b;
    b.u32(first).padTo(size);
    if (size >= 16) b.putU32(12, at12);
    return std::move(b).data();
}

std::vector<uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

/// A DRM header one byte short.
std::vector<uint8_t> drm23() {
    std::vector<uint8_t> header = drmHeader(19, 0);
    header.pop_back();
    return header;
}

struct Expected {
    std::string name;
    std::vector<uint8_t> data;
    std::string kind;
    std::string headerError; ///< without --deep
    std::string deepError;   ///< with --deep
};

/// One archive holding every case; analysed in both modes.
class Records : public ::testing::Test {
protected:
    void write(const std::vector<Expected>& cases) {
        std::vector<testkit::ArchiveRecord> records;
        for (const Expected& c : cases) records.push_back({c.name, c.data});
        testkit::writeArchive(tmp_ / "bigfile.000", records);
        set_.emplace(test::openSet(tmp_ / "bigfile.000"));
    }
    RecordAnalysis analysed(std::string_view name, bool deep) {
        StringSet strings;
        const size_t i = test::entryOf(set_->index, name);
        return analyseRecord(set_->parts, set_->index.entries[i], deep, strings);
    }
    void expectAll(const std::vector<Expected>& cases) {
        write(cases);
        for (const Expected& c : cases)
            for (bool deep : {false, true}) {
                const RecordAnalysis r = analysed(c.name, deep);
                EXPECT_EQ(r.kind, c.kind) << c.name << (deep ? " deep" : "");
                EXPECT_EQ(r.error, deep ? c.deepError : c.headerError) << c.name << (deep ? " deep" : "");
                if (!r.error.empty()) {
                    EXPECT_FALSE(r.drm) << c.name;
                }
            }
    }

    testkit::TempDir tmp_;
    std::optional<OpenArchive> set_;
};

TEST_F(Records, KindsByFirstBytes) {
    expectAll({
        {"three", {1, 2, 3}, "unknown", "", ""},
        {"empty", {}, "unknown", "", ""},
        {"fsb", text("FSB4\0\0\0\0\0\0"sv), "FSB4", "", ""},
        {"war", text("!WAR"), "!WAR", "", ""},
        {"png", {0x89, 'P', 'N', 'G', '\r', '\n'}, "PNG", "", ""},
        {"mus", text("Mus!"), "Mus!", "", ""},
        {"cdrm15", text("CDRM\0\0\0\0\0\0\0\0\0\0\0"sv), "unknown", "", ""},
        {"drm-at12", drmHeader(19, 0, 1), "unknown", "", ""},
        {"drm23", drm23(), "unknown", "", ""},
        {"drm24", drmHeader(19, 0), "DRM", "", ""},
        {"mul", headed(44100, 2048, 2), "MUL?", "", ""},
        {"mul-low", headed(8000, 2048, 1), "MUL?", "", ""},
        {"mul-high", headed(96000, 4096, 12), "MUL?", "", ""},
        {"mul2047", headed(44100, 2047, 2), "unknown", "", ""},
        {"mul7999", headed(7999, 2048, 2), "unknown", "", ""},
        {"mul96001", headed(96001, 2048, 2), "unknown", "", ""},
        {"mul-zero", headed(44100, 2048, 0), "unknown", "", ""},
        {"mul13", headed(44100, 2048, 13), "unknown", "", ""},
    });
    EXPECT_EQ(analysed("three", false).magic, "010203");
    EXPECT_EQ(analysed("empty", false).magic, "");
    EXPECT_EQ(analysed("fsb", false).magic, "46534234");
    EXPECT_EQ(analysed("mul", true).magic, "44ac0000");
    EXPECT_EQ(analysed("drm24", false).drm, [] {
        DrmSummary s;
        s.version = 19;
        s.unpackedSize = 24;
        return s;
    }());
}

TEST_F(Records, SectionFilesInBothModes) {
    const std::vector<uint8_t> plain = testkit::writeDrm(sampleFile());
    std::vector<uint8_t> overrun = plain;
    overrun.pop_back();
    DrmFile old = sampleFile();
    old.version = 18;
    const std::vector<uint8_t> noBlocks = cdrm({});
    const std::vector<uint8_t> tableShort = Bytes(noBlocks).putU32(8, 5).u32(0x101).u32(1).data();
    std::vector<uint8_t> blockCut = stored(plain);
    blockCut.pop_back();

    expectAll({
        {"plain", plain, "DRM", "", ""},
        {"stored", stored(plain), "CDRM", "", ""},
        {"zlib-blocks", testkit::packCdrm(plain, 16, true), "CDRM", "", ""},
        {"empty-record", cdrm({testkit::emptyBlock(8), testkit::storedBlock(plain)}), "CDRM", "", ""},
        {"no-blocks", noBlocks, "CDRM", "CDRM block table truncated", "truncated read at offset 0"},
        {"table-short", tableShort, "CDRM", "CDRM block table truncated", "CDRM block table truncated"},
        {"block-cut", blockCut, "CDRM", "CDRM block 0 truncated", "CDRM block 0 truncated"},
        {"type3", cdrm({CdrmBlock{3, 4, {1, 2, 3, 4}}}), "CDRM", "CDRM block type 3 unsupported",
         "CDRM block type 3 unsupported"},
        {"type0-sized", cdrm({CdrmBlock{0, 5, {}}}), "CDRM", "CDRM block type 0 unsupported",
         "CDRM block type 0 unsupported"},
        {"stored-small", cdrm({CdrmBlock{1, 40, std::vector<uint8_t>(20)}}), "CDRM",
         "CDRM stored block smaller than declared", "CDRM stored block smaller than declared"},
        {"bad-zlib", cdrm({CdrmBlock{2, 64, std::vector<uint8_t>(32, 0xAB)}}), "CDRM", "CDRM block 0 zlib error",
         "CDRM block 0 zlib error"},
        {"v18", stored(testkit::writeDrm(old)), "CDRM", "DRM version 18", "DRM version 18 (expected 19)"},
        {"v18-plain", testkit::writeDrm(old), "unknown", "", ""},
        {"header-short", stored(drmHeader(19, 2)), "CDRM", "DRM header exceeds CDRM payload",
         "DRM section table truncated"},
        {"deps-short", stored(drmHeader(19, 0, 0, 8, 0)), "CDRM", "DRM header exceeds CDRM payload",
         "DRM dependency table truncated"},
        {"implausible", stored(drmHeader(19, 100001)), "CDRM", "implausible DRM header",
         "DRM section table truncated"},
        // The header is complete; only the whole-file check finds the last section short.
        {"cdrm-overrun", stored(overrun), "CDRM", "", "DRM section 2 exceeds file"},
        {"plain-overrun", overrun, "DRM", "DRM section 2 exceeds file", "DRM section 2 exceeds file"},
    });

    EXPECT_EQ(analysed("plain", false).drm, sampleSummary(plain.size()));
    EXPECT_EQ(analysed("plain", true).drm, sampleSummary(plain.size()));
    for (const char* name : {"stored", "zlib-blocks", "empty-record"})
        for (bool deep : {false, true}) EXPECT_EQ(analysed(name, deep).drm, sampleSummary(plain.size())) << name;
    EXPECT_EQ(analysed("cdrm-overrun", false).drm, sampleSummary(overrun.size()));
    EXPECT_EQ(analysed("stored", false).magic, "4344524d");
}

TEST_F(Records, HeaderModeUnpacksOnlyTheBlocksTheHeaderNeeds) {
    const std::vector<uint8_t> plain = testkit::writeDrm(sampleFile());
    const std::vector<uint8_t> head(plain.begin(), plain.begin() + 112);
    // The second block is no zlib stream at all: only a full unpack sees it.
    const std::vector<uint8_t> container = cdrm({testkit::storedBlock(head), CdrmBlock{2, 5000, std::vector<uint8_t>(64, 7)}});
    write({{"split", container, "CDRM", "", ""}});
    const RecordAnalysis header = analysed("split", false);
    EXPECT_EQ(header.error, "");
    // The unpacked size still sums every block, read or not.
    EXPECT_EQ(header.drm, sampleSummary(112 + 5000));
    const RecordAnalysis deep = analysed("split", true);
    EXPECT_EQ(deep.error, "CDRM block 1 zlib error");
    EXPECT_FALSE(deep.drm);
}

TEST_F(Records, MusicNamesWithinTheFirstMebibyte) {
    Bytes script;
    script.str("Mus!", false).zeros(4).str("\\cr8\\audio\\music\\Theme\\x.mus");
    script.str("\\cr8\\audio\\music\\Theme\\y.mus", false);
    script.str("\\cr8\\audio\\music\\" + std::string(127, 'B') + "\\z", false);
    script.str("\\cr8\\audio\\music\\" + std::string(128, 'c') + "\\z", false);
    script.str("\\cr8\\audio\\music\\", false).padTo(kMusicScanBytes - 20);
    // Its name's end lies beyond the first mebibyte, which is all that is read.
    script.str("\\cr8\\audio\\music\\late\\", false);
    write({{"music", std::move(script).data(), "Mus!", "", ""}});
    const RecordAnalysis r = analysed("music", false);
    EXPECT_EQ(r.kind, "Mus!");
    EXPECT_EQ(r.musicNames, (std::vector<std::string>{"theme", "theme", std::string(127, 'b')}));
}

TEST_F(Records, MissingPartAndShrunkPart) {
    testkit::writeArchive(tmp_ / "bigfile.000", {{"in-part-1", {1, 2, 3}, 1, {}, 0, 2}, {"here", std::vector<uint8_t>(100, 1)}},
                          {true, 4096});
    std::filesystem::remove(tmp_ / "bigfile.001");
    set_.emplace(test::openSet(tmp_ / "bigfile.000", 4096));
    const RecordAnalysis missing = analysed("in-part-1", true);
    EXPECT_EQ(missing.kind, "error");
    EXPECT_EQ(missing.error, "part 1 missing");
    EXPECT_EQ(missing.magic, "");

    std::filesystem::resize_file(tmp_ / "bigfile.000", 2048);
    const RecordAnalysis cut = analysed("here", false);
    EXPECT_EQ(cut.kind, "unknown");
    EXPECT_EQ(cut.error, "read error in part 0");
}

TEST_F(Records, DeepModeHarvestsIntoTheWorkersSetAndThreadCountsAgree) {
    std::vector<Expected> cases;
    const std::vector<uint8_t> plain = testkit::writeDrm(sampleFile());
    for (int i = 0; i < 40; ++i) {
        const std::string n = "r" + std::to_string(i);
        cases.push_back({n, i % 3 == 0 ? plain : i % 3 == 1 ? stored(plain) : text("FSB4" + n), "", "", ""});
    }
    write(cases);
    std::vector<StringSet> one(1);
    const std::vector<RecordAnalysis> single = analyseRecords(set_->index, set_->parts, true, one);
    ASSERT_EQ(single.size(), 40u);
    EXPECT_TRUE(one[0].contains("name_1"));
    EXPECT_TRUE(one[0].contains("unit1"));
    EXPECT_FALSE(one[0].contains("obj"));  // ended by a backslash, not by NUL

    std::vector<StringSet> six(6);
    EXPECT_EQ(analyseRecords(set_->index, set_->parts, true, six), single);
    StringSet merged;
    for (const StringSet& s : six) merged.insert(s.begin(), s.end());
    EXPECT_EQ(merged, one[0]);

    std::vector<StringSet> header(3);
    analyseRecords(set_->index, set_->parts, false, header);
    for (const StringSet& s : header) EXPECT_TRUE(s.empty());
    std::vector<StringSet> none;
    EXPECT_THROW(analyseRecords(set_->index, set_->parts, false, none), std::invalid_argument);
}

} // namespace
} // namespace qz::importer
