#include "collision/MarkupItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qz::formats {
namespace {

MarkupItem ladderOf(std::initializer_list<glm::vec3> points) {
    MarkupItem item;
    item.kind = 9;
    item.points = points;
    return item;
}

// A ladder 2,000 tall against a wall along x, 100 wide: rungs 110.619
// apart, the feet 575.221 below the top while holding rung 0.
TEST(MarkupLadder, RungGeometryOfAWideLadder) {
    const MarkupItem ladder = ladderOf({{0, 0, 2000}, {0, 0, 0}, {100, 0, 0}});
    EXPECT_EQ(ladder.ladderNormal(), glm::vec3(0, -1, 0)); // the lower edge turned right
    EXPECT_EQ(ladder.ladderLowestRung(), 13);                // trunc(2000 / 110.619) = 18, less 5
    const struct { float z; int rung; int unclamped; } cases[] = {
        {2000.0f - 575.221f, 0, 0},
        {2000.0f - 575.221f - 3 * 110.619f, 3, 3},
        {2000.0f - 575.221f - 3 * 110.619f + 55.0f, 3, 3},  // rounds to the nearest rung
        {2000.0f - 575.221f - 3 * 110.619f + 56.0f, 2, 2},
        {-5000.0f, 13, 58},                                   // below the lowest: clamped
        {5000.0f, 0, 0},                                      // above the top: never negative
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {-std::numeric_limits<float>::infinity(), 13, 1000000},
    };
    for (const auto& c : cases) {
        const LadderRung r = ladder.ladderRungAt(c.z);
        EXPECT_EQ(r.rung, c.rung) << c.z;
        EXPECT_EQ(r.unclamped, c.unclamped) << c.z;
    }
    // Rung 2: the centre line at x 50, 110.619 out from the wall, the feet
    // 2 x 110.619 + 575.221 below the top.
    const glm::vec3 p = ladder.ladderRungPosition(2, ladder.ladderNormal());
    EXPECT_NEAR(p.x, 50.0f, 1e-4f);
    EXPECT_NEAR(p.y, -110.619f, 1e-4f);
    EXPECT_NEAR(p.z, 2000.0 - (2 * 110.619 + 575.221), 1e-3);
}

TEST(MarkupLadder, NarrowShortAndEmptyLadders) {
    const MarkupItem twoPoint = ladderOf({{10, 20, 500}, {10, 20, 0}});
    EXPECT_EQ(twoPoint.ladderNormal(), glm::vec3(0.0f));
    EXPECT_EQ(twoPoint.ladderLowestRung(), 0); // trunc(500 / 110.619) - 5 = -1: at least 0
    const glm::vec3 p = twoPoint.ladderRungPosition(0, glm::vec3(1, 0, 0));
    EXPECT_NEAR(p.x, 10.0f + 110.619f, 1e-3f); // no half width for a two-point ladder
    EXPECT_EQ(p.y, 20.0f);
    // A lower edge without horizontal length has no normal.
    EXPECT_EQ(ladderOf({{0, 0, 900}, {0, 0, 0}, {0, 0, 50}}).ladderNormal(), glm::vec3(0.0f));
    const MarkupItem empty = ladderOf({});
    EXPECT_EQ(empty.ladderLowestRung(), 0);
    EXPECT_EQ(empty.ladderRungAt(0.0f).rung, 0);
    EXPECT_EQ(empty.ladderRungPosition(3, glm::vec3(0, 1, 0)), glm::vec3(0.0f));
}

} // namespace
} // namespace qz::formats
