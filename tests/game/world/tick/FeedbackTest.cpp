#include "TickFixture.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

using test::TickWorld;

RumbleChannel channel(int kind, std::vector<std::pair<float, float>> keys, float scale = 1.0f, float bias = 0.0f) {
    return RumbleChannel{kind, scale, bias, std::move(keys)};
}

TEST(Rumble, ChannelsFeedTheTwoMotorsUntilTheLastKey) {
    TickWorld t;
    RumbleEffect effect;
    effect.channels = {channel(0, {{0, 1}, {9, 1}}),               // kind 0: skipped
                       channel(1, {{0, 0}, {0.51f, 0.51f}}, 2.0f, 0.1f), // ramp: motor 0
                       channel(2, {{0, 0.3f}, {0.25f, 0.8f}, {0.51f, 0.8f}})}; // step: motor 1
    t.world.rumbleEffects = {effect};
    t.world.rumbleSlots[3] = RumbleSlot{&t.world.rumbleEffects[0], true, false, 0.0f, 1.0f, 0.5f};
    t.ticks(6);
    const double time = 6.0 / 60.0;
    EXPECT_NEAR(t.world.motors[0], std::min(1.0, time * 2.0 + 0.1) * 0.5, 1e-5);
    EXPECT_NEAR(t.world.motors[1], 0.3 * 0.5, 1e-6);
    t.ticks(24); // time 0.5: still before the last keys
    EXPECT_NEAR(t.world.motors[0], 0.5, 1e-5); // clamped to 1, then the slot's scale
    EXPECT_NEAR(t.world.motors[1], 0.4, 1e-6);
    t.ticks(1); // past the last key: the slot ends and adds nothing on this tick
    EXPECT_EQ(t.world.motors[0], 0.0f);
    EXPECT_EQ(t.world.motors[1], 0.0f);
    EXPECT_FALSE(t.world.rumbleSlots[3].active);
    EXPECT_EQ(t.world.rumbleSlots[3].effect, nullptr);
}

TEST(Rumble, LoopsWhileNotHeldAndPulsesCountDown) {
    TickWorld t;
    RumbleEffect loop;
    loop.looping = true;
    loop.loopStart = 0.2f;
    loop.loopEnd = 0.4f;
    loop.channels = {channel(2, {{0, 0.9f}, {1, 0.9f}})};
    t.world.rumbleEffects = {loop};
    t.world.rumbleSlots[0] = RumbleSlot{&t.world.rumbleEffects[0], true, false, 0.0f, 1.0f, 1.0f};
    t.world.rumbleSlots[1] = RumbleSlot{&t.world.rumbleEffects[0], true, true, 0.0f, 3.0f, 1.0f}; // held: no loop
    t.world.rumblePulses.timers = {0.04f, 0.0f};
    t.world.rumblePulses.levels = {0.7f, 0.6f};
    t.world.tick({});
    EXPECT_EQ(t.world.motors[0], 1.0f); // 0.9 + 0.9 + 0.7, limited to 1
    EXPECT_EQ(t.world.motors[1], 0.0f); // a pulse with no time left adds nothing
    t.ticks(2);
    EXPECT_EQ(t.world.rumblePulses.timers[0], 0.0f);
    EXPECT_EQ(t.world.rumblePulses.levels[0], 0.0f);
    t.ticks(100);
    EXPECT_TRUE(t.world.rumbleSlots[0].active);
    EXPECT_GE(t.world.rumbleSlots[0].time, 0.2f);
    EXPECT_LE(t.world.rumbleSlots[0].time, 0.4f);
    EXPECT_FALSE(t.world.rumbleSlots[1].active); // ran past its last key at speed 3
    EXPECT_NEAR(t.world.motors[0], 0.9, 1e-6);
}

TEST(CameraShake, SlotsSampleSevenChannelsAndEndAtTheirDuration) {
    TickWorld t;
    std::vector<std::string> calls;
    t.world.services.sampleChannel = [&](const ShakeDefinition&, int channel, float e, float progress, float scale) {
        calls.push_back(std::to_string(channel) + " " + test::fmt(e) + " " + test::fmt(progress));
        return float(channel) * scale;
    };
    const ShakeDefinition shake;
    t.world.shaker.slots[2] = ShakeSlot{&shake, 0.0f, 0.025f, {}};
    t.world.tick({});
    const std::vector<std::string> first{"0 0 0", "1 0 0", "2 0 0", "4 0 0", "5 0 0", "3 0 0", "6 0 0"};
    EXPECT_EQ(calls, first);
    EXPECT_NEAR(t.world.shaker.offset.y, 3.1605, 1e-5);
    EXPECT_NEAR(t.world.shaker.offset.z, 2 * 3.1605, 1e-5);
    EXPECT_NEAR(t.world.shaker.angles[0], 4 * 0.017453292, 1e-7);
    EXPECT_NEAR(t.world.shaker.angles[3], 6 * 0.017453292, 1e-7);
    calls.clear();
    t.world.tick({});
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0], "0 0.0166667 0.666667");
    EXPECT_NEAR(t.world.shaker.previousAngles[0], 4 * 0.017453292, 1e-7);
    calls.clear();
    t.world.tick({}); // elapsed 2/60 >= 0.025: cleared
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(t.world.shaker.slots[2].shake, nullptr);
    EXPECT_EQ(t.world.shaker.offset, glm::vec3(0.0f));
    EXPECT_NEAR(t.world.shaker.previousOffset.y, 3.1605, 1e-5);
}

} // namespace
} // namespace qz::game
