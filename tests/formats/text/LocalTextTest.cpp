#include "formats/text/LocalText.h"
#include "vrx/FormatError.h"

#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"
#include "support/archive/LocalText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace qz::formats {
namespace {

using testkit::LocalsFile;
using testkit::writeLocals;

std::string parseError(std::vector<uint8_t> bytes) {
    try {
        parseLocalText(std::move(bytes));
    } catch (const vrx::FormatError& e) {
        return e.what();
    }
    return "no error";
}

TEST(LocalText, ReadsHeaderOffsetsAndStrings) {
    const LocalText table = parseLocalText(writeLocals({.header = 0xDEADBEEF, .strings = {"Start", std::nullopt, "Caf\xC3\xA9", ""}}));
    EXPECT_EQ(table.header, 0xDEADBEEFu);
    ASSERT_EQ(table.offsets.size(), 4u);
    EXPECT_EQ(table.offsets[0], 24u); // 8 header bytes + 4 offsets
    EXPECT_EQ(table.offsets[1], 0u);
    EXPECT_EQ(table.get(0), "Start");
    EXPECT_EQ(table.get(1), "");
    EXPECT_EQ(table.get(2), "Caf\xC3\xA9");
    EXPECT_EQ(table.get(3), "");
    // Views point into the table's own bytes.
    EXPECT_EQ(static_cast<const void*>(table.get(0).data()), static_cast<const void*>(table.bytes.data() + 24));
}

TEST(LocalText, MalformedFiles) {
    const std::vector<uint8_t> valid = writeLocals({.strings = {"a", "b"}});
    std::vector<uint8_t> noFinalNul = valid;
    noFinalNul.back() = 'x';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"empty file", {}, "locals.bin: truncated header"},
        {"7 bytes", std::vector<uint8_t>(7, 0), "locals.bin: truncated header"},
        {"count 1 in 8 bytes", testkit::Bytes().u32(0).u32(1).data(), "locals.bin: offset table truncated"},
        {"one offset word short", testkit::Bytes().u32(0).u32(3).u32(0).u32(0).data(),
         "locals.bin: offset table truncated"},
        {"one offset word short, odd size", testkit::Bytes().u32(0).u32(3).u32(0).u32(0).u8(0).data(),
         "locals.bin: offset table truncated"},
        {"huge count", testkit::Bytes().u32(0).u32(0xFFFFFFFF).zeros(64).data(), "locals.bin: offset table truncated"},
        {"offset at end", writeLocals({.strings = {"a", "b"}, .offsetOverrides = {{1, uint32_t(valid.size())}}}), "locals.bin: string 1 truncated"},
        {"offset far past end", writeLocals({.strings = {"a"}, .offsetOverrides = {{0, 0xFFFFFFFF}}}), "locals.bin: string 0 truncated"},
        {"no NUL after the string", noFinalNul, "locals.bin: string 1 truncated"},
        {"text file", std::vector<uint8_t>(40, 'z'), "locals.bin: offset table truncated"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseError(c.bytes), c.expected) << c.what;
}

TEST(LocalText, EdgeOfTheFileIsAccepted) {
    // Exactly 8 bytes with no strings: every index is out of range.
    const LocalText none = parseLocalText(testkit::Bytes().u32(7).u32(0).data());
    EXPECT_TRUE(none.offsets.empty());
    EXPECT_EQ(none.get(0), LocalText::kOutOfRange);
    EXPECT_EQ(none.get(-1), LocalText::kOutOfRange);

    // An offset naming the file's last byte, a NUL, is the empty string.
    std::vector<uint8_t> bytes = writeLocals({.strings = {"x"}});
    bytes.push_back(0);
    bytes[8] = uint8_t(bytes.size() - 1);
    const LocalText last = parseLocalText(bytes);
    EXPECT_EQ(last.get(0), "");

    // Offsets may share bytes and point anywhere in the file, even the header.
    const LocalText shared = parseLocalText(writeLocals({.strings = {"Hello", "x"}, .offsetOverrides = {{1, 18}}}));
    EXPECT_EQ(shared.get(0), "Hello");
    EXPECT_EQ(shared.get(1), "llo");
}

TEST(LocalText, IndexOutsideTheTable) {
    const LocalText table = parseLocalText(writeLocals({.strings = {"a", std::nullopt}}));
    for (int index : {-1, INT_MIN, 2, 3, INT_MAX}) EXPECT_EQ(table.get(index), LocalText::kOutOfRange) << index;
    EXPECT_EQ(table.get(0), "a");
    EXPECT_TRUE(table.get(1).empty());
}

TEST(LocalText, Utf8Check) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"\xC3\xA9", true},          // é
        {"\xC3\x28", false},         // following byte below 0x80
        {"\xC0\x80", false},         // overlong lead
        {"\xE2\x82", false},         // cut off by the NUL
        {"\xE2\xC2\xC2", true},      // 0xC2 is accepted as a following byte
        {"plain ASCII ~", true},
        {"\x80", false},             // following byte as lead
        {"\xBF", false},
        {"\xC1\xBF", false},
        {"\xF4\x8F\xBF\xBF", true},  // highest lead
        {"\xF5\x80\x80\x80", false}, // lead above 0xF4
        {"\xFF", false},
        {"\xE2\x82\xAC", true},      // €
        {"\xE2\x82\xC1", false},     // 0xC1 never follows
        {"\xC3\xF5", false},         // 0xF5 and above never follow
        {"\xF0\x9F\x98\x80!", true},
        {"ok\xF0\x9F\x98", false},   // four-byte sequence cut short
    };
    LocalsFile file;
    for (const Case& c : cases) file.strings.push_back(c.bytes);
    const LocalText table = parseLocalText(writeLocals(file));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string_view expected = cases[i].valid ? std::string_view(cases[i].bytes) : LocalText::kInvalidUtf8;
        EXPECT_EQ(table.get(int(i)), expected) << "case " << i;
    }
}

TEST(LocalText, LoadsTheLanguagesOwnCopyFromTheArchive) {
    testkit::TempDir dir;
    testkit::writeLocalsArchive(dir.path(), {
                                                {0, writeLocals({.header = 1, .strings = {"Yes"}})},
                                                {2, writeLocals({.header = 2, .strings = {"Ja"}})},
                                                {5, testkit::Bytes().u32(0).data()},
                                            });
    const std::optional<LocalText> english = loadLocalText(dir.path(), 0);
    ASSERT_TRUE(english);
    EXPECT_EQ(english->header, 1u);
    EXPECT_EQ(english->get(0), "Yes");

    const std::optional<LocalText> german = loadLocalText(dir.path(), 2);
    ASSERT_TRUE(german);
    EXPECT_EQ(german->get(0), "Ja");
    // Only the low five bits of the language choose the mask bit.
    const std::optional<LocalText> wrapped = loadLocalText(dir.path(), 34);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->get(0), "Ja");

    EXPECT_FALSE(loadLocalText(dir.path(), 1));
    EXPECT_FALSE(loadLocalText(dir.path(), 12));
    EXPECT_THROW(loadLocalText(dir.path(), 5), vrx::FormatError);
}

TEST(LocalText, MissingArchiveIsAnError) {
    testkit::TempDir dir;
    EXPECT_THROW(loadLocalText(dir.path(), 0), vrx::FormatError);
}

} // namespace
} // namespace qz::formats
