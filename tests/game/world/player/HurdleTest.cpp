#include "TraversalRig.h"

#include <gtest/gtest.h>

namespace qz::game::test {
namespace {

/// A wall `height` high and 200 deep at x 100 to 300 with a ledge on its
/// near top edge; the player 50 before it facing it, with the vault and
/// grab clips.
struct WallRig : PlayerRig {
    explicit WallRig(float height, float depth = 200.0f) {
        std::vector<Triangle> t = bigFloor();
        addBlock(t, {100, -500, 0}, {100 + depth, 500, height});
        setMesh(t);
        mesh.markups = {ledgeItem({{100, 500, height}, {100, -500, height}})};
        for (const char* name : {"hurdle_low_onto", "hurdle_low_onto_100", "hurdle_low_over", "hurdle_low_over_100",
                                 "hurdle_ground_attach_mid_100", "hurdle_ground_attach_mid_150",
                                 "hurdle_ground_attach_high_150", "hurdle_ground_attach_high_200", "hurdle_down_low_50",
                                 "hurdle_down_low_100"})
            addClip(name, forwardClip(900, 20)); // 570 forward from frame 0
        player.resetAt({50, 0}, 0, 0);
    }
};

// The height bands are those of the drop classes: low (154.86726,
// 312.89508], middle to 474.08347, high to 635.27185; middle and high need
// the jump button and start with a grab.
TEST(Hurdle, HeightBandsAndTheJumpButton) {
    struct Case {
        float height;
        bool jump, starts;
        const char* clip;
    };
    const Case cases[] = {
        {154.8f, true, false, ""},
        {155.0f, false, true, "hurdle_low_over"},
        {312.8f, false, true, "hurdle_low_over"},
        {313.0f, false, false, ""},
        {313.0f, true, true, "hurdle_ground_attach_mid_100"},
        {474.0f, true, true, "hurdle_ground_attach_mid_100"},
        {474.2f, true, true, "hurdle_ground_attach_high_150"},
        {635.2f, true, true, "hurdle_ground_attach_high_150"},
        {635.4f, true, false, ""},
    };
    for (const Case& c : cases) {
        WallRig r(c.height);
        EXPECT_EQ(r.player.tryHurdleUp(c.jump), c.starts) << c.height << " " << c.jump;
        if (!c.starts) continue;
        EXPECT_EQ(r.s().state, player_state::kClimbUp) << c.height;
        EXPECT_EQ(r.s().clip, c.clip) << c.height;
        EXPECT_FLOAT_EQ(r.s().hurdleTopZ, c.height);
        EXPECT_EQ(r.s().hurdleNormal, glm::vec2(-1, 0));
        EXPECT_EQ(r.s().attachMarkup, 0);
    }
}

TEST(Hurdle, AVaultOverEndsBeyondTheWallOnTheGround) {
    WallRig r(250);
    ASSERT_TRUE(r.player.tryHurdleUp(false));
    EXPECT_EQ(r.s().hurdleKind, 1);
    for (int k = 0; k < 120 && r.s().state != player_state::kIdle; ++k) r.ticks(1);
    EXPECT_EQ(r.s().state, player_state::kIdle);
    EXPECT_GT(r.s().position.x, 300.0f);
    EXPECT_NEAR(r.s().position.z, 0.0f, 1e-3f);
}

// A deep top (a block 1000 deep) is vaulted onto, ending on the top where
// the clips end.
TEST(Hurdle, ADeepTopIsVaultedOnto) {
    WallRig r(250, 1000);
    ASSERT_TRUE(r.player.tryHurdleUp(false));
    EXPECT_EQ(r.s().hurdleKind, 0);
    EXPECT_EQ(r.s().clip, "hurdle_low_onto");
    EXPECT_NEAR(r.s().hurdleTargetZ, 250.0f, 1e-3f);
}

// Walking off a ledge-topped edge 250 high: a walkable landing ahead
// starts the vault down; a landing too steep does not.
TEST(Hurdle, AVaultDownNeedsAWalkableLanding) {
    for (const bool steep : {false, true}) {
        std::vector<Triangle> t;
        addBlock(t, {-2000, -500, 0}, {100, 500, 250});
        if (steep)
            t.push_back({glm::vec3(100, -3000, 0), glm::vec3(3000, 0, 5000), glm::vec3(100, 3000, 0)});
        else
            addFloor(t, 100, -3000, 3000, 3000, 0);
        PlayerRig r;
        r.setMesh(t);
        r.mesh.markups = {ledgeItem({{100, -500, 250}, {100, 500, 250}})};
        r.addClip("hurdle_down_low_50", forwardClip(300, 20));
        r.addClip("hurdle_down_low_100", forwardClip(300, 20));
        r.player.resetAt({50, 0}, 250, 0);
        EXPECT_EQ(r.player.tryHurdleDown(), !steep) << steep;
        if (steep) continue;
        EXPECT_EQ(r.s().hurdleKind, 3);
        EXPECT_EQ(r.s().state, player_state::kClimbUp);
        EXPECT_EQ(r.s().clip, "hurdle_down_low_50");
        EXPECT_NEAR(r.s().hurdleTargetZ, 0.0f, 1e-3f);
    }
}

} // namespace
} // namespace qz::game::test
