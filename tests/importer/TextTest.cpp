#include "importer/Text.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::importer {
namespace {

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Text, HexForms) {
    EXPECT_EQ(hex32(0), "0x00000000");
    EXPECT_EQ(hex32(0xFC891918u), "0xfc891918");
    EXPECT_EQ(hex32(0x7), "0x00000007");
    const uint8_t pair[] = {0x0F, 0xA0};
    EXPECT_EQ(hexBytes(pair), "0fa0");
    EXPECT_EQ(hexBytes({}), "");
    const uint8_t all[] = {0x00, 0x12, 0x9A, 0xFF};
    EXPECT_EQ(hexBytes(all), "00129aff");
}

TEST(Text, LowerChangesOnlyAsciiCapitals) {
    EXPECT_EQ(toLower("PC-W\\OBJ"), "pc-w\\obj");
    EXPECT_EQ(toLower("@[`{Az"), "@[`{az");   // the neighbours of A-Z and a-z stay
    const std::string utf8 = "\xC3\x84\xC3\xA9";  // a two-byte capital A umlaut and e acute
    EXPECT_EQ(toLower(utf8), utf8);
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b) high.push_back(char(b));
    EXPECT_EQ(toLower(high), high);
}

TEST(Text, UtcTimestamp) {
    EXPECT_EQ(utcTimestamp(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(utcTimestamp(1225454400u), "2008-10-31T12:00:00Z");
    // The largest value is read as unsigned: a date in 2106, never before 1970.
    EXPECT_EQ(utcTimestamp(0xFFFFFFFFu), "2106-02-07T06:28:15Z");
    EXPECT_EQ(utcTimestamp(0x80000000u), "2038-01-19T03:14:08Z");
}

TEST(Text, SplitLines) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\n\r\nb", {"a", "b"}},
        {"", {}},
        {"\n\r\n", {}},
        {"\nfirst\nlast", {"first", "last"}},
        {" spaced \t\rx\r", {" spaced \t", "x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitLines(bytes(c.input)), c.lines) << c.input;
}

TEST(Text, SplitNul) {
    using namespace std::string_literals;
    EXPECT_EQ(splitNul(bytes("a\0\0b\0"s)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(splitNul(bytes("\0one\0two"s)), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(splitNul(bytes("\0\0"s)), std::vector<std::string>{});
    EXPECT_EQ(splitNul({}), std::vector<std::string>{});
    // Bytes are copied as they are.
    EXPECT_EQ(splitNul(bytes("\xFF\x01\0"s)), std::vector<std::string>{"\xFF\x01"});
}

TEST(Text, IsWithinComparesComponents) {
    EXPECT_TRUE(isWithin("/data/install", "/data/install"));
    EXPECT_TRUE(isWithin("/data/install/x", "/data/install"));
    EXPECT_TRUE(isWithin("/data/install/x", "/data/install/"));
    EXPECT_TRUE(isWithin("/data/install/", "/data/install"));
    EXPECT_TRUE(isWithin("/data/install/a/../b", "/data/install"));
    EXPECT_FALSE(isWithin("/data/install-old", "/data/install"));
    EXPECT_FALSE(isWithin("/data/install/..", "/data/install"));
    EXPECT_FALSE(isWithin("/data", "/data/install"));
}

TEST(Text, IsWithinResolvesLinks) {
    testkit::TempDir tmp;
    const auto game = tmp / "game";
    const auto outside = tmp / "outside";
    std::filesystem::create_directories(game / "sub");
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(game / "sub", tmp / "into");
    std::filesystem::create_directory_symlink(outside, game / "out");
    EXPECT_TRUE(isWithin(tmp / "into" / "file", game));
    EXPECT_FALSE(isWithin(game / "out" / "file", game));
    EXPECT_TRUE(isWithin(tmp / "into", tmp / "into"));
    // A relative path is taken against the current directory.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(game);
    EXPECT_TRUE(isWithin("sub/x", game));
    EXPECT_FALSE(isWithin("../outside", game));
    std::filesystem::current_path(cwd);
}

} // namespace
} // namespace qz::importer
