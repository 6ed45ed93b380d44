#include "collision/MarkupItem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::formats {
namespace {

MarkupItem polyline(std::initializer_list<glm::vec3> points) {
    MarkupItem item;
    item.kind = 1;
    item.points = points;
    return item;
}

// Segments 100, 50 and 200 long (horizontally; the second rises, which
// does not count).
TEST(MarkupPolyline, MoveAlongWalksOverSegmentEndsAndStopsAtTheListsEnds) {
    const MarkupItem item = polyline({{0, 0, 0}, {100, 0, 0}, {100, 50, 80}, {-100, 50, 80}});
    struct Case {
        int segment;
        float distance, delta;
        int segmentAfter;
        float distanceAfter;
        bool stopped;
    };
    const Case cases[] = {
        {0, 10, 20, 0, 30, false},
        {0, 90, 30, 1, 20, false},     // over the first end
        {0, 90, 70, 2, 10, false},     // over two
        {2, 150, 100, 2, 200, true},   // past the last point: clamped there
        {1, 10, -30, 0, 80, false},    // back over an end
        {1, 10, -500, 0, 0, true},     // back past point 0
        {0, 100, 0, 0, 100, false},    // exactly on an end stays
        {5, 0, 10, 2, 10, false},      // a segment past the list is the last one
    };
    for (const Case& c : cases) {
        int32_t segment = c.segment;
        float distance = c.distance;
        const bool stopped = item.moveAlong(segment, distance, c.delta);
        EXPECT_EQ(segment, c.segmentAfter) << c.segment << " " << c.distance << " " << c.delta;
        EXPECT_NEAR(distance, c.distanceAfter, 1e-3f) << c.segment << " " << c.distance << " " << c.delta;
        EXPECT_EQ(stopped, c.stopped) << c.segment << " " << c.distance << " " << c.delta;
    }
    // Too few points to walk: nothing moves.
    int32_t segment = 0;
    float distance = 5;
    EXPECT_TRUE(polyline({{1, 2, 3}}).moveAlong(segment, distance, 10));
    EXPECT_EQ(distance, 5.0f);
}

TEST(MarkupPolyline, PlaneNormalTowardFacesTheGivenSide) {
    // A wall in the x-z plane: its normal is along y, turned toward `toward`.
    const MarkupItem wall = polyline({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}});
    EXPECT_EQ(wall.planeNormalToward({0.2f, 1.0f}, 0), glm::vec3(0, 1, 0));
    EXPECT_EQ(wall.planeNormalToward({0.2f, -1.0f}, 0), glm::vec3(0, -1, 0));
    // A flat item's normal is vertical: no horizontal normal, the toward
    // vector comes back with its z; so does an item of two points.
    const MarkupItem flat = polyline({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}});
    EXPECT_EQ(flat.planeNormalToward({0.6f, 0.8f}, 0.5f), glm::vec3(0.6f, 0.8f, 0.5f));
    EXPECT_EQ(polyline({{0, 0, 0}, {1, 0, 0}}).planeNormalToward({1, 0}, 2), glm::vec3(1, 0, 2));
}

// A wall item 300 ahead of the launch along +x, facing back, 200 wide and
// 400 tall (z 300 to 700); arcs sampled every quarter frame, in frames.
TEST(MarkupPolyline, ArcReachTimeIsTheFirstQuarterFrameWithinTheMargin) {
    const MarkupItem wall = polyline({{300, -100, 700}, {300, 100, 700}, {300, -100, 300}});
    const glm::vec3 launch(0, 0, 0), forward(1, 0, 0);
    // b = 700 - 158.025 = 541.975 above the launch, a = 300 ahead; the
    // height band is +-200 and the along band 25 + 100.
    // 20 per frame: |20 t - 300| <= 125 from t = 8.75; the height then
    // must be within 225 of 541.975.
    const float g = 5.72443f;
    const float high = wall.arcReachTime(launch, forward, {20, 70}, g, 1, 40, 25);
    ASSERT_GT(high, 0.0f);
    // Brute force in double: the first quarter frame where both hold.
    double expected = -1;
    for (int i = 0; i <= 160 && expected < 0; ++i) {
        const double t = 0.25 * i;
        if (std::fabs(20 * t - 300) <= 125 && std::fabs(70 * t - g / 2 * t * t - 541.975) <= 225) expected = t;
    }
    EXPECT_FLOAT_EQ(high, float(expected));
    // Met before the minimum time: -1, even though it is met again later.
    EXPECT_EQ(wall.arcReachTime(launch, forward, {200, 70}, g, 3, 40, 1000), -1.0f);
    // Never met (too slow to get there in 40 frames).
    EXPECT_EQ(wall.arcReachTime(launch, forward, {1, 70}, g, 1, 40, 25), -1.0f);
}

} // namespace
} // namespace qz::formats
