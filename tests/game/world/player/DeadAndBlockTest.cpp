#include "PlayerRig.h"

#include <gtest/gtest.h>

namespace qz::game::test {
namespace {

/// What the dead and the block states do with their clip and the body:
/// only the clip's time runs on; its root motion and turn, the stick, the
/// buttons, the velocity and missing ground leave the player where it is,
/// and neither state ends when its clip does.
TEST(DeadAndBlock, OnlyTheClipTimeRuns) {
    struct Case {
        int state;
        bool floor;       ///< ground under the feet
        bool loop;
        float speed;
        double timeAfter; ///< clipTime after 90 ticks (the clip lasts 1 s)
    };
    const Case cases[] = {
        {player_state::kDead, true, false, 1.0f, 1.0},   // stops at its end
        {player_state::kDead, false, false, 1.0f, 1.0},  // no fall without ground
        {player_state::kBlock, true, false, 0.5f, 0.75}, // at its own speed
        {player_state::kBlock, true, true, 1.0f, 1.5},   // a looping block clip runs on
        {player_state::kBlock, false, true, 2.0f, 3.0},
    };
    for (const Case& c : cases) {
        PlayerRig r;
        if (c.floor) r.setMesh(bigFloor());
        // A clip that walks 600 units a second forward and turns 2 rad a second.
        anim::Clip clip = forwardClip(600.0f);
        for (int i = 0; i < 30; ++i) clip.tracks[0].channels[2].push_back(2.0f * float(i + 1) / 30.0f);
        r.addClip("death_toknee", clip);
        r.s().state = c.state;
        r.s().position = {10, 20, 30};
        r.s().yaw = 0.5f;
        r.s().velocity = {300, 0, -100};
        r.player.playClip("death_toknee", c.loop, false, c.speed);
        for (int i = 0; i < 90; ++i) {
            // The stick forward and the buttons toggling every tick.
            const bool press = i % 2 == 0;
            r.ticks(1, Actions{.forward = 1.0f, .jump = press, .drop = !press, .sprint = true}, {1, 0});
        }
        const std::string what = std::string(playerStateName(c.state)) + (c.floor ? " on ground" : " in the air");
        EXPECT_EQ(r.s().state, c.state) << what;
        EXPECT_EQ(r.s().position, glm::vec3(10, 20, 30)) << what;
        EXPECT_EQ(r.s().yaw, 0.5f) << what;
        EXPECT_EQ(r.s().velocity, glm::vec3(300, 0, -100)) << what;
        EXPECT_EQ(r.s().clip, "death_toknee") << what;
        EXPECT_NEAR(r.s().clipTime, c.timeAfter, 1e-5) << what;
        EXPECT_EQ(r.player.clipDone(), !c.loop && c.timeAfter >= 1.0) << what;
    }
}

TEST(DeadAndBlock, AMissingClipNeitherEndsTheStateNorMovesItsTime) {
    for (const int state : {player_state::kDead, player_state::kBlock}) {
        PlayerRig r;
        r.setMesh(bigFloor());
        r.s().state = state;
        r.player.playClip("not_in_the_library", false, false, 1.0f);
        r.s().clipTime = 0.25;
        r.ticks(30, {}, {1, 0});
        EXPECT_EQ(r.s().state, state);
        EXPECT_EQ(r.s().clip, "not_in_the_library");
        EXPECT_EQ(r.s().clipTime, 0.25);
        EXPECT_EQ(r.s().position, glm::vec3(0.0f));
    }
}

} // namespace
} // namespace qz::game::test
