// The World's rumble and camera shakes: ticked once per world tick with
// 1/60 s whatever the time scale, and driven by scripts through the
// runtime's feedback slot.

#include "TickFixture.h"

#include <gtest/gtest.h>

#include <bit>

namespace qz::game {
namespace {

using test::TickWorld;

script::Member named(std::string text, float rate, float strength) {
    script::Member m;
    m.name = std::move(text);
    m.words[1] = std::bit_cast<uint32_t>(rate);
    m.words[2] = std::bit_cast<uint32_t>(strength);
    return m;
}

CameraShake steadyShake() {
    CameraShake shake;
    for (CameraShake::Channel& c : shake.channels) {
        c.envelope.fill(255);
        c.amplitude = 1.0f;
        c.period = 0.2f;
    }
    return shake;
}

// Slowed time (a tenth) and a stopped world do not slow the feedback: a
// rumble key at 0.25 s is passed after 15 ticks and the pattern then ends
// at 0.5 s; a 0.1 s shake samples 6 ticks.
TEST(WorldFeedback, RumbleAndShakesTickWithRealTimeWhateverTheTimeScale) {
    TickWorld t;
    t.world.rampTimeScale(false, 0.1f, -1);
    t.world.rampTimeScale(true, 0.01f, -1);
    t.world.feedback().rumble().setPatterns({{"p", false, 0, 0, {{2, 0, 1, {{0, 0.25f}, {0.25f, 0.5f}, {0.5f, 0}}}}}});
    t.world.feedback().shaker().setShakes({{3, steadyShake()}});
    const uint32_t h = t.world.feedback().rumble().play("p", 1, 1);
    t.world.feedback().shaker().start(3, 0.1f);
    t.ticks(1);
    EXPECT_EQ(t.world.feedback().rumble().motors()[0], 0.25f);
    EXPECT_EQ(t.world.feedback().shaker().current(), ShakeValues{}) << "time 0";
    EXPECT_EQ(t.world.feedback().shaker().slots()[0].elapsed, 1.0f / 60.0f);
    t.ticks(1);
    EXPECT_NE(t.world.feedback().shaker().current(), ShakeValues{});
    t.ticks(13);
    EXPECT_EQ(t.world.feedback().rumble().motors()[0], 0.5f);
    EXPECT_EQ(t.world.feedback().shaker().slots()[0].shake, nullptr);
    t.ticks(15);
    EXPECT_FALSE(t.world.feedback().rumble().playing(h));
}

TEST(WorldFeedback, ScriptsReachTheRumbleAndTheShakerThroughTheFeedbackSlot) {
    TickWorld t;
    t.world.feedback().rumble().setPatterns({{"Buzz", true, 0, 1, {{2, 0, 1, {{0, 0.5f}, {2, 0}}}}}});
    t.world.feedback().shaker().setShakes({{3, steadyShake()}});
    const script::Callables& slots = t.world.script().callables();
    const uint64_t key = uint64_t(12) << 32 | 8;
    unsigned out = 0;
    EXPECT_TRUE(slots.feedback(false, key, named("buzz", 1, 0.5f), 0, 1, {}, out));
    EXPECT_EQ(t.world.feedback().rumbleHandles().at(key), 1u);
    EXPECT_TRUE(slots.feedback(false, key, named("buzz", 0, 0), 0, 6, {}, out));
    EXPECT_EQ(out, 1u);
    const std::vector<script::vm::Value> duration{script::vm::Value::makeNumber(std::bit_cast<int32_t>(0.5f))};
    EXPECT_TRUE(slots.feedback(true, key, named("", 0, 0), 3, 0, duration, out));
    EXPECT_EQ(t.world.feedback().shaker().slots()[0].id, 3u);
    EXPECT_FALSE(slots.feedback(false, key, named("buzz", 0, 0), 0, 12, {}, out));
    t.ticks(1);
    EXPECT_EQ(t.world.feedback().rumble().motors()[0], 0.25f);
}

} // namespace
} // namespace qz::game
