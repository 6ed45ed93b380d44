#include "importer/StringScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::importer {
namespace {

using namespace std::string_literals;

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(StringScan, HarvestTakesNulDelimitedNameRuns) {
    const std::string name64(64, 'n');
    const std::string name65(65, 'm');
    const std::string input = "abc\0"s                    // not preceded by NUL
                              "\0Level_01\0"s             // taken, lowered
                              "\0ab\0"s                   // too short
                              "\0" + name64 + "\0"s       // longest taken
                              "\0" + name65 + "\0"s       // too long
                              "\0dotted.name\0"s          // ended by a dot, the rest follows no NUL
                              "\0tail"s;                  // ended by the end of the bytes
    StringSet set = {"kept"};
    harvestStrings(bytes(input), set);
    EXPECT_EQ(set, (StringSet{"kept", "level_01", name64}));

    // Consecutive strings between single NULs are all candidates.
    StringSet chain;
    harvestStrings(bytes("\0one\0two\0three\0"s), chain);
    EXPECT_EQ(chain, (StringSet{"one", "three", "two"}));
    StringSet none;
    harvestStrings({}, none);
    harvestStrings(bytes("\0"s), none);
    EXPECT_TRUE(none.empty());
}

TEST(StringScan, MusicNames) {
    const std::string prefix = "\\cr8\\audio\\music\\";
    struct Case {
        std::string script;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"Mus!" + prefix + "Theme\\x.mus\0"s + prefix + "THEME\\y.mus", {"theme", "theme"}},
        {"xx\\cr8\\" + prefix + "a\\", {"a"}},               // a mismatch restarts after its backslash
        {prefix + std::string(127, 'Q') + "\\", {std::string(127, 'q')}},
        {prefix + std::string(128, 'Q') + "\\", {}},
        {prefix + "open", {}},                                // no backslash after the name
        {"\\cr8\\audio\\music", {}},                          // 16 bytes of the 17
        {"zz" + prefix, {}},                                  // nothing follows
    };
    for (const Case& c : cases) EXPECT_EQ(musicNames(bytes(c.script)), c.names) << c.script;
}

} // namespace
} // namespace qz::importer
