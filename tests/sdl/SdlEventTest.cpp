#include "sdl/SdlEvent.h"

#include "sdl/SdlGamepad.h"
#include "sdl/SdlGamepads.h"
#include "support/process/VirtualGamepad.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qz::app::sdl {
namespace {

class EventQueue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initGamepads()) << lastError(); }
    static void TearDownTestSuite() { shutDown(); }

    static std::vector<Event> drain() {
        std::vector<Event> events;
        Event e;
        while (pollEvent(e))
            if (e.kind != Event::Kind::Other) events.push_back(e);
        return events;
    }
};

// Button events come from opened gamepads only, named by their instance id.
TEST_F(EventQueue, GamepadButtonsOfAnOpenedPadArriveWithTheirNumberAndDirection) {
    drain();
    testkit::VirtualGamepad pad("qz test pad");
    std::unique_ptr<SdlGamepad> opened;
    for (const Event& e : drain())
        if (e.kind == Event::Kind::GamepadAdded) opened = SdlGamepad::open(e.device);
    ASSERT_TRUE(opened);
    drain();
    pad.setButton(gamepad_button::kStart, true);
    pad.setButton(gamepad_button::kStart, false);
    pad.setButton(0, true);
    const std::vector<Event> got = drain();
    ASSERT_EQ(got.size(), 3u);
    const std::pair<int32_t, bool> expected[] = {{gamepad_button::kStart, true}, {gamepad_button::kStart, false}, {0, true}};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, Event::Kind::GamepadButton) << i;
        EXPECT_EQ(got[i].device, opened->instanceId()) << i;
        EXPECT_EQ(got[i].button, expected[i].first) << i;
        EXPECT_EQ(got[i].down, expected[i].second) << i;
    }
}

} // namespace
} // namespace qz::app::sdl
