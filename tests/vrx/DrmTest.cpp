#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include "support/archive/ErrorText.h"
#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace qz::vrx {
namespace {

using testkit::formatErrorOf;
using testkit::Bytes;
using testkit::CdrmBlock;
using testkit::DrmFile;
using testkit::DrmSection;

/// `count` bytes counting up from `first`, so that any misplaced byte shows.
std::vector<uint8_t> pattern(size_t count, uint8_t first = 0) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(first + i * 7);
    return bytes;
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> bytesOf(ByteView view) { return {view.data, view.data + view.size}; }

/// Three sections: a general section with every kind of relocation, a
/// texture, and a render resource without relocations.
DrmFile sampleFile() {
    DrmFile f;
    f.dependencies = {"pc-w\\vessra.drm", "pc-w\\generalbank.drm"};
    f.secondDependencies = {"pc-w\\cellar.drm"};
    DrmSection general{.type = section::kGeneral, .flags = 0x5A, .extra = 0xBEEF, .subtype = 0x35, .id = 0x1234,
                       .specMask = 0x7, .data = pattern(64, 1)};
    general.localPointers = {{0, 16}, {4, 32}};
    general.crossPointers = {{.slot = 8, .section = 1, .target = 4}};
    general.thirdList = {{12, section::kDtpData}};
    general.fifthList = {{16, section::kRenderResource}};
    DrmSection texture{.type = section::kTexture, .id = 0x5555, .specMask = 0x1, .data = pattern(48, 100)};
    DrmSection resource{.type = section::kRenderResource, .id = 9, .data = pattern(20, 200)};
    f.sections = {general, texture, resource};
    return f;
}

/// A section file whose section 0 has the given relocation block and 64 data bytes.
std::vector<uint8_t> fileWithBlock(std::vector<uint8_t> block, size_t sections = 1) {
    DrmFile f;
    f.sections.resize(sections);
    for (DrmSection& s : f.sections) s.data = pattern(64);
    f.sections[0].relocationOverride = std::move(block);
    return testkit::writeDrm(f);
}

TEST(Drm, ParsesHeaderSectionsAndViews) {
    const DrmFile file = sampleFile();
    const std::vector<uint8_t> bytes = testkit::writeDrm(file);
    Drm drm = parseDrm(bytes);

    EXPECT_EQ(drm.version, 19u);
    EXPECT_EQ(drm.dependencies,
              (std::vector<std::string>{"pc-w\\vessra.drm", "pc-w\\generalbank.drm", "pc-w\\cellar.drm"}));
    EXPECT_EQ(drm.bytes, bytes);
    ASSERT_EQ(drm.sections.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const DrmSection& want = file.sections[i];
        const Drm::Section& got = drm.sections[i];
        const std::vector<uint8_t> block = testkit::relocationBlock(want);
        EXPECT_EQ(got.type, want.type) << i;
        EXPECT_EQ(got.flags, want.flags) << i;
        EXPECT_EQ(got.extra, want.extra) << i;
        EXPECT_EQ(got.packed, uint32_t(block.size()) << 8 | uint32_t(want.subtype) << 1) << i;
        EXPECT_EQ(got.id, want.id) << i;
        EXPECT_EQ(got.specMask, want.specMask) << i;
        EXPECT_EQ(bytesOf(got.relocationBytes), block) << i;
        EXPECT_EQ(bytesOf(got.data), want.data) << i;
    }

    // The views point into the file's own buffer, which a move keeps.
    const uint8_t* texture = drm.sections[1].data.data;
    const Drm moved = std::move(drm);
    EXPECT_EQ(moved.sections[1].data.data, texture);
    EXPECT_EQ(texture, moved.bytes.data() + (bytes.size() - 48 - 20));
}

TEST(Drm, EmptyFileAndTrailingBytes) {
    const std::vector<uint8_t> empty = testkit::writeDrm(DrmFile{});
    ASSERT_EQ(empty.size(), 24u);
    const Drm none = parseDrm(empty);
    EXPECT_TRUE(none.sections.empty());
    EXPECT_TRUE(none.dependencies.empty());

    // Bytes after the last section are not looked at.
    const Drm extra = parseDrm(concat(testkit::writeDrm(sampleFile()), {1, 2, 3, 4, 5}));
    ASSERT_EQ(extra.sections.size(), 3u);
    EXPECT_EQ(bytesOf(extra.sections[2].data), pattern(20, 200));
}

TEST(Drm, DependencyNames) {
    struct Case {
        std::vector<uint8_t> list;
        std::vector<std::string> names;
    };
    const auto bytes = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const Case cases[] = {
        {{}, {}},
        {bytes(std::string_view("\0", 1)), {}},
        {bytes(std::string_view("a.drm\0\0b.drm\0", 13)), {"a.drm", "b.drm"}},
        {bytes(std::string_view("a.drm\0b.d", 9)), {"a.drm"}}, // no terminator: ignored
        {bytes("unterminated"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitNames(c.list.data(), c.list.size()), c.names);

    // In a file: an empty name in the first list, and a second list whose
    // declared length stops before its last name's NUL.
    DrmFile f;
    f.dependencies = {"x.drm", "", "y.drm"};
    f.secondDependencies = {"zz"};
    Bytes b(testkit::writeDrm(f));
    b.putU32(8, 2);
    EXPECT_EQ(parseDrm(b.data()).dependencies, (std::vector<std::string>{"x.drm", "y.drm"}));
}

TEST(Drm, MalformedFiles) {
    const std::vector<uint8_t> sample = testkit::writeDrm(sampleFile());
    const auto patched = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        Bytes b(std::move(bytes));
        b.putU32(at, value);
        return std::move(b).data();
    };
    const auto header = [](uint32_t l1, uint32_t l2, uint32_t n) {
        return Bytes().u32(19).u32(l1).u32(l2).u32(0).u32(0).u32(n).data();
    };
    DrmFile old;
    old.version = 18;
    DrmFile withDeps;
    withDeps.dependencies = {"abc"};
    const std::vector<uint8_t> deps = testkit::writeDrm(withDeps);
    // One section whose relocation length and data length add up to 2^32.
    const std::vector<uint8_t> wrapping = Bytes(header(0, 0, 1)).u32(0xFFFFFFECu).u32(0).u32(20 << 8).zeros(8).zeros(40).data();

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::string expected;
    };
    const Case cases[] = {
        {"empty input", {}, "truncated read at offset 0"},
        {"three bytes", {19, 0, 0}, "truncated read at offset 0"},
        {"15 bytes starting CDRM", Bytes().str("CDRM", false).zeros(11).data(), "DRM version 1297237059 (expected 19)"},
        {"CDRM without blocks", Bytes().str("CDRM", false).zeros(12).data(), "truncated read at offset 0"},
        {"version 18", testkit::writeDrm(old), "DRM version 18 (expected 19)"},
        {"header cut before the count", {sample.begin(), sample.begin() + 20}, "truncated read at offset 20"},
        {"table one byte short", Bytes(header(0, 0, 1)).zeros(19).data(), "DRM section table truncated"},
        {"table just fits", Bytes(header(0, 0, 1)).zeros(20).data(), "no error"},
        {"huge count", header(0, 0, 0xFFFFFFFFu), "DRM section table truncated"},
        {"dependency list cut", {deps.begin(), deps.end() - 1}, "DRM dependency table truncated"},
        {"dependency lengths wrap", Bytes(header(0xFFFFFFFFu, 1, 0)).zeros(8).data(), "DRM dependency table truncated"},
        {"last section one byte short", {sample.begin(), sample.end() - 1}, "DRM section 2 exceeds file"},
        {"relocation block too long", patched(sample, 24 + 8, 0xFFFFFF00u), "DRM section 0 exceeds file"},
        {"data too long", patched(sample, 24 + 20, 48 + 20 + 1), "DRM section 1 exceeds file"},
        {"lengths adding up to 2^32", wrapping, "DRM section 0 exceeds file"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatErrorOf([&] { parseDrm(c.file); }), c.expected) << c.what;
}

TEST(Cdrm, UnpacksBlocks) {
    const std::vector<uint8_t> p = pattern(32, 3);
    const std::vector<uint8_t> q = pattern(300, 50);
    const CdrmBlock zq = testkit::zlibBlock(q);
    const auto withLength = [](CdrmBlock block, uint32_t length) {
        block.unpackedLength = length;
        return block;
    };
    std::vector<uint8_t> cutStream = zq.stored;
    cutStream.resize(cutStream.size() - 4);
    const std::vector<uint8_t> twoStored = testkit::writeCdrm({testkit::storedBlock(p), testkit::storedBlock(q)});
    const std::vector<uint8_t> garbage(16, 0xEE);
    // 2000 records each claiming 16 MiB: a reader that allocated the sum
    // first would ask for 32 GiB.
    const std::vector<CdrmBlock> hostileZlib(2000, CdrmBlock{2, 0xFFFFFF, {}});
    const std::vector<CdrmBlock> hostileStored(2000, CdrmBlock{1, 0xFFFFFF, {}});

    struct Case {
        const char* what;
        std::vector<uint8_t> input;
        std::vector<uint8_t> output; // when `error` is empty
        std::string error = {};
    };
    const Case cases[] = {
        // 40 stored bytes starting at 32 end at 72; the zlib block starts at 80.
        {"stored with slack, then zlib",
         testkit::writeCdrm({testkit::storedBlock(p, 8), zq}), concat(p, q)},
        {"empty blocks pass their stored bytes over",
         testkit::writeCdrm({testkit::emptyBlock(7), testkit::storedBlock(p), testkit::emptyBlock(), zq}), concat(p, q)},
        {"zlib block of nothing", testkit::writeCdrm({testkit::zlibBlock({}), testkit::storedBlock(p)}), p},
        {"no blocks", testkit::writeCdrm({}), {}},
        {"type 0 with length 5", testkit::writeCdrm({CdrmBlock{0, 5, pattern(5)}}), {}, "CDRM block type 0 unsupported"},
        {"type 3", testkit::writeCdrm({testkit::storedBlock(p), CdrmBlock{3, 4, pattern(4)}}), {},
         "CDRM block type 3 unsupported"},
        {"stored smaller than declared", testkit::writeCdrm({CdrmBlock{1, 10, pattern(9)}}), {},
         "CDRM stored block smaller than declared"},
        {"zlib output longer than declared",
         testkit::writeCdrm({testkit::storedBlock(p), withLength(zq, 299)}), {}, "CDRM block 1 zlib error"},
        {"zlib output shorter than declared", testkit::writeCdrm({withLength(zq, 301)}), {}, "CDRM block 0 zlib error"},
        {"zlib stream cut", testkit::writeCdrm({CdrmBlock{2, 300, cutStream}}), {}, "CDRM block 0 zlib error"},
        {"not a zlib stream", testkit::writeCdrm({CdrmBlock{2, 16, garbage}}), {}, "CDRM block 0 zlib error"},
        {"16 MiB from 16 bytes", testkit::writeCdrm({CdrmBlock{2, 0xFFFFFF, garbage}}), {}, "CDRM block 0 zlib error"},
        {"16 MiB from nothing", testkit::writeCdrm({CdrmBlock{2, 0xFFFFFF, {}}}), {}, "CDRM block 0 zlib error"},
        {"many hostile zlib blocks", testkit::writeCdrm(hostileZlib), {}, "CDRM block 0 zlib error"},
        {"many hostile stored blocks", testkit::writeCdrm(hostileStored), {}, "CDRM stored block smaller than declared"},
        {"block table past the input", Bytes().str("CDRM", false).u32(0).u32(1).u32(0).data(), {},
         "CDRM block table truncated"},
        {"huge block count", Bytes().str("CDRM", false).u32(0).u32(0xFFFFFFFFu).u32(0).data(), {},
         "CDRM block table truncated"},
        {"first block starts past the input", Bytes().str("CDRM", false).u32(0).u32(1).u32(0).u32(0).u32(0).data(), {},
         "CDRM block 0 truncated"},
        {"last block one byte short", {twoStored.begin(), twoStored.end() - 1}, {}, "CDRM block 1 truncated"},
        {"stored length 2^32-1",
         Bytes().str("CDRM", false).u32(0).u32(1).u32(0).u32(1).u32(0xFFFFFFFFu).zeros(8).data(), {},
         "CDRM block 0 truncated"},
        {"12 bytes claiming a block", Bytes().str("CDRM", false).u32(0).u32(1).data(), {}, "CDRM block table truncated"},
        {"8 bytes", Bytes().str("CDRM", false).u32(0).data(), {}, "truncated read at offset 8"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(formatErrorOf([&] { out = unpackCdrm(c.input); }), c.error.empty() ? "no error" : c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(out, c.output) << c.what;
        }
    }
}

TEST(Cdrm, ParsesTheFileItHolds) {
    const std::vector<uint8_t> plain = testkit::writeDrm(sampleFile());
    ASSERT_GT(plain.size(), 64u);
    const std::vector<uint8_t> head(plain.begin(), plain.begin() + 32);
    const std::vector<uint8_t> rest(plain.begin() + 32, plain.end());
    const std::vector<uint8_t> containers[] = {
        testkit::packCdrm(plain, 37, true),
        testkit::packCdrm(plain, 50, false),
        testkit::writeCdrm({testkit::storedBlock(head, 8), testkit::emptyBlock(5), testkit::zlibBlock(rest)}),
    };
    for (const std::vector<uint8_t>& container : containers) {
        ASSERT_TRUE(isCdrm(container));
        const Drm drm = parseDrm(container);
        EXPECT_EQ(drm.bytes, plain);
        ASSERT_EQ(drm.sections.size(), 3u);
        EXPECT_EQ(drm.dependencies.size(), 3u);
        EXPECT_EQ(drm.sections[0].id, 0x1234u);
        EXPECT_EQ(bytesOf(drm.sections[2].data), pattern(20, 200));
        EXPECT_EQ(drm.relocations(0).size(), 3u);
    }
}

TEST(Relocations, PointerMap) {
    DrmFile f;
    f.sections.resize(3);
    for (DrmSection& s : f.sections) s.data = pattern(64);
    DrmSection& s = f.sections[1];
    s.localPointers = {{0, 16}, {4, 32}, {0, 40}, {24, 8}};
    s.crossPointers = {
        {.slot = 4, .section = 2, .target = 8},                       // replaces the local pointer at 4
        {.slot = 0xABCDEF * 4, .section = 0, .target = 0x3FFFFFF},    // slot bits in both words
        {.slot = 28, .section = 1, .target = 12},
    };
    s.thirdList = {{48, section::kDtpData}};
    s.fifthList = {{52, section::kRenderResource}};
    const Drm drm = parseDrm(testkit::writeDrm(f));

    const std::unordered_map<uint32_t, Pointer> expected = {
        {0, {1, 40}}, {4, {2, 8}}, {24, {1, 8}}, {0xABCDEF * 4, {0, 0x3FFFFFF}}, {28, {1, 12}},
    };
    EXPECT_EQ(drm.relocations(1), expected);
    EXPECT_TRUE(drm.relocations(0).empty());
    EXPECT_THROW(drm.relocations(3), std::out_of_range);

    // The local scan finds the first record and never looks at cross-section ones.
    const Drm::Section& sec = drm.sections[1];
    struct Case {
        uint32_t slot;
        std::optional<uint32_t> local;
    };
    const Case cases[] = {{0, 16}, {4, 32}, {24, 8}, {28, std::nullopt}, {48, std::nullopt}, {8, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(sec.localPointer(c.slot), c.local) << c.slot;
        EXPECT_EQ(sec.findLocalPointer(c.slot), c.local) << c.slot;
        const std::string expected = c.local ? "no error" : "missing relocated pointer at " + std::to_string(c.slot);
        EXPECT_EQ(formatErrorOf([&] { EXPECT_EQ(sec.requireLocalPointer(c.slot), c.local.value_or(0)); }), expected);
    }
}

TEST(Relocations, CrossSectionTargetMustExist) {
    struct Case {
        uint32_t target;
        std::string expected;
    };
    const Case cases[] = {
        {1, "no error"},
        {2, "external relocation to section 2"},
        {0x3FFF, "external relocation to section 16383"},
    };
    for (const Case& c : cases) {
        DrmFile f;
        f.sections.resize(2);
        f.sections[0].data = pattern(8);
        f.sections[0].crossPointers = {{.slot = 4, .section = c.target, .target = 0}};
        const Drm drm = parseDrm(testkit::writeDrm(f));
        EXPECT_EQ(formatErrorOf([&] { drm.relocations(0); }), c.expected) << c.target;
    }
}

TEST(Relocations, BlockShorterThan20BytesHoldsNothing) {
    // 19 bytes of 0x01: counts would be non-zero if they were read.
    const Drm drm = parseDrm(fileWithBlock(std::vector<uint8_t>(19, 0x01)));
    const Drm::Section& s = drm.sections[0];
    EXPECT_TRUE(drm.relocations(0).empty());
    for (uint32_t slot : {0u, 4u, 0x01010101u}) {
        EXPECT_EQ(s.localPointer(slot), std::nullopt);
        EXPECT_EQ(s.idRefType(slot), -1);
        EXPECT_EQ(s.resourceRefType(slot), -1);
    }
    EXPECT_EQ(formatErrorOf([&] { s.requireLocalPointer(0); }), "missing relocated pointer at 0");
    // Without the guard the scan reads the count and runs off the block.
    EXPECT_EQ(formatErrorOf([&] { s.findLocalPointer(0); }), "truncated read at offset 20");
    const Drm bare = parseDrm(fileWithBlock({}));
    EXPECT_EQ(formatErrorOf([&] { bare.sections[0].findLocalPointer(0); }), "truncated read at offset 0");
}

TEST(Relocations, IdReferenceTypes) {
    DrmSection s{.data = pattern(64)};
    s.thirdList = {{8, 7}, {12, 7}, {24, 5}};
    s.fourthList = {3u << 25 | 16 / 4, 3u << 25 | 0 / 4}; // not interpreted
    s.fifthList = {{8, 12}, {16, 2}, {24, 9}, {24, 10}, {28, 127}};
    DrmFile f;
    f.sections = {s};
    const Drm drm = parseDrm(testkit::writeDrm(f));
    const Drm::Section& sec = drm.sections[0];

    struct Case {
        uint32_t offset;
        int idRef;
        int resourceRef;
    };
    const Case cases[] = {
        {8, 12, 12},   // third says 7, fifth says 12
        {12, -1, 7},   // only the third list names it
        {16, 2, 2},    // the fourth list's entry for 16 is skipped
        {24, 9, 10},   // first of the fifth list against last of both
        {28, 127, 127},
        {0, -1, -1},
        {9, -1, -1},
        {8 + (1u << 27), -1, -1}, // only the low 25 bits of an entry are the slot
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sec.idRefType(c.offset), c.idRef) << c.offset;
        EXPECT_EQ(sec.resourceRefType(c.offset), c.resourceRef) << c.offset;
    }
    EXPECT_TRUE(drm.relocations(0).empty());
}

TEST(Relocations, TruncatedLists) {
    const auto block = [](std::initializer_list<uint32_t> words) {
        Bytes b;
        for (uint32_t w : words) b.u32(w);
        return std::move(b).data();
    };
    using Query = std::function<void(const Drm&)>;
    const Query map = [](const Drm& d) { d.relocations(0); };
    const auto local = [](uint32_t slot) { return Query([slot](const Drm& d) { d.sections[0].localPointer(slot); }); };
    const auto idRef = [](uint32_t at) { return Query([at](const Drm& d) { d.sections[0].idRefType(at); }); };
    const auto resRef = [](uint32_t at) { return Query([at](const Drm& d) { d.sections[0].resourceRefType(at); }); };

    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        Query query;
        std::string expected;
    };
    const Case cases[] = {
        {"second local record missing", block({2, 0, 0, 0, 0, 4, 8}), map, "truncated read at offset 28"},
        {"cross record cut in half", block({1, 1, 0, 0, 0, 4, 8, 1}), map, "truncated read at offset 32"},
        {"local count 2^32-1", block({0xFFFFFFFFu, 0, 0, 0, 0}), map, "truncated read at offset 20"},
        {"scan runs off the block", block({3, 0, 0, 0, 0, 4, 8, 12, 16}), local(99), "truncated read at offset 36"},
        {"match before the cut", block({3, 0, 0, 0, 0, 4, 8, 12, 16}), local(12), "no error"},
        {"fifth list cut", block({0, 0, 0, 0, 2, 7u << 25 | 1}), idRef(0), "truncated read at offset 24"},
        {"fifth list match before the cut", block({0, 0, 0, 0, 2, 7u << 25 | 1}), idRef(4), "no error"},
        {"fifth list cut, every entry scanned", block({0, 0, 0, 0, 2, 7u << 25 | 1}), resRef(4),
         "resource relocation table truncated"},
        {"third list cut", block({0, 0, 2, 0, 0, 7u << 25 | 1}), resRef(4), "resource relocation table truncated"},
        {"third list cut, not read for ids", block({0, 0, 2, 0, 0, 7u << 25 | 1}), idRef(4), "no error"},
        // Positions past 2^32 must not wrap back into the block.
        {"third count pushing the fifth list past 2^32", block({0, 0, 0x40000000u, 0, 1, 7u << 25 | 1}), idRef(4),
         "truncated read at offset 4294967316"},
        {"local count pushing the fifth list past 2^32", block({0x20000000u, 0, 0, 0, 1, 7u << 25 | 1}), resRef(4),
         "resource relocation table truncated"},
    };
    for (const Case& c : cases) {
        const Drm drm = parseDrm(fileWithBlock(c.block));
        EXPECT_EQ(formatErrorOf([&] { c.query(drm); }), c.expected) << c.what;
    }
}

TEST(Drm, RequireBytes) {
    DrmFile f;
    f.sections.resize(2);
    f.sections[0].data = pattern(64);
    const Drm drm = parseDrm(testkit::writeDrm(f));
    struct Case {
        Pointer at;
        size_t count;
        bool fits;
    };
    const Case cases[] = {
        {{0, 0}, 64, true},
        {{0, 0}, 65, false},
        {{0, 60}, 4, true},
        {{0, 61}, 4, false},
        {{0, 64}, 0, true},
        {{0, 65}, 0, false},
        {{0, 1}, std::numeric_limits<size_t>::max(), false},
        {{0, 0xFFFFFFFFu}, 2, false},
        {{1, 0}, 0, true},
        {{1, 0}, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatErrorOf([&] { drm.requireBytes(c.at, c.count, "collision vertices"); }),
                  c.fits ? "no error" : "collision vertices past section end")
            << c.at.section << ":" << c.at.offset << " + " << c.count;
    EXPECT_THROW(drm.requireBytes({2, 0}, 0, "x"), std::out_of_range);
}

TEST(Drm, SectionTypeNames) {
    const char* names[] = {"general", "empty",    "animation", "pushbuffer_wc", "pushbuffer",
                           "texture", "wave",     "dtpdata",   "script",        "shaderlib",
                           "material", "object",  "renderresource", "pdamap"};
    for (uint8_t t = 0; t < 14; ++t) EXPECT_EQ(sectionTypeName(t), names[t]);
    EXPECT_EQ(sectionTypeName(section::kRenderResource), "renderresource");
}

} // namespace
} // namespace qz::vrx
