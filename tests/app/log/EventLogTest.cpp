#include "app/log/EventLog.h"

#include "app/Music.h"

#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::app {
namespace {

class EventLogTest : public testing::Test {
protected:
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    std::vector<std::string> lines;
    LineSink out = [this](const std::string& line) { lines.push_back(line); };
    GameEventLog log{0};

    std::vector<std::string> take() { return std::exchange(lines, {}); }
};

TEST(EventLogNames, KindsModesAndBikeStates) {
    EXPECT_STREQ(scriptEventKindName(0), "enter");
    EXPECT_STREQ(scriptEventKindName(13), "wetness");
    EXPECT_STREQ(scriptEventKindName(14), "?");
    EXPECT_STREQ(enemyModeName(22), "knocked");
    EXPECT_STREQ(enemyModeName(23), "unknown");
    EXPECT_STREQ(enemyModeName(-1), "unknown");
    EXPECT_STREQ(bikeStateName(3), "dismount");
    EXPECT_STREQ(bikeStateName(4), "unknown");
}

TEST(MusicRequestLine, FadeInKeepsFourCharacters) {
    const struct {
        MusicRequest request;
        const char* line;
    } cases[] = {
        {{2, "l1_theme", 1, 0.5f, 2.5f, 77}, "qz-game: tick 9 music request play l1_theme slot 1 fade out 0.50 in 2.50 (script door 77)\n"},
        {{2, "x", 0, 0.0f, 12.5f, 77}, "qz-game: tick 9 music request play x slot 0 fade out 0.00 in 12.5 (script door 77)\n"},
        {{2, "x", 0, 0.0f, 1.0f, 77}, "qz-game: tick 9 music request play x slot 0 fade out 0.00 in 1.00 (script door 77)\n"},
        {{1, "x", 3, 1.0f, 9.0f, 77}, "qz-game: tick 9 music request load x slot 3 fade out 1.00 (script door 77)\n"},
        {{3, "ignored", -1, 2.0f, 0.0f, 77}, "qz-game: tick 9 music request stop - slot -1 fade out 2.00 (script door 77)\n"},
        {{5, "ignored", 2, 0.0f, 0.0f, 77}, "qz-game: tick 9 music request stop - slot 2 fade out 0.00 (script door 77)\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(musicRequestLine(9, c.request, "door"), c.line);
}

TEST_F(EventLogTest, TheFirstTickReportsTheUnitAndLaterOnlyChanges) {
    fixtures::addUnit(*world, "sample_unit", {0.0f, 0.0f, 0.0f}, nullptr);
    fixtures::addUnit(*world, "sample_next", {1200.4f, -30.0f, 5.0f}, nullptr);
    world->ticks = 1;
    EXPECT_TRUE(log.chapterAndUnit(*world, "", out));
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "qz-game: tick 1 in unit sample_unit | loaded: sample_unit@0,0,0 sample_next@1200,-30,5\n"}));
    EXPECT_FALSE(log.chapterAndUnit(*world, "", out));
    world->chapter = 2;
    world->current = 1;
    EXPECT_TRUE(log.chapterAndUnit(*world, "The Deep", out));
    const std::vector<std::string> got = take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "qz-game: tick 1 chapter 2 The Deep (sample_next)\n");
    EXPECT_EQ(got[1].rfind("qz-game: tick 1 in unit sample_next | loaded:", 0), 0u);
}

TEST_F(EventLogTest, OnlyAFallingGrenadeCountIsAThrow) {
    world->grenades = 3;
    log.afterCombat(*world, out);
    world->grenades = 5; // picked some up
    log.afterCombat(*world, out);
    EXPECT_TRUE(take().empty());
    world->grenades = 4;
    world->ticks = 30;
    log.afterCombat(*world, out);
    EXPECT_EQ(take(), (std::vector<std::string>{"qz-game: tick 30 grenade thrown, 4 left\n"}));
}

TEST_F(EventLogTest, FlashlightNamesItsLights) {
    world->flashlight = true;
    log.afterCombat(*world, out);
    fixtures::addUnit(*world, "lit", {}, nullptr).flashlightSpot = true;
    world->flashlight = false;
    log.afterCombat(*world, out);
    world->flashlight = true;
    log.afterCombat(*world, out);
    EXPECT_EQ(take(), (std::vector<std::string>{"qz-game: tick 0 flashlight on (omni)\n",
                                                "qz-game: tick 0 flashlight off (spot + omni)\n",
                                                "qz-game: tick 0 flashlight on (spot + omni)\n"}));
}

TEST_F(EventLogTest, TickLogReportsDeathWeaponGrappleAndSwingChanges) {
    world->ticks = 5;
    world->player.state.state = game::player_state::kDead;
    world->player.state.clip = "death_fall_normal";
    world->health.health = 0.0f;
    world->combat.weapon = 2;
    world->grappleEvent = {3, 0, false, true};
    world->camera.swing = 0.01f;
    world->camera.yaw = 3.5f;
    world->player.state.yaw = 0.0f;
    log.afterCombat(*world, out);
    std::vector<std::string> got = take();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "qz-game: tick 5 died (health 0, clip death_fall_normal)\n");
    EXPECT_EQ(got[1], "qz-game: tick 5 weapon shotgun\n");
    EXPECT_EQ(got[2], "qz-game: tick 5 grapple pressed: no target offered, recentered the camera (shared key) "
                      "(vessra 0 0 0)\n");
    // 3.5 rad off her heading wraps to -159.5 degrees; 0.01 rad a tick is 34.4 deg/s.
    EXPECT_EQ(got[3], "qz-game: tick 5 camera swing starts (-159.5 deg off her heading, 34.4 deg/s)\n");

    world->grappleEvent = {};
    log.afterCombat(*world, out);
    EXPECT_TRUE(take().empty());
    world->player.state.state = 0;
    world->camera.swing = 0.0f;
    log.afterCombat(*world, out);
    got = take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("qz-game: tick 5 respawned", 0), 0u);
    EXPECT_EQ(got[1].rfind("qz-game: tick 5 camera swing stops", 0), 0u);
}

TEST_F(EventLogTest, ARideOfConstantStateWritesOnceASecond) {
    game::Bike bike;
    bike.uid = 40;
    world->bikes[40] = bike;
    world->riding = 40;
    for (uint64_t tick = 1; tick <= 130; ++tick) {
        world->ticks = tick;
        log.motorcycle(*world, 2, out);
    }
    const std::vector<std::string> got = take();
    ASSERT_EQ(got.size(), 3u); // the first ride tick, ticks 60 and 120
    EXPECT_EQ(got[0].rfind("qz-game: tick 1 bike 40 ride unit  pos 0 0 0 yaw 0.000 pitch 0.000 speed 0 | vessra ", 0),
              0u)
        << got[0];
    EXPECT_EQ(got[1].rfind("qz-game: tick 60 bike 40 ride", 0), 0u);
    world->riding = 0;
    world->ticks = 131;
    log.motorcycle(*world, 0, out);
    log.motorcycle(*world, 0, out);
    const std::vector<std::string> off = take();
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].rfind("qz-game: tick 131 off the bike: vessra ", 0), 0u);
}

TEST_F(EventLogTest, WorldSoundLinesOnlyOnChange) {
    log.worldSound(3, false, 0, out);
    log.worldSound(3, true, 4, out);
    log.worldSound(4, true, 4, out);
    log.worldSound(9, false, 2, out);
    EXPECT_EQ(take(), (std::vector<std::string>{"qz-game: tick 3 world sound held (4 voices)\n",
                                                "qz-game: tick 9 world sound resumed (2 voices)\n"}));
}

TEST_F(EventLogTest, MusicRequestsReachTheSlotsAndTheUnitMusicFillsIdleSlots) {
    Music music;
    std::vector<std::string> said;
    music.log = [&](const std::string& line) { said.push_back(line); };
    auto& unit = fixtures::addUnit(*world, "l4_pool", {}, nullptr);
    unit.music = "l4_pool_mus_01";
    world->ticks = 12;
    for (auto& slot : music.slots) slot.pendingName = "queued";
    const MusicRequest requests[] = {{1, "a", 2, 0.0f, 0.0f, 5}, {3, "", -1, 0.0f, 0.0f, 5}};
    log.music(*world, requests, false, &music, [](int) { return std::string("door"); }, out);
    EXPECT_EQ(take(), (std::vector<std::string>{"qz-game: tick 12 music request load a slot 2 fade out 0.00 (script door 5)\n",
                                                "qz-game: tick 12 music request stop - slot -1 fade out 0.00 (script door 5)\n"}));
    EXPECT_EQ(music.slots[2].name, "a");
    EXPECT_FALSE(music.slots[2].playing);
    for (const auto& slot : music.slots) EXPECT_EQ(slot.pendingName, ""); // the stop reached all eight

    // A unit change with every slot idle starts the unit's own music.
    music.slots[2].name.clear();
    log.music(*world, {}, true, &music, {}, out);
    EXPECT_EQ(take(), (std::vector<std::string>{"qz-game: tick 12 music l4_pool_mus_01 (unit l4_pool, no request)\n"}));
    EXPECT_EQ(music.slots[0].name, "l4_pool_mus_01");
    // Not while a slot holds music; and without audio nothing reaches slots.
    log.music(*world, {}, true, &music, {}, out);
    EXPECT_TRUE(take().empty());

    // The first mount in an "l4_" unit plays the bike tune once.
    world->mounts = 1;
    log.music(*world, {}, false, &music, {}, out);
    EXPECT_EQ(music.slots[0].pendingName.empty() ? music.slots[0].name : music.slots[0].pendingName,
              "l4_vessras_new_bike");
    music.slots[0].name = music.slots[0].pendingName = "other";
    world->mounts = 2;
    log.music(*world, {}, false, &music, {}, out);
    EXPECT_EQ(music.slots[0].name, "other");
}

} // namespace
} // namespace qz::app
