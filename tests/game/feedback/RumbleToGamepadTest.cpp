// The rumble on its way out: a playing pattern, the delivery rule and the
// game's open gamepads, down to the levels a virtual controller's rumble
// receives from the platform layer.

#include "game/feedback/Rumble.h"
#include "game/feedback/RumbleDelivery.h"
#include "sdl/SdlGameEvents.h"
#include "sdl/SdlGamepads.h"
#include "support/process/VirtualGamepad.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

class RumbleToGamepad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(app::sdl::initGamepads()) << app::sdl::lastError(); }
    static void TearDownTestSuite() { app::sdl::shutDown(); }

    /// Opens every gamepad whose arrival is queued.
    static void openArrived(app::sdl::GamepadSet& pads) {
        app::sdl::GameEvent e;
        while (app::sdl::pollGameEvent(e, pads)) {
        }
    }
};

TEST_F(RumbleToGamepad, TheVirtualPadReceivesTheDeliveredLevels) {
    app::sdl::GamepadSet pads;
    testkit::VirtualGamepad pad("qz rumble pad");
    openArrived(pads);
    ASSERT_EQ(pads.size(), 1u);

    Rumble rumble;
    rumble.setPatterns({{"hit", false, 0, 0,
                         {{2, 0, 1, {{0, 0.5f}, {0.25f, 0.75f}, {0.5f, 0}}}, {1, 0, 1, {{0, 1}, {0.5f, 0}}}}}});
    rumble.play("hit", 1, 1);
    RumbleDelivery delivery;
    uint64_t now = 0;
    const auto frame = [&](bool vibration) {
        rumble.tick(0.125f);
        now += 125;
        if (const auto send = delivery.update(rumble.motors(), vibration, false, now))
            pads.rumble(send->low, send->high, send->durationMs);
        return pad.rumble();
    };
    // t 0.125: step 0.5, line 1 - 0.125 x 2 = 0.75.
    auto got = frame(true);
    EXPECT_EQ(got.low, 32768);
    EXPECT_EQ(got.high, 49151);
    EXPECT_EQ(got.calls, 1);
    // t 0.25: step 0.75, line 0.5.
    got = frame(true);
    EXPECT_EQ(got.low, 49151);
    EXPECT_EQ(got.high, 32768);
    // Vibration off: one stop with zero levels, then nothing more.
    got = frame(false);
    EXPECT_EQ(got.low, 0);
    EXPECT_EQ(got.high, 0);
    const int calls = got.calls;
    EXPECT_EQ(frame(false).calls, calls);
}

} // namespace
} // namespace qz::game
