#include "base/OptionValue.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz {
namespace {

TEST(OptionValue, Unsigned32ReadsTheStandardWayButNeverWraps) {
    EXPECT_EQ(readUnsigned32("010", 0), 8u);
    EXPECT_EQ(readUnsigned32("0x1f", 0), 31u);
    EXPECT_EQ(readUnsigned32("0x1f", 16), 31u);
    EXPECT_EQ(readUnsigned32("010", 10), 10u);
    EXPECT_EQ(readUnsigned32("  12abc", 0), 12u);
    EXPECT_EQ(readUnsigned32("4294967295", 0), 4294967295u);
    EXPECT_THROW(readUnsigned32("4294967296", 0), std::out_of_range);
    EXPECT_THROW(readUnsigned32("99999999999999999999999", 10), std::out_of_range);
    for (const char* negative : {"-1", " -0", "-4294967295"}) {
        try {
            readUnsigned32(negative, 10);
            ADD_FAILURE() << negative << " was read";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "stoul") << negative;
        }
    }
    EXPECT_THROW(readUnsigned32("", 0), std::invalid_argument);
    EXPECT_THROW(readUnsigned32("   ", 0), std::invalid_argument);
    EXPECT_THROW(readUnsigned32("x1", 0), std::invalid_argument);
}

} // namespace
} // namespace qz
