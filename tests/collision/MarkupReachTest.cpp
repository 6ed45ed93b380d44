// MarkupItem::mayReach, the quick test before nearestPoint, never excludes
// an item that holds a point within the reaches: checked against
// nearestPoint and the points' heights on random polylines.
#include "collision/MarkupItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace qz::formats {
namespace {

TEST(MarkupReach, ExcludesOnlyItemsOutOfReach) {
    std::mt19937 rng(4917);
    std::uniform_real_distribution<float> coordinate(-400.0f, 400.0f);
    std::uniform_real_distribution<float> height(-100.0f, 100.0f);
    int excluded = 0, kept = 0;
    for (int round = 0; round < 3000; ++round) {
        MarkupItem item;
        const int count = 2 + int(rng() % 4);
        for (int i = 0; i < count; ++i) item.points.push_back({coordinate(rng), coordinate(rng), height(rng)});
        const glm::vec3 p(coordinate(rng) * 1.5f, coordinate(rng) * 1.5f, height(rng) * 2.0f);
        const float horizontal = 30.0f + float(rng() % 250), vertical = 30.0f + float(rng() % 20);
        if (item.mayReach(p, horizontal, vertical)) {
            ++kept;
            continue;
        }
        ++excluded;
        // Out of reach horizontally, or every height of the polyline is.
        const MarkupNearest n = item.nearestPoint(glm::vec2(p));
        bool everyHeightFar = true;
        for (const glm::vec3& q : item.points) everyHeightFar = everyHeightFar && std::fabs(q.z - p.z) > vertical;
        EXPECT_TRUE(n.distance > horizontal || everyHeightFar) << round;
    }
    EXPECT_GT(excluded, 300);
    EXPECT_GT(kept, 300);
}

TEST(MarkupReach, EdgesOfTheBoxShortItemsAndValuesThatAreNotNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const MarkupItem beam{.kind = 14, .points = {{0, 0, 100}, {500, 0, 100}, {500, 300, 200}}};
    struct Case {
        glm::vec3 point;
        bool reaches;
    };
    const Case cases[] = {
        {{250, 10, 100}, true},
        {{530, 150, 150}, true},   // 30 beyond the box in x
        {{532, 150, 150}, false},  // beyond the reach and the unit to spare
        {{250, -31, 100}, true},   // within the unit to spare
        {{250, 0, 69}, true},
        {{250, 0, 68}, false},     // 32 below the lowest point
        {{250, 0, 232}, false},    // 32 above the highest
        {{nan, 0, 100}, true},
        {{250, 0, nan}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(beam.mayReach(c.point, 30.0f, 30.0f), c.reaches) << c.point.x << " " << c.point.z;
    EXPECT_FALSE((MarkupItem{.points = {{0, 0, 0}}}).mayReach({0, 0, 0}, 30.0f, 30.0f));
    EXPECT_FALSE(MarkupItem{}.mayReach({0, 0, 0}, 30.0f, 30.0f));
    EXPECT_TRUE((MarkupItem{.points = {{0, 0, 0}, {nan, 0, 0}}}).mayReach({5000, 0, 0}, 30.0f, 30.0f));
}

} // namespace
} // namespace qz::formats
