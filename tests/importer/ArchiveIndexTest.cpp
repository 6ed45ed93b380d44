#include "importer/ArchiveIndex.h"

#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::importer {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;

/// An index of `hashes` with zero bodies, then `extra` bytes.
std::vector<uint8_t> index(const std::vector<uint32_t>& hashes, size_t bodies, std::optional<uint32_t> count = {}) {
    Bytes b;
    b.u32(count.value_or(uint32_t(hashes.size())));
    for (uint32_t h : hashes) b.u32(h);
    b.zeros(bodies * 16);
    return std::move(b).data();
}

std::string openError(const fs::path& path) {
    try {
        openArchiveIndex(path, 0x7FF00000);
    } catch (const vrx::FormatError& e) {
        return e.what();
    }
    return "no error";
}

TEST(ArchiveIndex, ReaderErrors) {
    testkit::TempDir tmp;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    std::vector<uint8_t> tenShort = index({}, 0, 10);
    tenShort.resize(4 + 199);
    const Case cases[] = {
        {"three", {1, 0, 0}, "bigfile header truncated"},
        {"zero", index({}, 0, 0), "implausible bigfile record count 0"},
        {"huge", index({}, 0, 1000001), "implausible bigfile record count 1000001"},
        {"short", tenShort, "bigfile index truncated"},
        {"descending", index({5, 4}, 2), "bigfile hash table not sorted"},
        // Unsigned comparison: 0x80000000 is the larger.
        {"unsigned", index({0x80000000u, 0x7FFFFFFFu}, 2), "bigfile hash table not sorted"},
        {"good", index({0x7FFFFFFFu, 0x80000000u, 0x80000000u, 0xFFFFFFFFu}, 4), "no error"},
    };
    for (const Case& c : cases) {
        testkit::writeFile(tmp / c.name, c.bytes);
        EXPECT_EQ(openError(tmp / c.name), c.error) << c.name;
    }
    EXPECT_EQ(openError(tmp / "absent.000"), "cannot open " + (tmp / "absent.000").string());
}

TEST(ArchiveIndex, AMillionRecordsAreAccepted) {
    testkit::TempDir tmp;
    std::vector<uint32_t> hashes(1000000);
    for (uint32_t i = 0; i < hashes.size(); ++i) hashes[i] = i * 4000u;
    testkit::writeFile(tmp / "bigfile.000", index(hashes, hashes.size()));
    const ArchiveIndex idx = openArchiveIndex(tmp / "bigfile.000", 0x7FF00000);
    EXPECT_EQ(idx.entries.size(), 1000000u);
    EXPECT_EQ(idx.partSize, 0x7FF00000u);
    const EntryRange found = findEntries(idx, 999999u * 4000u);
    EXPECT_EQ(found.first, 999999u);
    EXPECT_EQ(found.count, 1u);
}

TEST(ArchiveIndex, EntriesInIndexOrderAndEqualRanges) {
    testkit::TempDir tmp;
    const auto records = testkit::writeArchive(
        tmp / "bigfile.000", {{"a", {1}, 1, 0x10u}, {"b", {2, 2}, 2, 0x90000000u}, {"c", {3}, 4, 0x90000000u},
                              {"d", {4}, 8, 0x90000000u}, {"e", {5}, 16, 0xF0000000u}});
    const ArchiveIndex idx = openArchiveIndex(tmp / "bigfile.000", 4096);
    EXPECT_EQ(idx.partSize, 4096u);
    ASSERT_EQ(idx.entries.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(idx.entries[i].nameHash, *records[i].hash);
        EXPECT_EQ(idx.entries[i].sector, *records[i].sector);
        EXPECT_EQ(idx.entries[i].size, records[i].data.size());
        EXPECT_EQ(idx.entries[i].specMask, records[i].specMask);
    }
    const EntryRange equal = findEntries(idx, 0x90000000u);
    EXPECT_EQ(equal.first, 1u);
    EXPECT_EQ(equal.count, 3u);
    EXPECT_EQ(idx.entries[equal.first].specMask, 2u);  // index order kept within the run
    EXPECT_EQ(findEntries(idx, 0x10u).first, 0u);
    EXPECT_EQ(findEntries(idx, 0xF0000000u).first, 4u);
    EXPECT_EQ(findEntries(idx, 0x20u).count, 0u);
    EXPECT_EQ(findEntries(idx, 0xFFFFFFFFu).count, 0u);
    EXPECT_THROW(openArchiveIndex(tmp / "bigfile.000", 0), std::invalid_argument);
}

} // namespace
} // namespace qz::importer
