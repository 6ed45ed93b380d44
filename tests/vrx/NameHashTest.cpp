#include "vrx/NameHash.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qz::vrx {
namespace {

TEST(NameHash, KnownValues) {
    struct Case {
        std::string_view name;
        uint32_t hash;
    };
    const Case cases[] = {
        {"123456789", 0xFC891918u},             // the published CRC-32/BZIP2 check value
        {"pc-w\\local\\locals.bin", 0x7CD333D3u},
        {"PC-W\\LOCAL\\LOCALS.BIN", 0x7CD333D3u}, // capitals fold
        {"Pc-W\\Local\\Locals.Bin", 0x7CD333D3u},
        {"pc-w/local/locals.bin", 0x4359BF79u}, // '/' is not '\'
        {"", 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(nameHash(c.name), c.hash) << c.name;
}

TEST(NameHash, MatchesBitwiseReferenceOnRandomNames) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> length(0, 80);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> printable(0x20, 0x7E);
    for (int i = 0; i < 4000; ++i) {
        std::string name(size_t(length(rng)), '\0');
        // Half the names are arbitrary bytes (NUL and bytes above 0x7F
        // included), half are printable ASCII with plenty of capitals.
        for (char& ch : name) ch = char(i % 2 ? byte(rng) : printable(rng));
        ASSERT_EQ(nameHash(name), testkit::archiveNameHash(name)) << "name #" << i << " of " << name.size() << " bytes";
    }
}

} // namespace
} // namespace qz::vrx
