#include "formats/BankList.h"

#include "support/archive/BankList.h"
#include "support/archive/Drm.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::formats {
namespace {

using testkit::BankList;
using testkit::BankRecord;
using testkit::BankSection;
using testkit::BankString;

/// A parsed file holding some other section at index 0 and the bank at 1.
struct LoadedBank {
    vrx::Drm drm;
    std::unordered_map<uint32_t, vrx::Pointer> pointers;
    static constexpr unsigned kIndex = 1;

    std::vector<BankEntry> read(unsigned list, unsigned stride) const {
        return readBankList(drm.sections[kIndex], kIndex, pointers, list, stride);
    }
};

LoadedBank load(const BankSection& bank) {
    testkit::DrmSection other;
    other.type = 7;
    other.id = 35;
    other.data.assign(511, 'O'); // a string at every offset a bank test uses
    other.data.push_back(0);
    testkit::DrmFile file;
    file.sections = {other, testkit::writeBankSection(bank)};
    LoadedBank loaded{vrx::parseDrm(testkit::writeDrm(file)), {}};
    loaded.pointers = loaded.drm.relocations(LoadedBank::kIndex);
    return loaded;
}

BankString text(std::string s) { return BankString{std::move(s), std::nullopt, std::nullopt}; }

TEST(BankList, ReadsRecordsOfBothStrides) {
    BankSection bank;
    bank.lists.push_back(BankList{.number = 6, .stride = 28, .records = {{0xABCD1234, -5, text("Pistol"), std::nullopt},
                                          {7, 100, text("Rifle"), text("unused")}}});
    bank.lists.push_back(BankList{.number = 9, .stride = 24, .records = {{0x00010002, 3, text("Alpha"), text("Beta")},
                                          {4, 2147483647, std::nullopt, std::nullopt}}});
    const LoadedBank loaded = load(bank);

    const std::vector<BankEntry> six = loaded.read(6, 28);
    ASSERT_EQ(six.size(), 2u);
    EXPECT_EQ(six[0].key, 0x1234);
    EXPECT_EQ(six[0].value, -5);
    EXPECT_EQ(six[0].name, "Pistol");
    EXPECT_EQ(six[0].secondName, "");
    EXPECT_EQ(six[1].key, 7);
    EXPECT_EQ(six[1].name, "Rifle");
    EXPECT_EQ(six[1].secondName, ""); // the slot at +8 is not consulted for 28-byte records

    const std::vector<BankEntry> nine = loaded.read(9, 24);
    ASSERT_EQ(nine.size(), 2u);
    EXPECT_EQ(nine[0].key, 2);
    EXPECT_EQ(nine[0].name, "Alpha");
    EXPECT_EQ(nine[0].secondName, "Beta");
    EXPECT_EQ(nine[1].value, 2147483647);
    EXPECT_EQ(nine[1].name, "");
    EXPECT_EQ(nine[1].secondName, "");

    EXPECT_TRUE(loaded.read(5, 28).empty()); // a list without a pointer
    EXPECT_TRUE(loaded.read(40, 28).empty());
}

TEST(BankList, StopsAtTheFirstRecordThatDoesNotFit) {
    for (uint32_t count : {10u, 0xFFFFFFFFu}) {
        BankSection bank;
        // The records end the section: no record carries a string.
        bank.lists.push_back(BankList{.number = 4, .stride = 28, .records = {{1, 10, std::nullopt, std::nullopt},
                                              {2, 20, std::nullopt, std::nullopt},
                                              {3, 30, std::nullopt, std::nullopt}},
                                              .countOverride = count});
        const std::vector<BankEntry> entries = load(bank).read(4, 28);
        ASSERT_EQ(entries.size(), 3u) << count;
        EXPECT_EQ(entries[2].key, 3);
        EXPECT_EQ(entries[2].value, 30);
    }
}

TEST(BankList, NamesCountOnlyInsideTheBankSection) {
    auto nameOf = [](BankString name, bool unterminated = false) {
        BankSection bank;
        bank.lists.push_back(BankList{.number = 0, .stride = 28, .records = {{1, 1, std::move(name), std::nullopt}}});
        bank.lastStringUnterminated = unterminated;
        const std::vector<BankEntry> entries = load(bank).read(0, 28);
        return entries.size() == 1 ? entries[0].name : "<" + std::to_string(entries.size()) + " entries>";
    };
    EXPECT_EQ(nameOf(text("Local")), "Local");
    EXPECT_EQ(nameOf(BankString{"Cross", LoadedBank::kIndex, std::nullopt}), "Cross");
    EXPECT_EQ(nameOf(BankString{"Cross", 0, std::nullopt}), ""); // into the other section
    EXPECT_EQ(nameOf(text("Tail"), true), "Tail");                // runs to the section end
    EXPECT_EQ(nameOf(BankString{"Far", std::nullopt, 0xFFFFFFF0}), "");

    // An offset equal to the section's length is outside it; one below reads
    // the final NUL as an empty string.
    BankSection probe;
    probe.lists.push_back(BankList{.number = 0, .stride = 28, .records = {{1, 1, text("End"), std::nullopt}}});
    const auto length = uint32_t(testkit::writeBankSection(probe).data.size());
    EXPECT_EQ(nameOf(BankString{"End", std::nullopt, length}), "");
    EXPECT_EQ(nameOf(BankString{"End", std::nullopt, length - 1}), "");
    EXPECT_EQ(nameOf(BankString{"End", std::nullopt, length - 3}), "nd");
}

TEST(BankList, MissingAndHostileLists) {
    BankSection bank;
    bank.lists.push_back(BankList{.number = 0, .stride = 28, .records = {{1, 1, text("Zero"), std::nullopt}}});
    bank.lists.push_back(BankList{.number = 1, .stride = 28, .records = {}, .countOverride = 0});
    BankList hidden{.number = 2, .stride = 28, .records = {{2, 2, std::nullopt, std::nullopt}}};
    hidden.withPointer = false;
    bank.lists.push_back(hidden);
    BankList farStart{.number = 3, .stride = 28, .records = {{3, 3, std::nullopt, std::nullopt}}, .countOverride = 5};
    farStart.startOverride = 0xFFFFFFF0; // start + 28 wraps to 12 in 32 bits
    bank.lists.push_back(farStart);
    const LoadedBank loaded = load(bank);

    ASSERT_EQ(loaded.read(0, 28).size(), 1u);
    EXPECT_TRUE(loaded.read(1, 28).empty());          // count 0
    EXPECT_TRUE(loaded.read(2, 28).empty());          // no pointer for the list
    EXPECT_TRUE(loaded.read(3, 28).empty());          // records start beyond the section
    EXPECT_TRUE(loaded.read(0x20000000, 28).empty()); // its header slot is not list 0's in 32 bits
    EXPECT_TRUE(loaded.read(0, 0).empty());
    EXPECT_TRUE(loaded.read(0, 0x80000000).empty());
    EXPECT_TRUE(loaded.read(0, 0xFFFFFFFF).empty());
}

TEST(BankList, CountWordAtTheSectionEnd) {
    // Data: list 0's header (8 bytes), then one 28-byte record: 36 bytes.
    BankSection bank;
    bank.lists.push_back(BankList{.number = 0, .stride = 28, .records = {{1, 1, std::nullopt, std::nullopt}}});
    const LoadedBank loaded = load(bank);
    const vrx::Drm::Section& section = loaded.drm.sections[LoadedBank::kIndex];
    ASSERT_EQ(section.data.size, 36u);

    // Pointer maps naming lists 4 and 5 at the first record: list 4's count
    // word is the record's last four bytes (filler, a huge count), list 5's
    // lies past the data.
    std::unordered_map<uint32_t, vrx::Pointer> pointers = loaded.pointers;
    pointers[8 * 4 + 4] = vrx::Pointer{LoadedBank::kIndex, 8};
    pointers[8 * 5 + 4] = vrx::Pointer{LoadedBank::kIndex, 8};
    const std::vector<BankEntry> four = readBankList(section, LoadedBank::kIndex, pointers, 4, 28);
    ASSERT_EQ(four.size(), 1u);
    EXPECT_EQ(four[0].key, 1);
    EXPECT_TRUE(readBankList(section, LoadedBank::kIndex, pointers, 5, 28).empty());
}

/// A general bank holding `lists` (each with one record named after its
/// number, in the stride the menus read it with) in a data section of `id`,
/// after `before`.
std::vector<uint8_t> generalBank(std::vector<unsigned> lists, uint32_t id = 36,
                                 std::vector<testkit::DrmSection> before = {}) {
    BankSection bank;
    bank.id = id;
    for (unsigned n : lists)
        bank.lists.push_back(BankList{.number = n, .stride = n == 9 ? 24u : 28u,
                                      .records = {{n * 10, int32_t(n), text("list" + std::to_string(n)),
                                                   n == 9 ? std::optional(text("second")) : std::nullopt}}});
    testkit::DrmFile file;
    file.sections = std::move(before);
    file.sections.push_back(testkit::writeBankSection(bank));
    return testkit::writeDrm(file);
}

TEST(GeneralBankLists, TheFiveListsOfTheFirstDataSectionWithId36) {
    testkit::DrmSection code; // a section of another type with the same id comes first
    code.type = 2;
    code.id = 36;
    code.data.assign(64, 0);
    const GeneralBankLists lists = readGeneralBankLists(vrx::parseDrm(generalBank({4, 5, 6, 7, 9}, 36, {code})));
    ASSERT_TRUE(lists.present);
    const std::vector<std::pair<const std::vector<BankEntry>*, unsigned>> expected = {
        {&lists.list6, 6}, {&lists.list5, 5}, {&lists.list7, 7}, {&lists.list4, 4}, {&lists.list9, 9}};
    for (const auto& [entries, n] : expected) {
        ASSERT_EQ(entries->size(), 1u) << n;
        EXPECT_EQ((*entries)[0].key, n * 10) << n;
        EXPECT_EQ((*entries)[0].name, "list" + std::to_string(n)) << n;
    }
    EXPECT_EQ(lists.list9[0].secondName, "second"); // list 9 is read with its 24-byte records
    EXPECT_EQ(lists.list4[0].secondName, "");

    // Only the first data section with id 36 counts, even when it holds no lists.
    const BankSection empty;
    const vrx::Drm second = vrx::parseDrm(generalBank({4, 5, 6, 7, 9}, 36, {testkit::writeBankSection(empty)}));
    EXPECT_FALSE(readGeneralBankLists(second).present);
}

TEST(GeneralBankLists, NothingIsStoredUnlessAllFiveListsHoldRecords) {
    const std::vector<std::vector<unsigned>> cases = {{5, 6, 7, 9}, {4, 6, 7, 9}, {4, 5, 7, 9}, {4, 5, 6, 9}, {4, 5, 6, 7}};
    for (const std::vector<unsigned>& present : cases) {
        const GeneralBankLists lists = readGeneralBankLists(vrx::parseDrm(generalBank(present)));
        EXPECT_FALSE(lists.present) << present.size();
        EXPECT_TRUE(lists.list6.empty() && lists.list5.empty() && lists.list7.empty() && lists.list4.empty() &&
                    lists.list9.empty());
    }
    EXPECT_FALSE(readGeneralBankLists(vrx::parseDrm(generalBank({4, 5, 6, 7, 9}, 35))).present);
}

TEST(GeneralBankLists, ABankWhoseRelocationsNameAMissingSectionIsAFormatError) {
    testkit::BankSection bank;
    bank.lists.push_back(BankList{.number = 4, .stride = 28, .records = {{1, 1, std::nullopt, std::nullopt}}});
    testkit::DrmSection section = testkit::writeBankSection(bank);
    section.crossPointers.push_back({0, 9, 0}); // section 9 of a one-section file
    testkit::DrmFile file;
    file.sections.push_back(section);
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
    EXPECT_THROW((void)readGeneralBankLists(drm), vrx::FormatError);
}

} // namespace
} // namespace qz::formats
