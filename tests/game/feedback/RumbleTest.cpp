// Rumble patterns at play: the handle operations and slot rules, and the
// motor curves against tables worked out by hand from the keys (tick
// lengths and key times are binary fractions, so pattern times are exact).

#include "game/feedback/Rumble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace qz::game {
namespace {

using Keys = std::vector<RumbleKey>;

RumbleChannel channel(int32_t kind, Keys keys, float scale = 1.0f, float bias = 0.0f) {
    return RumbleChannel{kind, bias, scale, std::move(keys)};
}

RumblePattern pattern(std::string name, std::vector<RumbleChannel> channels, bool loop = false, float start = 0.0f,
                      float end = 0.0f) {
    return RumblePattern{std::move(name), loop, start, end, std::move(channels)};
}

Rumble withPatterns(std::vector<RumblePattern> patterns) {
    Rumble r;
    r.setPatterns(std::move(patterns));
    return r;
}

/// Ticks `r` by `dt` once per row and checks both motors.
void expectMotors(Rumble& r, float dt, const std::vector<std::pair<float, float>>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        r.tick(dt);
        EXPECT_NEAR(r.motors()[0], rows[i].first, 1e-6) << "tick " << i + 1;
        EXPECT_NEAR(r.motors()[1], rows[i].second, 1e-6) << "tick " << i + 1;
    }
}

TEST(Rumble, HandlesAreOddFromOneAndNamesMatchWholeWithoutCase) {
    Rumble r = withPatterns({pattern("Engine_Idle", {channel(2, {{0, 1}, {9, 1}})}),
                             pattern("engine_idle", {channel(2, {{0, 0.5f}, {9, 1}})})});
    EXPECT_EQ(r.play("ENGINE_idle", 1, 1), 1u);
    EXPECT_EQ(r.slots()[0].pattern, &r.patterns()[0]) << "the first pattern of that name";
    EXPECT_EQ(r.play("engine_idle", 1, 1), 3u);
    for (const char* miss : {"Engine", "Engine_Idle2", "", "Engine Idle"}) EXPECT_EQ(r.play(miss, 1, 1), 0u) << miss;
    EXPECT_EQ(r.play("engine_IDLE", 1, 1), 5u) << "a miss hands out no handle";
    EXPECT_FALSE(r.playing(0));
    EXPECT_FALSE(r.playing(2));
}

TEST(Rumble, SlotsFillInOrderAndA17thPlayReplacesSlotZero) {
    Rumble r = withPatterns({pattern("a", {channel(2, {{0, 0.1f}, {9, 0}})}, true, 1, 2),
                             pattern("b", {channel(2, {{0, 0.2f}, {9, 0}})})});
    std::vector<uint32_t> handles;
    for (int i = 0; i < 16; ++i) handles.push_back(r.play("a", 1, 1));
    EXPECT_TRUE(r.playing(handles[0]));
    const uint32_t seventeenth = r.play("b", 2, 0.5f);
    EXPECT_FALSE(r.playing(handles[0]));
    EXPECT_TRUE(r.playing(seventeenth));
    EXPECT_EQ(r.slots()[0].handle, seventeenth);
    EXPECT_EQ(r.slots()[0].rate, 2.0f);
    EXPECT_EQ(r.slots()[0].strength, 0.5f);

    r.stop(handles[5]);
    EXPECT_FALSE(r.slots()[5].active);
    EXPECT_EQ(r.slots()[5].pattern, nullptr);
    EXPECT_EQ(r.slots()[5].rate, 1.0f) << "an idle slot is {null, false, false, 0, 1, 1, 0}";
    EXPECT_EQ(r.slots()[5].handle, 0u);
    const uint32_t again = r.play("a", 1, 1);
    EXPECT_EQ(r.slots()[5].handle, again) << "the first inactive slot";
}

TEST(Rumble, HandleOperationsActOnTheirSlotOnly) {
    Rumble r = withPatterns({pattern("loop", {channel(2, {{0, 0.5f}, {9, 0}})}, true, 1, 2),
                             pattern("once", {channel(2, {{0, 0.5f}, {9, 0}})})});
    const uint32_t loop = r.play("loop", 1, 1);
    const uint32_t once = r.play("once", 1, 1);
    EXPECT_TRUE(r.looping(loop));
    EXPECT_FALSE(r.looping(once));
    EXPECT_FALSE(r.looping(99));
    r.release(once);
    EXPECT_FALSE(r.slots()[1].released) << "a pattern that does not loop is left alone";
    r.release(loop);
    EXPECT_TRUE(r.slots()[0].released);
    r.setRate(once, 4);
    r.setStrength(once, 0.25f);
    r.setRate(99, 7);
    EXPECT_EQ(r.slots()[1].rate, 4.0f);
    EXPECT_EQ(r.slots()[1].strength, 0.25f);
    EXPECT_EQ(r.slots()[0].rate, 1.0f);
    r.stop(99);
    EXPECT_TRUE(r.playing(loop) && r.playing(once));

    // A new library empties every slot; pulses and the handle count stay.
    r.pulse(1, 1.0f, 0.5f);
    r.setPatterns({pattern("once", {channel(2, {{0, 0.5f}, {9, 0}})})});
    EXPECT_FALSE(r.playing(loop));
    EXPECT_EQ(r.pulses()[1].strength, 0.5f);
    EXPECT_EQ(r.play("once", 1, 1), 5u);
}

// Linear channels: before the first key the first key's value; between
// keys the line; then scale, bias, the 0..1 clamp and the strength. Motor 1
// is the same keys x 2 - 0.5. At the last key's time the pattern ends.
TEST(Rumble, LinearChannelsFollowTheirKeysThenScaleBiasClampAndStrength) {
    const Keys keys{{0.25f, 0.2f}, {0.75f, 0.8f}, {1.0f, 0.8f}};
    Rumble r = withPatterns({pattern("ramp", {channel(1, keys), channel(1, keys, 2.0f, -0.5f)})});
    const uint32_t h = r.play("ramp", 1, 0.5f);
    expectMotors(r, 0.125f,
                 {{0.1f, 0.0f},      // t 0.125: before key 0
                  {0.1f, 0.0f},      // t 0.25: at key 0 (0.2 x 2 - 0.5 clamps to 0)
                  {0.175f, 0.1f},    // t 0.375: 0.35
                  {0.25f, 0.25f},    // t 0.5: 0.5
                  {0.325f, 0.4f},    // t 0.625: 0.65
                  {0.4f, 0.5f},      // t 0.75: 0.8 (x 2 - 0.5 clamps to 1)
                  {0.4f, 0.5f},      // t 0.875
                  {0.0f, 0.0f}});    // t 1.0: every key reached
    EXPECT_FALSE(r.playing(h));
}

// Step channels take the previous key's value times the strength: no scale,
// bias or clamp (a negative value stays negative: there is no lower clamp).
TEST(Rumble, StepChannelsHoldThePreviousKeyUnscaled) {
    Rumble r = withPatterns(
        {pattern("step", {channel(0, {}), channel(2, {{0, 0.3f}, {0.5f, -0.4f}, {0.75f, 0.1f}}, 5.0f, 1.0f)})});
    r.play("step", 1, 1);
    expectMotors(r, 0.125f, {{0.3f, 0}, {0.3f, 0}, {0.3f, 0}, {-0.4f, 0}, {-0.4f, 0}, {0, 0}});
}

// Loop 0.25..0.75: times past the loop end go back by 0.5; released, the
// pattern runs on to its last key and ends.
TEST(Rumble, LoopsWrapUntilReleasedThenRunOut) {
    Rumble r = withPatterns({pattern("hum", {channel(2, {{0, 0.1f}, {0.5f, 0.6f}, {1.0f, 0.2f}, {1.5f, 0}})}, true,
                                     0.25f, 0.75f)});
    const uint32_t h = r.play("hum", 1, 1);
    const std::vector<std::pair<float, float>> looping{
        {0.125f, 0.1f}, {0.25f, 0.1f}, {0.375f, 0.1f}, {0.5f, 0.6f}, {0.625f, 0.6f}, {0.75f, 0.6f},
        {0.375f, 0.1f}, {0.5f, 0.6f},  {0.625f, 0.6f}, {0.75f, 0.6f}};
    for (const auto& [time, level] : looping) {
        r.tick(0.125f);
        EXPECT_EQ(r.slots()[0].time, time);
        EXPECT_NEAR(r.motors()[0], level, 1e-6) << time;
    }
    r.release(h);
    expectMotors(r, 0.125f, {{0.6f, 0}, {0.2f, 0}, {0.2f, 0}, {0.2f, 0}, {0.2f, 0}, {0, 0}});
    EXPECT_FALSE(r.playing(h));

    // A fast pattern goes back as many loop lengths as it takes.
    const uint32_t fast = r.play("hum", 10, 1);
    const float times[] = {0.75f, 0.5f, 0.75f, 0.5f};
    for (float t : times) {
        r.tick(0.125f);
        EXPECT_EQ(r.slots()[0].time, t);
    }
    EXPECT_TRUE(r.playing(fast));
}

// A loop too short for the time's precision, or a rate that needs millions
// of loop lengths a tick, still comes back inside the loop at once (stepping
// back one length at a time would never end or take seconds).
TEST(Rumble, DegenerateLoopsStillWrapIntoTheLoop) {
    Rumble r = withPatterns({pattern("tiny", {channel(2, {{0, 0.5f}, {2, 0}})}, true, 0.0f, 1e-30f),
                             pattern("wide", {channel(2, {{0, 0.5f}, {2, 0}})}, true, 0.0f, 1.0f)});
    r.play("tiny", 1, 1);
    r.play("wide", 1e9f, 1);
    r.tick(0.125f);
    EXPECT_GE(r.slots()[0].time, 0.0f);
    EXPECT_LE(r.slots()[0].time, 1e-30f);
    EXPECT_GE(r.slots()[1].time, 0.0f);
    EXPECT_LE(r.slots()[1].time, 1.0f);
    EXPECT_EQ(r.motors()[0], 1.0f); // 0.5 + 0.5
}

TEST(Rumble, OnlyTheFirstTwoChannelsThatAreOnTakeMotorsOrEndAPattern) {
    Rumble r = withPatterns({
        pattern("order", {channel(1, {{0, 0.25f}, {1, 0.25f}}), channel(0, {}), channel(2, {{0, 0.5f}, {1, 0}}),
                          channel(1, {})}), // a third channel that is on: never read
        pattern("quiet", {channel(0, {}), channel(0, {{0, 1}})}),
        pattern("other", {channel(9, {{0, 1}, {0.25f, 1}}), channel(2, {{0, 0.75f}, {1, 0}})}),
    });
    const uint32_t order = r.play("order", 1, 1);
    const uint32_t quiet = r.play("quiet", 1, 1);
    r.tick(0.125f);
    EXPECT_EQ(r.motors(), (std::array<float, 2>{0.25f, 0.5f}));
    r.stop(order);
    for (int i = 0; i < 100; ++i) r.tick(0.125f);
    EXPECT_TRUE(r.playing(quiet)) << "channels of kind 0 never end a pattern";
    EXPECT_EQ(r.motors(), (std::array<float, 2>{0, 0}));

    // Another kind takes motor 0 with nothing, and still ends the pattern.
    const uint32_t other = r.play("other", 1, 1);
    r.tick(0.125f);
    EXPECT_EQ(r.motors(), (std::array<float, 2>{0, 0.75f}));
    r.tick(0.125f);
    EXPECT_FALSE(r.playing(other));
}

TEST(Rumble, APatternEndsOnItsFirstChannelWithoutKeysKeepingWhatCameBefore) {
    Rumble r = withPatterns({pattern("first", {channel(2, {})}),
                             pattern("second", {channel(2, {{0, 0.375f}, {1, 0}}), channel(1, {})})});
    const uint32_t first = r.play("first", 1, 1);
    const uint32_t second = r.play("second", 1, 1);
    r.tick(0.125f);
    EXPECT_FALSE(r.playing(first));
    EXPECT_FALSE(r.playing(second));
    EXPECT_EQ(r.motors(), (std::array<float, 2>{0.375f, 0}));
}

TEST(Rumble, PatternsSumAndTheSumIsCappedAtOne) {
    Rumble r = withPatterns({pattern("p", {channel(2, {{0, 0.8f}, {1, 0}})})});
    r.play("p", 1, 1);
    r.play("p", 1, 1);
    r.tick(0.125f);
    EXPECT_EQ(r.motors()[0], 1.0f);
}

// A pulse adds its strength on every tick that leaves time above 0; the
// tick that brings it to 0 or below adds nothing and clears it. A new
// pulse replaces the running one.
TEST(Rumble, PulsesAddWhileTimeIsLeftAndAreReplacedNotAdded) {
    Rumble r;
    r.pulse(0, 0.3f, 0.7f);
    r.pulse(1, 0.25f, 0.5f);
    r.pulse(2, 9.0f, 1.0f); // no such motor
    expectMotors(r, 0.125f, {{0.7f, 0.5f}, {0.7f, 0}, {0, 0}});
    EXPECT_EQ(r.pulses()[0].timeLeft, 0.0f);
    EXPECT_EQ(r.pulses()[0].strength, 0.0f);
    r.pulse(1, 1.0f, 0.5f);
    r.pulse(1, 0.2f, 0.25f);
    expectMotors(r, 0.125f, {{0, 0.25f}, {0, 0}});
}

} // namespace
} // namespace qz::game
