// The object index: the first position of a uid wins, look-ups hold across
// growth, negative and colliding uids, clearing.
#include "script/UidIndex.h"

#include <gtest/gtest.h>

namespace qz::script {
namespace {

TEST(UidIndex, KeepsTheFirstPositionOfEachUidAcrossGrowth) {
    UidIndex index;
    EXPECT_EQ(index.find(7), UidIndex::kNone);
    // Uids that differ by multiples of large powers of two share slots.
    for (uint32_t i = 0; i < 5000; ++i) EXPECT_TRUE(index.tryInsert(int32_t(i << 16) - 2500, i));
    EXPECT_FALSE(index.tryInsert(-2500, 99));
    EXPECT_EQ(index.size(), 5000u);
    for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(index.find(int32_t(i << 16) - 2500), i) << i;
    EXPECT_EQ(index.find(3), UidIndex::kNone);
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(-2500), UidIndex::kNone);
    EXPECT_TRUE(index.tryInsert(-2500, 4));
    EXPECT_EQ(index.find(-2500), 4u);
}

} // namespace
} // namespace qz::script
