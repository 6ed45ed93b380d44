// The test kit's std140 check itself: it must name each kind of difference
// between a reflection and a record, not only pass on a matching one.
#include "support/render/Std140Layout.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::render {
namespace {

TEST(Std140Check, PassesAMatchAndNamesEveryDifference) {
    const std::map<std::string, int> offsets{{"B.a", 0}, {"B.b", 16}, {"C.x", 0}};
    const std::map<std::string, int> sizes{{"B", 32}, {"C", 16}};
    const testkit::Std140Block match[] = {{"B", 32, {{"a", 0}, {"b", 16}}}};
    EXPECT_TRUE(testkit::std140Matches(offsets, sizes, match)) << "block C is not asked about";

    struct Case {
        const char* what;
        testkit::Std140Block block;
        const char* named;
    };
    const Case cases[] = {
        {"size", {"B", 48, {{"a", 0}, {"b", 16}}}, "block B has 32 bytes, its record 48"},
        {"offset", {"B", 32, {{"a", 0}, {"b", 4}}}, "B.b is at 16, its field at 4"},
        {"member the shader lacks", {"B", 32, {{"a", 0}, {"b", 16}, {"c", 24}}}, "B.c is not in the reflection"},
        {"member the record lacks", {"B", 32, {{"a", 0}}}, "B.b has no field in the record"},
        {"block the shader lacks", {"D", 16, {}}, "block D is not in the reflection"},
    };
    for (const Case& c : cases) {
        const testing::AssertionResult r = testkit::std140Matches(offsets, sizes, {&c.block, 1});
        EXPECT_FALSE(r) << c.what;
        EXPECT_NE(std::string(r.message()).find(c.named), std::string::npos) << c.what << ": " << r.message();
    }
}

} // namespace
} // namespace qz::render
