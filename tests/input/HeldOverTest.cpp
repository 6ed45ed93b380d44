#include "input/HeldOver.h"

#include "input/ActionNames.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

TEST(HeldOver, AButtonDownAsPlayResumesIsKeptUntilReleased) {
    // Drop and sprint down when the menu closed, the stick pushed: drop
    // stays held for two more ticks, sprint is let go at once.
    HeldOver held;
    game::Actions resumed;
    resumed.drop = resumed.sprint = true;
    resumed.forward = 1.0f;
    held.latch(resumed);

    struct Tick {
        bool drop, sprint, jump;
        bool dropSeen, sprintSeen, jumpSeen;
    };
    const Tick ticks[] = {
        {true, true, false, false, false, false}, // the tick play resumes on
        {true, false, true, false, false, true},  // sprint released; a new jump press passes
        {true, true, true, false, true, true},    // sprint pressed again: a fresh press
        {false, true, true, false, true, true},   // drop released
        {true, true, true, true, true, true},     // drop pressed again acts
    };
    for (size_t i = 0; i < std::size(ticks); ++i) {
        game::Actions a = resumed;
        a.drop = ticks[i].drop;
        a.sprint = ticks[i].sprint;
        a.jump = ticks[i].jump;
        held.filter(a);
        EXPECT_EQ(a.drop, ticks[i].dropSeen) << i;
        EXPECT_EQ(a.sprint, ticks[i].sprintSeen) << i;
        EXPECT_EQ(a.jump, ticks[i].jumpSeen) << i;
        EXPECT_EQ(a.forward, 1.0f) << "the axes always pass";
    }
}

TEST(HeldOver, EveryButtonOfTheRecordIsHeldBack) {
    // Each of the record's buttons, down alone as play resumes, is cleared
    // on that tick and passes once released and pressed again.
    for (const ScriptWord& w : kScriptWords) {
        if (!w.button) continue;
        HeldOver held;
        game::Actions a;
        a.*w.button = true;
        held.latch(a);
        game::Actions resumed = a;
        held.filter(resumed);
        EXPECT_FALSE(resumed.*w.button) << w.word;
        game::Actions released;
        held.filter(released);
        game::Actions again = a;
        held.filter(again);
        EXPECT_TRUE(again.*w.button) << w.word;
    }
}

} // namespace
} // namespace qz::app
