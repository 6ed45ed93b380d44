// The loop's arithmetic: the fixed-tick clock, the exit statistics, the
// call list of "--report-objects" and the pad feedback commands.
#include "app/game/CallReport.h"
#include "app/game/PadFeedback.h"
#include "app/game/RunStats.h"
#include "app/game/TickClock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace qz::app {
namespace {

std::vector<int32_t> ticksAt(double renderHz, int frames) {
    TickClock clock;
    std::vector<int32_t> out;
    for (int i = 0; i < frames; ++i) out.push_back(clock.advance(frameSeconds(renderHz, 0, 0)));
    return out;
}

TEST(TickClock, FixedFrameRates) {
    EXPECT_EQ(ticksAt(60, 5), (std::vector<int32_t>{1, 1, 1, 1, 1})) << "no rounding loss";
    EXPECT_EQ(ticksAt(30, 3), (std::vector<int32_t>{2, 2, 2}));
    EXPECT_EQ(ticksAt(120, 4), (std::vector<int32_t>{0, 1, 0, 1}));
    // 1/7 s is 8.57 ticks: 8 run, the rest kept; the next frame's 9.14 runs
    // 8 and drops the excess.
    EXPECT_EQ(ticksAt(7, 4), (std::vector<int32_t>{8, 8, 8, 8}));
    // Sixty thousand frames at 60 Hz: still exactly one tick each.
    const std::vector<int32_t> many = ticksAt(60, 60000);
    EXPECT_EQ(std::count(many.begin(), many.end(), 1), 60000);
}

TEST(TickClock, LongFramesDropTimeBeyondEightTicks) {
    TickClock clock;
    EXPECT_EQ(clock.advance(0.2), 8); // 12 ticks' worth
    EXPECT_EQ(clock.accumulator, 0.0);
    EXPECT_EQ(clock.advance(8.0 / 60.0 + 0.004), 8) << "exactly 8 keeps the remainder";
    EXPECT_NEAR(clock.accumulator, 0.004, 1e-12);
    EXPECT_NEAR(clock.alpha(), 0.24, 1e-9);
    clock.accumulator = 0.0;
    EXPECT_EQ(clock.advance(9.0 / 60.0), 8);
    EXPECT_EQ(clock.accumulator, 0.0) << "9 ticks' worth empties it";
    EXPECT_EQ(clock.advance(-1.0), 0) << "negative frame time counts as 0";
    EXPECT_EQ(clock.accumulator, 0.0);
    EXPECT_EQ(clock.advance(frameSeconds(1e-300, 0, 0)), 8) << "more ticks than an integer holds";
    EXPECT_EQ(clock.accumulator, 0.0);
}

TEST(TickClock, MeasuredFrameTime) {
    EXPECT_DOUBLE_EQ(frameSeconds(0, 3'000'000'000ull, 1'000'000'000ull), 2.0);
    EXPECT_DOUBLE_EQ(frameSeconds(50, 3'000'000'000ull, 1'000'000'000ull), 0.02);
}

TEST(RunStats, MeanMedianP95AndMax) {
    const double one[] = {4.0};
    const SampleStats a = sampleStats(one);
    EXPECT_EQ(a.mean, 4.0);
    EXPECT_EQ(a.median, 4.0);
    EXPECT_EQ(a.p95, 4.0);
    EXPECT_EQ(a.max, 4.0);
    const double even[] = {4.0, 1.0, 3.0, 2.0};
    EXPECT_EQ(sampleStats(even).median, 3.0) << "the upper middle value";
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    const SampleStats h = sampleStats(hundred);
    EXPECT_EQ(h.p95, 96.0); // sorted[95]
    EXPECT_EQ(h.max, 100.0);
    EXPECT_DOUBLE_EQ(h.mean, 50.5);
    EXPECT_EQ(sampleStats({}).count, 0u);
}

TEST(RunStats, ReportLines) {
    EXPECT_EQ(frameTimeLine({}), "");
    EXPECT_EQ(tickTimeLine({}, {}), "");
    const double frames[] = {16.0, 17.0};
    EXPECT_EQ(frameTimeLine(frames), "qz-game: frame time mean 16.500 ms p95 17.000 ms max 17.000 ms (2 frames)\n");
    const double ticks[] = {1.0, 2.0, 3.0, 6.0};
    EXPECT_EQ(tickTimeLine(ticks, {2.0, 4.0, 8.0}),
              "qz-game: tick time mean 3.000 ms median 3.000 ms p95 6.000 ms, script 0.500 ms, physics 1.000 ms, "
              "player 2.000 ms (4 ticks)\n");
}

TEST(CallList, RecordsListedCallsOnceInFirstSeenOrder) {
    const int32_t listed[] = {7};
    CallList list;
    EXPECT_EQ(list.line(), "qz-game: calls none\n");
    for (int i = 0; i < 3; ++i) list.observe(listed, 7, 12, 3);
    list.observe(listed, 12, 7, 3);
    list.observe(listed, 12, 13, 3); // neither listed
    list.observe(listed, 7, 12, 4);
    EXPECT_EQ(list.calls, (std::vector<RecordedCall>{{12, 3}, {7, 3}, {12, 4}}));
    EXPECT_EQ(list.line(), "qz-game: calls 12:3 7:3 12:4\n");
}

/// An effects command with its 16-bit fields type, index, segment, count.
fx::Command command(int16_t type, uint16_t index, uint16_t segment, uint16_t count) {
    fx::Command c;
    c.type = type;
    c.index = index;
    c.segment = segment;
    c.count = count;
    return c;
}

struct PadCase {
    const char* name;
    fx::Command command;
    glm::vec3 position;
    int32_t owner;
    bool weaponEffects;
    std::array<float, 2> timers;
    std::array<float, 2> levels;
};

TEST(PadFeedback, MotorCommands) {
    const fx::Command left = command(14, 1, 30, 0);
    const fx::Command right = command(15, 51, 60, 0);
    const fx::Command near = command(16, 255, 15, 0);
    const fx::Command gated = command(14, 1, 30, 1);
    const fx::Command other = command(17, 255, 30, 0);
    const glm::vec3 here(0.0f);
    const PadCase cases[] = {
        {"left motor, 1 s", left, here, 0, false, {1.0f, 0}, {1.0f, 0}},
        {"right motor at 51/255", right, here, 0, false, {0, 2.0f}, {0, 0.2f}},
        {"distance-scaled", near, {2000, 0, 0}, 0, false, {0, 0.5f}, {0, 241.0f / 255.0f}},
        {"too far", near, {7999.5f, 0, 0}, 0, false, {0, 0}, {0, 0}}, // v = 1 x s: nothing below 8000
        {"gated without the weapon effects", gated, here, 0, false, {0, 0}, {0, 0}},
        {"gated with the weapon effects", gated, here, 0, true, {1.0f, 0}, {1.0f, 0}},
        {"never gated for owner -2", gated, here, kUngatedOwner, false, {1.0f, 0}, {1.0f, 0}},
        {"other types do nothing", other, here, kUngatedOwner, false, {0, 0}, {0, 0}},
    };
    for (const PadCase& c : cases) {
        std::array<float, 2> timers{}, levels{};
        const auto pulse = [&](int motor, float seconds, float level) {
            timers[size_t(motor)] = seconds;
            levels[size_t(motor)] = level;
        };
        PadFeedbackTarget target{pulse, glm::vec3(0.0f), c.weaponEffects, {}};
        applyPadCommand(c.command, c.owner, c.position, target);
        for (int m = 0; m < 2; ++m) {
            EXPECT_NEAR(timers[size_t(m)], c.timers[size_t(m)], 1e-5) << c.name << " motor " << m;
            EXPECT_NEAR(levels[size_t(m)], c.levels[size_t(m)], 1e-6) << c.name << " motor " << m;
        }
    }
}

TEST(PadFeedback, RumblePatternsAreForwardedUnchanged) {
    fx::Command c = command(13, 1, 0, 0);
    c.name = "pistol_fire";
    c.values[0] = 0.5f;
    c.values[1] = 2.0f;
    std::vector<std::tuple<std::string, float, float>> played;
    PadFeedbackTarget target{{}, glm::vec3(0.0f), false, [&](std::string_view name, float rate, float strength) {
                                 played.emplace_back(std::string(name), rate, strength);
                             }};
    applyPadCommand(c, 0, glm::vec3(0.0f), target); // gated: its second field is set
    EXPECT_TRUE(played.empty());
    target.playerWeaponEffects = true;
    applyPadCommand(c, 0, glm::vec3(0.0f), target);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], std::make_tuple(std::string("pistol_fire"), 0.5f, 2.0f));
}

} // namespace
} // namespace qz::app
