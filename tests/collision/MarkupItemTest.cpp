#include "collision/MarkupItem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::formats {
namespace {

/// An item whose points hold the floats `f` in order (three a point).
MarkupItem itemOf(std::initializer_list<float> f) {
    MarkupItem item;
    const std::vector<float> v(f);
    for (size_t i = 0; i + 2 < v.size(); i += 3) item.points.push_back({v[i], v[i + 1], v[i + 2]});
    return item;
}

TEST(MarkupItem, ContainsTestsItsBoxWidenedByTheMargin) {
    // A box from (0, 0, 0) to (100, 200, 50).
    const MarkupItem box = itemOf({0, 0, 0, 100, 200, 50});
    // An oriented box: centre (1000, 0, 0), half extents 100 x 20 x 10,
    // turned a quarter (its local x along world y).
    const MarkupItem turned = itemOf({0, 0, 0, 0, 0, 0, 1000, 0, 0, 100, 20, 10, 0, 1, 0});
    struct Case {
        const char* what;
        const MarkupItem& item;
        glm::vec2 xy;
        float z;
        glm::vec2 margin;
        float marginZ;
        bool inside;
    };
    const Case cases[] = {
        {"inside", box, {50, 100}, 25, {0, 0}, 0, true},
        {"on the bounds", box, {100, 200}, 50, {0, 0}, 0, true},
        {"past x", box, {100.1f, 100}, 25, {0, 0}, 0, false},
        {"within the margin", box, {120, -20}, 25, {20, 20}, 0, true},
        {"within the vertical margin", box, {50, 100}, 80, {0, 0}, 30, true},
        {"beyond the vertical margin", box, {50, 100}, 80.1f, {0, 0}, 30, false},
        {"turned: along world y", turned, {1000, 99}, 0, {0, 0}, 0, true},
        {"turned: not along world x", turned, {1099, 0}, 0, {0, 0}, 0, false},
        {"turned: its width along world x", turned, {1019, 0}, 5, {0, 0}, 0, true},
        {"turned: margin on its local axes", turned, {1030, 0}, 0, {0, 11}, 0, true},
        {"turned: above", turned, {1000, 0}, 11, {0, 0}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.item.contains(c.xy, c.z, c.margin, c.marginZ), c.inside) << c.what;
}

TEST(MarkupItem, ShortOrInvertedVolumesHoldNothing) {
    EXPECT_FALSE(itemOf({}).contains({0, 0}, 0, {1000, 1000}, 1000));
    EXPECT_FALSE(itemOf({0, 0, 0}).contains({0, 0}, 0, {1000, 1000}, 1000));
    const MarkupItem inverted = itemOf({100, 100, 100, 0, 0, 0});
    EXPECT_FALSE(inverted.contains({50, 50}, 50, {0, 0}, 0));
    // A margin wider than the inversion opens it again.
    EXPECT_TRUE(inverted.contains({50, 50}, 50, {60, 60}, 60));
    // Three and four points are still the box of the first two.
    EXPECT_TRUE(itemOf({0, 0, 0, 10, 10, 10, 500, 500, 500}).contains({5, 5}, 5, {0, 0}, 0));
    EXPECT_FALSE(itemOf({0, 0, 0, 10, 10, 10, 500, 500, 500, 600, 600, 600}).contains({400, 400}, 400, {0, 0}, 0));
}

TEST(MarkupItem, OutsideHeightsOnlyWhenEveryPointLiesOnOneSide) {
    const MarkupItem item = itemOf({0, 0, 0, 100, 0, 100});
    EXPECT_FALSE(item.outsideHeights(40, 60));   // the segment passes through
    EXPECT_FALSE(item.outsideHeights(100, 200)); // bounds inclusive
    EXPECT_TRUE(item.outsideHeights(100.5f, 200));
    EXPECT_TRUE(item.outsideHeights(-50, -0.5f));
    EXPECT_TRUE(itemOf({}).outsideHeights(0, 1));
}

} // namespace
} // namespace qz::formats
