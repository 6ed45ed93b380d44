#include "game/camera/SplinePath.h"

#include "CameraTestKit.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <vector>

namespace qz::game {
namespace {

using camtest::expectVec;
using camtest::key;

formats::SegmentTrack threeKeys(uint32_t mode) {
    formats::SegmentTrack t;
    t.mode = mode;
    t.segments = {key({0, 0, 0}, {300, 0, 0}, 0.0f), key({100, 100, 0}, {0, 300, 0}, 1.0f),
                  key({200, 100, 50}, {100, 0, 0}, 2.0f)};
    return t;
}

formats::SplineEvent event(int32_t kind, uint32_t argument, float a, float b = 0.0f) {
    return {kind, argument, a, b};
}

/// Records what the followers hand out.
struct Sink final : SplineEvents {
    std::vector<formats::SplineEvent> path, target;
    void pathEvent(const formats::SplineEvent& e) override { path.push_back(e); }
    void targetEvent(const formats::SplineEvent& e) override { target.push_back(e); }
};

// Segment lengths and Hermite points from a double-precision Python
// evaluation (128 chords per segment).
TEST(SplinePath, ConstantSpeedLengthsAndHermitePoints) {
    const formats::SegmentTrack t = threeKeys(2);
    SplinePathState s;
    s.reset(t, {10, 20, 30}, 0.0f, {});
    ASSERT_EQ(s.segmentLengths.size(), 2u);
    EXPECT_NEAR(s.segmentLengths[0], 180.21301, 2e-3);
    EXPECT_NEAR(s.segmentLengths[1], 157.60434, 2e-3);
    EXPECT_NEAR(s.totalLength, 180.21301 + 157.60434, 4e-3);
    expectVec(s.position, {10, 20, 30}, 1e-3f);
    expectVec(hermitePoint({0, 0, 0}, {300, 0, 0}, {0, 300, 0}, {100, 100, 0}, 0.25f), {57.8125f, 1.5625f, 0.0f}, 1e-3f);
    expectVec(hermitePoint({0, 0, 0}, {300, 0, 0}, {0, 300, 0}, {100, 100, 0}, 0.8f), {99.2f, 51.2f, 0.0f}, 1e-3f);
    // A duration given at the reset replaces the track's.
    s.reset(t, {}, 4.0f, {});
    EXPECT_EQ(s.duration, 4.0f);
}

TEST(SplinePath, ConstantSpeedWalksTheLengthPerTick) {
    formats::SegmentTrack t = threeKeys(2);
    t.value72 = 1.0f;
    SplinePathState s;
    s.reset(t, {}, 0.0f, {});
    Sink sink;
    const SplineStep step{0.25f, {}, &sink};
    ASSERT_TRUE(s.advance(step, true)); // a quarter of the total length
    EXPECT_EQ(s.segment, 0u);
    EXPECT_NEAR(s.u * s.segmentLengths[0], 0.25f * s.totalLength, 0.01f);
    ASSERT_TRUE(s.advance(step, true));
    EXPECT_EQ(s.segment, 0u);
    EXPECT_NEAR(s.u * s.segmentLengths[0], 0.5f * s.totalLength, 0.01f);
    ASSERT_TRUE(s.advance(step, true)); // past the first segment
    EXPECT_EQ(s.segment, 1u);
    EXPECT_NEAR(s.segmentLengths[0] + s.u * s.segmentLengths[1], 0.75f * s.totalLength, 0.01f);
    s.advance(step, true);
    s.advance(step, true);
    EXPECT_EQ(s.state, SplinePathState::kFinished);
    expectVec(s.position, {200, 100, 50}, 1e-3f);

    // Duration 0: the whole way in one tick.
    t.value72 = 0.0f;
    s.reset(t, {}, 0.0f, {});
    ASSERT_TRUE(s.advance({1.0f / 60.0f, {}, &sink}, true));
    EXPECT_EQ(s.state, SplinePathState::kFinished);
    EXPECT_EQ(s.segment, 2u);
    expectVec(s.position, {200, 100, 50}, 1e-3f);
}

TEST(SplinePath, TimedSegmentsAtPlayerKeysAndDegenerateTimes) {
    formats::SegmentTrack t = threeKeys(1);
    SplinePathState s;
    s.reset(t, {}, 0.0f, {});
    Sink sink;
    s.time = 0.5f;
    ASSERT_TRUE(s.advance({0.0f, {}, &sink}, true));
    expectVec(s.position, hermitePoint({0, 0, 0}, {300, 0, 0}, {0, 300, 0}, {100, 100, 0}, 0.5f), 1e-3f);
    // Before the first key's time: negative u, not clamped.
    t.segments[0].value = 1.0f;
    t.segments[1].value = 2.0f;
    t.segments[2].value = 3.0f;
    s.reset(t, {}, 0.0f, {});
    ASSERT_TRUE(s.advance({0.0f, {}, &sink}, true));
    EXPECT_FLOAT_EQ(s.u, -1.0f);
    expectVec(s.position, hermitePoint({0, 0, 0}, {300, 0, 0}, {0, 300, 0}, {100, 100, 0}, -1.0f), 1e-3f);
    // An end time not after the start: u = 1, at the segment's end key.
    t.segments[1].value = 1.0f;
    s.reset(t, {}, 0.0f, {});
    ASSERT_TRUE(s.advance({0.5f, {}, &sink}, true));
    expectVec(s.position, {100, 100, 0}, 1e-3f);
    // An at-player key stands where the player is.
    t = threeKeys(1);
    t.segments[1].flag = true;
    s.reset(t, {5, 5, 5}, 0.0f, {});
    s.time = 1.0f;
    ASSERT_TRUE(s.advance({0.0f, {-40, 7, 2}, &sink}, true));
    expectVec(s.position, {-40, 7, 2}, 1e-3f);
    // A stretched timed track scales its key times.
    s.reset(threeKeys(1), {}, 4.0f, {});
    EXPECT_FLOAT_EQ(s.timeScale, 2.0f);
}

TEST(SplinePath, EasedSegmentsReshapeU) {
    formats::SegmentTrack t = threeKeys(3);
    for (size_t i = 0; i < 64; ++i) t.segments[0].table[i] = uint16_t(i * i * 16); // 0 ... 63504
    SplinePathState s;
    s.reset(t, {}, 0.0f, {});
    s.time = 0.5f; // x = 31.5: halfway between 15376 and 16384, truncated
    ASSERT_TRUE(s.advance({0.0f, {}, nullptr}, true));
    EXPECT_FLOAT_EQ(s.u, 15880.0f / 65535.0f);
}

TEST(SplinePath, HoldsAtTheFirstKeyThenResumes) {
    formats::SegmentTrack t = threeKeys(1);
    t.segments[0].events = {event(3, 0, 2.0f)};
    SplinePathState s;
    s.reset(t, {}, 0.0f, {});
    Sink sink;
    const SplineStep step{1.0f / 60.0f, {}, &sink};
    EXPECT_FALSE(s.handleEvents(step, true)); // what the camera's pending-event round does
    ASSERT_EQ(s.state, SplinePathState::kHolding);
    int held = 0;
    while (s.state == SplinePathState::kHolding && held < 1000) {
        ASSERT_TRUE(s.advance(step, true));
        expectVec(s.position, {0, 0, 0}, 1e-3f);
        ++held;
    }
    EXPECT_NEAR(held, 120, 1); // 2 s of 1/60 s ticks; the tick that ends it does not move
    EXPECT_EQ(s.time, 0.0f);
    ASSERT_TRUE(s.advance(step, true)); // at time 0 still the first key
    ASSERT_TRUE(s.advance(step, true));
    EXPECT_GT(glm::length(s.position), 0.0f);
}

TEST(SplinePath, EventsGoToTheSinkAndAPathEventStopsTheStep) {
    formats::SegmentTrack t = threeKeys(1);
    t.segments[1].events = {event(1, 4, 0.0f), event(2, 0, 0.0f)};
    SplinePathState s;
    s.reset(t, {}, 0.0f, {});
    Sink sink;
    s.time = 1.5f;
    EXPECT_FALSE(s.advance({0.0f, {}, &sink}, true)); // entering key 1 chains
    ASSERT_EQ(sink.path.size(), 1u);
    EXPECT_EQ(sink.path[0].bits, 4u);
    // The target hands both out and goes on.
    s.reset(t, {}, 0.0f, {});
    s.time = 1.5f;
    EXPECT_TRUE(s.advance({0.0f, {}, &sink}, false));
    EXPECT_EQ(sink.target.size(), 2u);
    // One key: finished at once, its events handled.
    formats::SegmentTrack one;
    one.segments = {key({1, 2, 3}, {}, 0.0f)};
    one.segments[0].events = {event(2, 0, 0.0f)};
    s.reset(one, {}, 0.0f, {});
    sink.path.clear();
    EXPECT_FALSE(s.advance({0.1f, {}, &sink}, true));
    EXPECT_EQ(s.state, SplinePathState::kFinished);
    expectVec(s.position, {1, 2, 3}, 1e-3f);
    EXPECT_EQ(sink.path.size(), 1u);
    // At most 64 events a call.
    formats::SegmentTrack many = threeKeys(1);
    many.segments[0].events.assign(100, event(9, 0, 0.0f));
    s.reset(many, {}, 0.0f, {});
    s.handleEvents({0.0f, {}, &sink}, true);
    EXPECT_EQ(s.eventCursor, 64u);
}

} // namespace
} // namespace qz::game
