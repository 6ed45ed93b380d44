// The operand stack's storage: values kept across growth, nulls on resize,
// and the end the interpreter hands back.
#include "script/vm/ValueStack.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz::script::vm {
namespace {

TEST(ValueStack, PushOfItsOwnTopSurvivesGrowth) {
    ValueStack s;
    s.push_back(Value::makeObject(5));
    for (int k = 0; k < 100; ++k) {
        const bool full = s.size() == s.capacity();
        s.push_back(s.back()); // reads storage that a growing push replaces
        if (full) EXPECT_GT(s.capacity(), s.size() - 1);
    }
    ASSERT_EQ(s.size(), 101u);
    for (const Value& v : s) EXPECT_TRUE(v.kind == ValueKind::Object && v.object == 5);
}

TEST(ValueStack, ResizeAssignSetEndAndAt) {
    ValueStack s{Value::makeNumber(1), Value::makeNumber(2), Value::makeNumber(3)};
    s.pop_back();
    s.resize(4); // the popped 3 does not come back
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].number, 2);
    EXPECT_TRUE(s[2].isNull());
    EXPECT_TRUE(s[3].isNull());
    EXPECT_THROW((void)s.at(4), std::out_of_range);

    s.setEnd(s.data() + 1);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s.back().number, 1);
    EXPECT_LE(s.end(), s.limit());

    const Value from[] = {Value::makeNumber(8), Value::makeNumber(9)};
    s.assign(std::begin(from), std::end(from));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].number, 8);
    EXPECT_EQ(s[1].number, 9);
    s.release();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.capacity(), 0u);
}

// As a frame's locals: a reused frame's storage still holds the last run's
// values, and none of them may show through a fill or a growth.
TEST(ValueStack, FillsAndGrowthOverOldValuesGiveOnlyTheNewOnes) {
    ValueStack s;
    s.assign(3, Value::makeObject(4));
    s[2] = Value::makeNumber(6);
    s.assign(40, s[2]); // the value lies in the storage that grows
    ASSERT_EQ(s.size(), 40u);
    for (const Value& v : s) EXPECT_TRUE(v.kind == ValueKind::Number && v.number == 6);

    s.clear();
    s.assign(1, Value{});
    s.resize(13);
    ASSERT_EQ(s.size(), 13u);
    for (const Value& v : s) EXPECT_TRUE(v.isNull());
}

} // namespace
} // namespace qz::script::vm
