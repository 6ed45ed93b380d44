#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include "support/archive/ErrorText.h"
#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qz::vrx {
namespace {

using testkit::formatErrorOf;
using testkit::ArchiveOptions;
using testkit::ArchiveRecord;
using testkit::Bytes;

constexpr uint32_t kSectorsPerPart = 0x7FF00000 / 2048; // 1,048,064

std::vector<uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

std::string readText(const BigfileSet& set, std::string_view name) {
    const std::optional<std::vector<uint8_t>> bytes = set.read(name);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<absent>";
}

/// An index of `hashes.size()` records (or `count` in the header when given)
/// with zero bodies, written byte by byte from the index table.
std::vector<uint8_t> rawIndex(const std::vector<uint32_t>& hashes, std::optional<uint32_t> count = {}) {
    Bytes b;
    b.u32(count.value_or(uint32_t(hashes.size())));
    for (uint32_t h : hashes) b.u32(h);
    b.zeros(16 * hashes.size());
    return std::move(b).data();
}

TEST(BigfileSet, PatchFirstThenFirstRecordWhoseMaskQualifies) {
    testkit::TempDir dir;
    testkit::writeArchive(dir / "patch.000",
                          {
                              {.name = "pc-w\\vessra.drm", .data = text("patch one"), .specMask = 0x1},
                              {.name = "pc-w\\vessra.drm", .data = text("patch two"), .specMask = 0x2},
                              {.name = "\\cr8\\pc-w\\objectlist.txt", .data = text("patch list")},
                          });
    std::vector<ArchiveRecord> base = {
        {.name = "pc-w\\vessra.drm", .data = text("base")},
        {.name = "\\cr8\\pc-w\\objectlist.txt", .data = text("base list")},
        {.name = "pc-w\\local\\locals.bin", .data = text("english"), .specMask = 0x1},
        {.name = "pc-w\\local\\locals.bin", .data = text("french"), .specMask = 0x2},
    };
    // Enough other records around them that the look-up has to search.
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        const std::string name = "pc-w\\unit" + std::to_string(rng()) + ".drm";
        base.push_back({.name = name, .data = text(name)});
    }
    const std::vector<ArchiveRecord> written = testkit::writeArchive(dir / "bigfile.000", base);

    BigfileSet set(dir.path(), 0);
    ASSERT_EQ(set.archives.size(), 2u);
    EXPECT_EQ(set.archives[0].basePath, dir / "patch.000");
    EXPECT_EQ(set.archives[1].basePath, dir / "bigfile.000");
    EXPECT_EQ(set.archives[1].partSize, 0x7FF00000u);
    EXPECT_EQ(set.archives[1].entries.size(), base.size());

    struct Case {
        uint32_t mask;
        std::string_view name;
        std::string_view expected;
    };
    const Case cases[] = {
        {0, "pc-w\\vessra.drm", "patch one"}, // mask 0: every record qualifies
        {0x1, "pc-w\\vessra.drm", "patch one"},
        {0x2, "pc-w\\vessra.drm", "patch two"},
        {0x4, "pc-w\\vessra.drm", "base"}, // nothing in the patch qualifies
        {0x3, "pc-w\\vessra.drm", "base"}, // every bit of the set's mask is needed
        {0x2, "PC-W\\VESSRA.DRM", "patch two"},
        {0x1, "\\cr8\\pc-w\\objectlist.txt", "patch list"},
        {0x1, "cr8\\pc-w\\objectlist.txt", "<absent>"}, // the leading backslash is part of the name
        {0x1, "pc-w/vessra.drm", "<absent>"},
        {0x1, "pc-w\\local\\locals.bin", "english"},
        {0x2, "pc-w\\local\\locals.bin", "french"},
        {0x4, "pc-w\\local\\locals.bin", "<absent>"},
        {0, "pc-w\\local\\locals.bin", "english"},
        {0, "", "<absent>"},
    };
    for (const Case& c : cases) {
        set.specMask = c.mask; // what the language setting does
        EXPECT_EQ(readText(set, c.name), c.expected) << c.name << " with mask " << c.mask;
    }

    set.specMask = 0x10;
    for (const ArchiveRecord& r : written)
        if (r.name.starts_with("pc-w\\unit")) {
            ASSERT_EQ(readText(set, r.name), r.name);
        }
}

TEST(BigfileSet, WithoutPatchOnlyTheBaseArchive) {
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000", {{.name = "a", .data = text("x")}});
    const BigfileSet set(dir.path(), 1);
    ASSERT_EQ(set.archives.size(), 1u);
    EXPECT_EQ(readText(set, "A"), "x");
}

TEST(BigfileSet, RecordOfSizeZeroIsPresentAndEmpty) {
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000", {{.name = "empty.txt"}, {.name = "full.txt", .data = text("abc")}});
    const BigfileSet set(dir.path(), 1);
    const std::optional<std::vector<uint8_t>> empty = set.read("empty.txt");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(readText(set, "full.txt"), "abc");
}

TEST(BigfileSet, RecordInPartOneIsReadFromTheNextFile) {
    testkit::TempDir dir;
    const std::vector<uint8_t> far = text("data of part one");
    const std::vector<uint8_t> start = text("first sector of part one");
    testkit::writeArchive(dir / "bigfile.000", {
                                                   {.name = "near", .data = text("in part zero")},
                                                   {.name = "far", .data = far, .sector = kSectorsPerPart + 3},
                                                   {.name = "start", .data = start, .sector = kSectorsPerPart},
                                               });
    // The test kit writes only what the part holds: 3 sectors, then the record.
    ASSERT_EQ(std::filesystem::file_size(dir / "bigfile.001"), 3 * 2048 + far.size());

    const BigfileSet set(dir.path(), 1);
    EXPECT_EQ(readText(set, "near"), "in part zero");
    EXPECT_EQ(readText(set, "far"), "data of part one");
    EXPECT_EQ(readText(set, "start"), "first sector of part one");
}

TEST(Archive, PartPaths) {
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000", {{.name = "a"}});
    const Archive archive(dir / "bigfile.000");
    EXPECT_EQ(archive.partPath(0), dir / "bigfile.000");
    EXPECT_EQ(archive.partPath(1), dir / "bigfile.001");
    EXPECT_EQ(archive.partPath(42), dir / "bigfile.042");
    EXPECT_EQ(archive.partPath(1001), dir / "bigfile.001");
}

TEST(Archive, ReadErrors) {
    struct Case {
        const char* what;
        ArchiveRecord record; // always named "r"
        std::string expected; // "@N" stands for the path of part N
        int removePart = -1;
    };
    const Case cases[] = {
        {"compressed", {.data = text("zz"), .compressedSize = 1},
         "bigfile-level compression is not supported (never observed in CRD PC)"},
        {"one byte more than the part holds", {.data = text("four"), .size = 5}, "record beyond end of @0"},
        {"starts past the part's end", {.sector = 900, .size = 1}, "record beyond end of @0"},
        {"claims 4 GiB", {.data = text("four"), .size = 0xFFFFFFFFu}, "record beyond end of @0"},
        {"past the end of part one", {.data = text("x"), .sector = kSectorsPerPart + 1, .size = 2},
         "record beyond end of @1"},
        {"missing part", {.data = text("x"), .sector = 2 * kSectorsPerPart + 1}, "cannot open @2", 2},
    };
    testkit::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::filesystem::path game = dir / std::to_string(n++);
        ArchiveRecord record = c.record;
        record.name = "r";
        testkit::writeArchive(game / "bigfile.000", {record});
        const BigfileSet set(game, 1);
        const auto part = [&](int number) { return game / ("bigfile.00" + std::to_string(number)); };
        if (c.removePart >= 0) std::filesystem::remove(part(c.removePart));

        std::string expected = c.expected;
        if (const size_t at = expected.find('@'); at != std::string::npos)
            expected = expected.substr(0, at) + part(expected[at + 1] - '0').string();
        EXPECT_EQ(formatErrorOf([&] { set.read("r"); }), expected) << c.what;
    }
}

TEST(Archive, IndexChecks) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::string expected;
    };
    const std::vector<uint8_t> twoRecords = rawIndex({5, 6});
    const Case cases[] = {
        {"empty file", {}, "bigfile header truncated"},
        {"three bytes", {1, 0, 0}, "bigfile header truncated"},
        {"count 0", rawIndex({}), "implausible bigfile record count 0"},
        {"count 1000001", rawIndex({}, 1'000'001), "implausible bigfile record count 1000001"},
        {"count 2^32-1", rawIndex({}, 0xFFFFFFFFu), "implausible bigfile record count 4294967295"},
        {"one byte short", {twoRecords.begin(), twoRecords.end() - 1}, "bigfile index truncated"},
        {"count 1000000, no index", rawIndex({}, 1'000'000), "bigfile index truncated"},
        {"two records", twoRecords, "no error"},
        {"equal neighbours", rawIndex({5, 5, 5}), "no error"},
        {"descending pair", rawIndex({5, 7, 6}), "bigfile hash table not sorted"},
        {"unsigned order", rawIndex({0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}), "no error"},
        {"not signed order", rawIndex({0x80000000u, 0x7FFFFFFFu}), "bigfile hash table not sorted"},
    };
    testkit::TempDir dir;
    const std::filesystem::path path = dir / "bigfile.000";
    for (const Case& c : cases) {
        testkit::writeFile(path, c.file);
        EXPECT_EQ(formatErrorOf([&] { Archive{path}; }), c.expected) << c.what;
    }
}

TEST(Archive, RecordsAssembleHashWithBodyInOrder) {
    testkit::TempDir dir;
    const std::vector<ArchiveRecord> written = testkit::writeArchive(
        dir / "bigfile.000", {
                                 {.name = "b", .data = text("bb"), .specMask = 0x10},
                                 {.name = "a", .data = text("a"), .specMask = 0x20, .compressedSize = 3},
                                 {.name = "c", .data = std::vector<uint8_t>(5000, 7), .specMask = 0x40},
                             });
    const Archive archive(dir / "bigfile.000");
    ASSERT_EQ(archive.entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const ArchiveEntry& e = archive.entries[i];
        EXPECT_EQ(e.nameHash, *written[i].hash);
        EXPECT_EQ(e.size, written[i].data.size());
        EXPECT_EQ(e.sector, *written[i].sector);
        EXPECT_EQ(e.specMask, written[i].specMask);
        EXPECT_EQ(e.compressedSize, written[i].compressedSize);
    }
}

TEST(Archive, MillionRecordsAreAccepted) {
    constexpr uint32_t kCount = 1'000'000;
    Bytes b;
    b.u32(kCount);
    for (uint32_t i = 0; i < kCount; ++i) b.u32(i * 4096u);
    for (uint32_t i = 0; i < kCount; ++i) b.u32(i).u32(i + 1).u32(~i).u32(0);
    testkit::TempDir dir;
    testkit::writeFile(dir / "bigfile.000", b.data());

    const Archive archive(dir / "bigfile.000");
    ASSERT_EQ(archive.entries.size(), kCount);
    const ArchiveEntry& last = archive.entries.back();
    EXPECT_EQ(last.nameHash, (kCount - 1) * 4096u);
    EXPECT_EQ(last.size, kCount - 1);
    EXPECT_EQ(last.sector, kCount);
    EXPECT_EQ(last.specMask, ~(kCount - 1));
}

TEST(BigfileSet, MissingOrDamagedArchives) {
    testkit::TempDir dir;
    EXPECT_EQ(formatErrorOf([&] { BigfileSet(dir.path(), 1); }), "cannot open " + (dir / "bigfile.000").string());

    // A damaged patch archive stops the set even when the base one is sound.
    testkit::writeArchive(dir / "bigfile.000", {{.name = "a", .data = text("x")}});
    testkit::writeFile(dir / "patch.000", {1, 0});
    EXPECT_EQ(formatErrorOf([&] { BigfileSet(dir.path(), 1); }), "bigfile header truncated");
}

} // namespace
} // namespace qz::vrx
