#include "importer/NamedEntry.h"
#include "importer/PartFiles.h"

#include "OpenSet.h"
#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::importer {
namespace {

namespace fs = std::filesystem;
using test::entryOf;
using test::openSet;

constexpr uint64_t kSmallPart = 4096; // two sectors per part

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = uint8_t(seed + i * 7);
    return out;
}

std::string rangeError(const PartFiles& parts, uint32_t size, uint32_t sector, uint64_t start, uint64_t maximum) {
    try {
        readEntryRange(parts, size, sector, start, maximum);
    } catch (const vrx::FormatError& e) {
        return e.what();
    }
    return "no error";
}

/// A set with small parts: part 0 holds the index and "full" (ends exactly at
/// the part's end), "long" claims one byte more; "second" starts part 1.
class SmallParts : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::writeArchive(base_,
                              {{"full", pattern(2048, 1), 1, {}, 0, 1},
                               {"long", {}, 1, {}, 0, 1, 2049},
                               {"nothing", {}, 1, {}, 0, 0},
                               {"second", pattern(300, 9), 1, {}, 0, 2}},
                              {true, kSmallPart});
    }
    const vrx::ArchiveEntry& entry(const OpenArchive& set, std::string_view name) {
        return set.index.entries[entryOf(set.index, name)];
    }

    testkit::TempDir tmp_;
    fs::path base_ = tmp_ / "bigfile.000";
};

TEST_F(SmallParts, PartChecks) {
    const OpenArchive set = openSet(base_, kSmallPart);
    ASSERT_EQ(set.parts.count(), 2u);
    EXPECT_EQ(set.parts.size(0), 4096u);
    EXPECT_EQ(set.parts.size(1), 300u);
    EXPECT_EQ(checkEntryParts(set.parts, entry(set, "full")), "");
    EXPECT_EQ(checkEntryParts(set.parts, entry(set, "nothing")), "");
    EXPECT_EQ(checkEntryParts(set.parts, entry(set, "second")), "");
    EXPECT_EQ(checkEntryParts(set.parts, entry(set, "long")),
              "record extends past end of part 0 (ends at 4097, part size 4096)");
    EXPECT_EQ(checkEntryParts(set.parts, vrx::ArchiveEntry{0, 1, 4, 0, 0}), "part 2 missing");

    fs::remove(tmp_ / "bigfile.001");
    const OpenArchive without = openSet(base_, kSmallPart);
    EXPECT_FALSE(without.parts.present(1));
    EXPECT_EQ(without.parts.size(1), 0u);
    EXPECT_EQ(checkEntryParts(without.parts, entry(without, "second")), "part 1 missing");
}

TEST_F(SmallParts, RangesOfAnEntry) {
    const OpenArchive set = openSet(base_, kSmallPart);
    const vrx::ArchiveEntry& second = entry(set, "second");
    const std::vector<uint8_t> all = pattern(300, 9);
    EXPECT_EQ(readEntryRange(set.parts, second.size, second.sector, 0, 300), all);
    EXPECT_EQ(readEntryRange(set.parts, second.size, second.sector, 0, UINT64_MAX), all);
    EXPECT_EQ(readEntryRange(set.parts, second.size, second.sector, 290, 64),
              std::vector<uint8_t>(all.begin() + 290, all.end()));
    EXPECT_EQ(readEntryRange(set.parts, second.size, second.sector, 10, 4),
              std::vector<uint8_t>(all.begin() + 10, all.begin() + 14));
    EXPECT_TRUE(readEntryRange(set.parts, second.size, second.sector, 300, 10).empty());
    EXPECT_TRUE(readEntryRange(set.parts, 0, 0, 0, 64).empty());
    // Ranges outside an opened part are refused before anything is read.
    EXPECT_EQ(rangeError(set.parts, 10, 4, 0, 10), "part 2 missing");
    EXPECT_EQ(rangeError(set.parts, 2049, 1, 0, 1), "record extends past end of part 0 (ends at 4097, part size 4096)");
}

TEST_F(SmallParts, PartShrinkingDuringTheScan) {
    const OpenArchive set = openSet(base_, kSmallPart);
    fs::resize_file(tmp_ / "bigfile.001", 100);
    const vrx::ArchiveEntry& second = entry(set, "second");
    EXPECT_EQ(rangeError(set.parts, second.size, second.sector, 0, 300), "read error in part 1");
    EXPECT_EQ(readEntryRange(set.parts, second.size, second.sector, 0, 100), pattern(100, 9));
}

TEST(PartFiles, PartNumbersAndTheirFiles) {
    testkit::TempDir tmp;
    // The default part size: an entry whose start is exactly one part size in
    // lies at the start of part 1.
    testkit::writeArchive(tmp / "bigfile.000", {{"x", {}, 1, {}, 0, 0x7FF00000u / 2048, 10}});
    fs::remove(tmp / "bigfile.001");
    const OpenArchive set = openSet(tmp / "bigfile.000");
    EXPECT_EQ(set.parts.count(), 2u);
    EXPECT_TRUE(set.parts.present(0));
    EXPECT_EQ(checkEntryParts(set.parts, set.index.entries[0]), "part 1 missing");

    // Part numbers of three digits only: from 1000 on a part is missing, never
    // the wrapped-around name of another part.
    testkit::Bytes index;
    index.u32(1).u32(0x1234).u32(10).u32(2 * 1000).u32(1).u32(0).padTo(4096);
    testkit::writeFile(tmp / "patch.000", index.data());
    const OpenArchive many = openSet(tmp / "patch.000", kSmallPart);
    EXPECT_EQ(many.parts.count(), kMaxPartFiles);
    EXPECT_FALSE(many.parts.present(1000));
    EXPECT_EQ(checkEntryParts(many.parts, many.index.entries[0]), "part 1000 missing");
}

TEST(PartFiles, MovingKeepsOneOwner) {
    testkit::TempDir tmp;
    testkit::writeArchive(tmp / "bigfile.000", {{"x", {1, 2, 3}}});
    OpenArchive set = openSet(tmp / "bigfile.000");
    const int fd = set.parts.descriptor(0);
    ASSERT_GE(fd, 0);
    PartFiles moved = std::move(set.parts);
    EXPECT_EQ(moved.descriptor(0), fd);
    EXPECT_EQ(set.parts.count(), 0u);
    EXPECT_EQ(readEntryRange(moved, 3, set.index.entries[0].sector, 0, 3), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(NamedEntry, PatchBeforeBigfileIntactEntriesOnly) {
    testkit::TempDir tmp;
    const std::string name = "pc-w\\Level1.drm";
    testkit::writeArchive(tmp / "bigfile.000", {{name, {'b', 'i', 'g'}}, {"only-big", {'o'}}});
    testkit::writeArchive(tmp / "patch.000", {{"PC-W\\level1.DRM", {}, 1, {}, 0, 2, 5}, {name, {'n', 'e', 'w'}, 2}},
                          {false, kSmallPart});
    fs::remove(tmp / "patch.001");
    const OpenArchive bigfile = openSet(tmp / "bigfile.000");
    const OpenArchive patch = openSet(tmp / "patch.000", kSmallPart);
    const OpenArchive* sets[] = {&bigfile, &patch};
    // The patch copy in part 1 is missing, so its second, intact entry wins.
    ASSERT_EQ(patch.index.entries.size(), 2u);
    EXPECT_EQ(readNamedEntry(sets, name), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(readNamedEntry(sets, "only-big"), (std::vector<uint8_t>{'o'}));
    EXPECT_EQ(readNamedEntry(sets, "absent"), std::nullopt);

    const OpenArchive* unreadPatch[] = {&bigfile, nullptr};
    EXPECT_EQ(readNamedEntry(unreadPatch, name), (std::vector<uint8_t>{'b', 'i', 'g'}));
}

TEST(NamedEntry, FallsBackWhenThePatchPartIsMissing) {
    testkit::TempDir tmp;
    const std::string name = "\\cr8\\pc-w\\objectlist.txt";
    testkit::writeArchive(tmp / "bigfile.000", {{name, {'o', 'l', 'd'}}});
    testkit::writeArchive(tmp / "patch.000", {{name, {'n', 'e', 'w'}, 1, {}, 0, 2}}, {true, kSmallPart});
    fs::remove(tmp / "patch.001");
    const OpenArchive bigfile = openSet(tmp / "bigfile.000");
    const OpenArchive patch = openSet(tmp / "patch.000", kSmallPart);
    const OpenArchive* sets[] = {&bigfile, &patch};
    EXPECT_EQ(readNamedEntry(sets, name), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

} // namespace
} // namespace qz::importer
