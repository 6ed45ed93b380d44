// The frame loop's rumble delivery rule, frame by frame.

#include "game/feedback/RumbleDelivery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace qz::game {
namespace {

TEST(RumbleDelivery, SendsOnChangeRefreshesAfter100MsAndStopsOnceWhenQuiet) {
    const struct {
        std::array<float, 2> motors;
        bool vibration;
        bool pointerScreen;
        uint64_t nowMs;
        std::optional<RumbleSend> send;
    } frames[] = {
        {{0, 0}, true, false, 0, std::nullopt},                 // nothing sent yet, nothing to send
        {{0.5f, 0.25f}, true, false, 16, RumbleSend{32768, 16384, 250}},
        {{0.5f, 0.25f}, true, false, 32, std::nullopt},         // unchanged
        {{0.5f, 0.25f}, true, false, 116, std::nullopt},        // 100 ms: not more than 100
        {{0.5f, 0.25f}, true, false, 117, RumbleSend{32768, 16384, 250}}, // refresh
        {{0.5f, 0.75f}, true, false, 120, RumbleSend{32768, 49151, 250}}, // changed
        {{0.5f, 0.75f}, false, false, 130, RumbleSend{0, 0, 0}},          // vibration off: one stop
        {{0.9f, 0.1f}, false, false, 140, std::nullopt},
        {{0.9f, 0.1f}, false, false, 400, std::nullopt},        // zero levels are not refreshed
        {{0.9f, 0.1f}, true, true, 410, std::nullopt},          // a pointer screen on top: still zero
        {{0.5f, 0.75f}, true, false, 420, RumbleSend{32768, 49151, 250}},
        {{1.0f, 0.0f}, true, false, 430, RumbleSend{65535, 0, 250}},
        {{-0.5f, 2.0f}, true, false, 440, RumbleSend{0, 65535, 250}},   // outside 0..1: clamped
        {{std::nanf(""), 0.0f}, true, false, 450, RumbleSend{0, 0, 0}}, // the motors stop: duration 0
        {{0, 0}, true, false, 1000, std::nullopt},
    };
    RumbleDelivery delivery;
    for (const auto& f : frames)
        EXPECT_EQ(delivery.update(f.motors, f.vibration, f.pointerScreen, f.nowMs), f.send) << "at " << f.nowMs;
}

TEST(RumbleDelivery, MotorLevelsRoundToSixteenBits) {
    const struct {
        float strength;
        uint16_t level;
    } cases[] = {{0.0f, 0}, {1.0f / 65535, 1}, {0.5f / 65535, 1}, {0.49f / 65535, 0}, {0.999999f, 65535}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(motorLevel(c.strength), c.level) << c.strength;
}

} // namespace
} // namespace qz::game
