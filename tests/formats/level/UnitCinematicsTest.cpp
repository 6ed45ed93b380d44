#include "formats/level/HeightGrid.h"
#include "formats/level/UnitCinematics.h"

#include "support/archive/Drm.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qz::formats {
namespace {

using testkit::CrossPointer;
using testkit::DrmFile;
using testkit::DrmSection;

void putU32(std::vector<uint8_t>& data, size_t at, uint32_t v) { std::memcpy(data.data() + at, &v, 4); }

// A unit whose section 0 points (slot 112) at the settings record at offset
// 16 of section 1; the record holds the count at 476 and, at 648, a pointer
// to the table at offset 8 of section 2; names live in section 3.
struct CinematicUnit {
    uint32_t count = 0;
    size_t settingsBytes = 16 + 652; ///< data size of section 1
    bool settingsPointer = true;
    bool tablePointer = true;
    std::vector<std::optional<uint32_t>> entries; ///< name offsets in section 3; empty: no pointer
    std::vector<uint8_t> names;                   ///< data of section 3

    vrx::Drm parse() const {
        DrmFile file;
        DrmSection general{.data = std::vector<uint8_t>(128)};
        if (settingsPointer) general.crossPointers.push_back({112, 1, 16});
        DrmSection settings{.data = std::vector<uint8_t>(settingsBytes)};
        if (settingsBytes >= 16 + 480) putU32(settings.data, 16 + 476, count);
        if (tablePointer) settings.crossPointers.push_back({16 + 648, 2, 8});
        DrmSection table{.data = std::vector<uint8_t>(8 + 4 * std::max<size_t>(entries.size(), 1))};
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i]) table.crossPointers.push_back({uint32_t(8 + 4 * i), 3, *entries[i]});
        DrmSection text{.data = names};
        file.sections = {general, settings, table, text};
        return vrx::parseDrm(testkit::writeDrm(file));
    }
};

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

TEST(UnitCinematicNames, ReadsNamesInTableOrderAsStored) {
    CinematicUnit unit;
    unit.names = bytesOf(std::string_view("Cine_Ship\0\0l3_Burn\0tail", 23));
    unit.count = 4;
    // An empty name keeps its place; the last one runs to the section end.
    unit.entries = {10, 0, 11, 19};
    EXPECT_EQ(unitCinematicNames(unit.parse()), (std::vector<std::string>{"", "Cine_Ship", "l3_Burn", "tail"}));
}

TEST(UnitCinematicNames, MissingPartsGiveNoCinematics) {
    struct Case {
        const char* what;
        CinematicUnit unit;
    };
    CinematicUnit base;
    base.count = 1;
    base.entries = {0};
    base.names = bytesOf("abc");
    std::vector<Case> cases;
    cases.push_back({"count 0 with a table", base});
    cases.back().unit.count = 0;
    cases.push_back({"count 0 without a table", cases.back().unit});
    cases.back().unit.tablePointer = false;
    cases.push_back({"no settings pointer", base});
    cases.back().unit.settingsPointer = false;
    cases.push_back({"settings record 651 bytes", base});
    cases.back().unit.settingsBytes = 16 + 651;
    cases.back().unit.tablePointer = false; // the slot at 648 would not fit
    cases.push_back({"no table pointer", base});
    cases.back().unit.tablePointer = false;
    for (const Case& c : cases) EXPECT_TRUE(unitCinematicNames(c.unit.parse()).empty()) << c.what;
    EXPECT_TRUE(unitCinematicNames(vrx::Drm{}).empty());
    EXPECT_EQ(unitCinematicNames(base.parse()), std::vector<std::string>{"abc"});
}

TEST(UnitCinematicNames, MalformedTablesFail) {
    CinematicUnit unit;
    unit.names = bytesOf(std::string_view("a\0b\0", 4));
    unit.count = 3;
    unit.entries = {0, 2, std::nullopt};
    EXPECT_EQ(testkit::formatErrorOf([&] { unitCinematicNames(unit.parse()); }),
              "cinematic table entry 2 not relocated");
    unit.entries = {0, 4, 2}; // 4 is the section's size
    EXPECT_EQ(testkit::formatErrorOf([&] { unitCinematicNames(unit.parse()); }), "cinematic name out of range");
}

TEST(HeightGrid, ThreeLevelLookupRelativeToTheOrigin) {
    HeightGrid grid;
    grid.origin = {1000.0f, -500.0f, 7.0f};
    grid.top.fill(-1);
    grid.blocks.assign(1, {});
    grid.blocks[0].fill(-1);
    grid.cells.assign(64, HeightGrid::kNone);
    // dx = 300, dy = 600: top cell (8, 8), block cell ((600 >> 7) & 0xF0) |
    // (300 >> 11) = 0, height cell ((600 >> 8) & 7) * 8 + ((300 >> 8) & 7) = 17.
    grid.top[8 * 16 + 8] = 0;
    grid.blocks[0][0] = 0;
    grid.cells[17] = 4200;
    EXPECT_EQ(grid.heightAt({1300.9f, 100.5f}), 4200);
    EXPECT_EQ(grid.heightAt({1000.0f + 512.0f, 100.0f}), std::nullopt); // cell 18 holds none
    // dx = -1: top cell (7, 8) names no block.
    EXPECT_EQ(grid.heightAt({999.0f, 100.0f}), std::nullopt);
    EXPECT_EQ(grid.heightAt({1000.0f + 262144.0f, 100.0f}), std::nullopt); // outside the grid
    grid.top[8 * 16 + 8] = 3; // a block the grid does not hold
    EXPECT_EQ(grid.heightAt({1300.0f, 100.0f}), std::nullopt);
}

} // namespace
} // namespace qz::formats
