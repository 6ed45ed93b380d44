#include "app/log/EventLog.h"
#include "scene/UnitLevel.h"

#include "app/Music.h"

#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"
#include "script/Runtime.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"
#include "support/ai/EnemyRoster.h"
#include "formats/ObjectList.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <utility>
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

TEST(EventLogNames, KindsAndBikeStates) {
    EXPECT_STREQ(scriptEventKindName(0), "enter");
    EXPECT_STREQ(scriptEventKindName(13), "wetness");
    EXPECT_STREQ(scriptEventKindName(14), "?");
    EXPECT_STREQ(game::bikePhaseName(3), "dismount");
    EXPECT_STREQ(game::bikePhaseName(4), "unknown");
    EXPECT_STREQ(game::bikePhaseName(-1), "unknown");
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

TEST_F(EventLogTest, EachPickupIsLoggedWithItsHudTextAndThenNoticed) {
    world->setTicks(30);
    world->progress().setPickupsForTest({{11, 0, {}, 0, 0}, {12, 1, {}, 0, 0}, {13, 2, {}, 0, 0}, {14, 7, {}, 0, 0}});
    std::vector<std::pair<int32_t, std::string>> noticed;
    log.pickups(
        *world, out, [](const game::UnitData::Reward& r) { return "name" + std::to_string(r.uid) + " 1/9"; },
        [&](const game::UnitData::Reward& r, const std::string& text) {
            noticed.emplace_back(r.uid, text);
            lines.push_back("noticed " + std::to_string(r.uid) + "\n");
        });
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "qz-game: tick 30 pickup relic 11 (name11 1/9)\n", "noticed 11\n",
                          "qz-game: tick 30 pickup treasure 12 (name12 1/9)\n", "noticed 12\n",
                          "qz-game: tick 30 pickup healthpack 13 (name13 1/9)\n", "noticed 13\n",
                          "qz-game: tick 30 pickup ? 14 (name14 1/9)\n", "noticed 14\n"}));
    ASSERT_EQ(noticed.size(), 4u);
    EXPECT_EQ(noticed[2], std::make_pair(13, std::string("name13 1/9")));

    // Without a HUD text the line carries an empty one.
    world->progress().setPickupsForTest({{15, 1, {}, 0, 0}});
    log.pickups(*world, out, {});
    EXPECT_EQ(take(), (std::vector<std::string>{"qz-game: tick 30 pickup treasure 15 ()\n"}));
}

TEST_F(EventLogTest, TheFirstTickReportsTheUnitAndLaterOnlyChanges) {
    fixtures::addUnit(*world, "sample_unit", {0.0f, 0.0f, 0.0f}, nullptr);
    fixtures::addUnit(*world, "sample_next", {1200.4f, -30.0f, 5.0f}, nullptr);
    world->setTicks(1);
    EXPECT_TRUE(log.chapterAndUnit(*world, "", out));
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "qz-game: tick 1 in unit sample_unit | loaded: sample_unit@0,0,0 sample_next@1200,-30,5\n"}));
    EXPECT_FALSE(log.chapterAndUnit(*world, "", out));
    world->progress().setChapter(2);
    world->units().setCurrentForTest(1);
    EXPECT_TRUE(log.chapterAndUnit(*world, "The Deep", out));
    const std::vector<std::string> got = take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "qz-game: tick 1 chapter 2 The Deep (sample_next)\n");
    EXPECT_EQ(got[1].rfind("qz-game: tick 1 in unit sample_next | loaded:", 0), 0u);
}

TEST_F(EventLogTest, OnlyAFallingGrenadeCountIsAThrow) {
    world->combat().grenades() = 3;
    log.afterCombat(*world, out);
    world->combat().grenades() = 5; // picked some up
    log.afterCombat(*world, out);
    EXPECT_TRUE(take().empty());
    world->combat().grenades() = 4;
    world->setTicks(30);
    log.afterCombat(*world, out);
    EXPECT_EQ(take(), (std::vector<std::string>{"qz-game: tick 30 grenade thrown, 4 left\n"}));
}

TEST_F(EventLogTest, FlashlightNamesItsLights) {
    world->flashlight().set(true);
    log.afterCombat(*world, out);
    fixtures::addUnit(*world, "lit", {}, nullptr).flashlightSpot = true;
    world->flashlight().set(false);
    log.afterCombat(*world, out);
    world->flashlight().set(true);
    log.afterCombat(*world, out);
    EXPECT_EQ(take(), (std::vector<std::string>{"qz-game: tick 0 flashlight on (omni)\n",
                                                "qz-game: tick 0 flashlight off (spot + omni)\n",
                                                "qz-game: tick 0 flashlight on (spot + omni)\n"}));
}

TEST_F(EventLogTest, TickLogReportsDeathWeaponGrappleAndSwingChanges) {
    world->setTicks(5);
    world->player().current.state = game::player_state::kDead;
    world->player().current.clip = "death_fall_normal";
    world->combat().health().health = 0.0f;
    world->combat().state().weapon = 2;
    world->controls().recordGrappleEvent({3, 0, false, true});
    world->cameras().cameraForTest().swing = 0.01f;
    world->cameras().cameraForTest().yaw = 3.5f;
    world->player().current.yaw = 0.0f;
    log.afterCombat(*world, out);
    std::vector<std::string> got = take();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "qz-game: tick 5 died (health 0, clip death_fall_normal)\n");
    EXPECT_EQ(got[1], "qz-game: tick 5 weapon shotgun\n");
    EXPECT_EQ(got[2], "qz-game: tick 5 grapple pressed: no target offered, recentered the camera (shared key) "
                      "(vessra 0 0 0)\n");
    // 3.5 rad off her heading wraps to -159.5 degrees; 0.01 rad a tick is 34.4 deg/s.
    EXPECT_EQ(got[3], "qz-game: tick 5 camera swing starts (-159.5 deg off her heading, 34.4 deg/s)\n");

    world->controls().recordGrappleEvent({});
    log.afterCombat(*world, out);
    EXPECT_TRUE(take().empty());
    world->player().current.state = 0;
    world->cameras().cameraForTest().swing = 0.0f;
    log.afterCombat(*world, out);
    got = take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("qz-game: tick 5 respawned", 0), 0u);
    EXPECT_EQ(got[1].rfind("qz-game: tick 5 camera swing stops", 0), 0u);
}

TEST_F(EventLogTest, ARideOfConstantStateWritesOnceASecond) {
    game::Bike bike;
    bike.uid = 40;
    world->bikes().bikeForTest(40) = bike;
    world->bikes().setRidingForTest(40);
    for (uint64_t tick = 1; tick <= 130; ++tick) {
        world->setTicks(tick);
        log.motorcycle(*world, 2, out);
    }
    const std::vector<std::string> got = take();
    ASSERT_EQ(got.size(), 3u); // the first ride tick, ticks 60 and 120
    EXPECT_EQ(got[0].rfind("qz-game: tick 1 bike 40 ride unit  pos 0 0 0 yaw 0.000 pitch 0.000 speed 0 | vessra ", 0),
              0u)
        << got[0];
    EXPECT_EQ(got[1].rfind("qz-game: tick 60 bike 40 ride", 0), 0u);
    world->bikes().setRidingForTest(0);
    world->setTicks(131);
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
    world->setTicks(12);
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
    world->bikes().setMountsForTest(1);
    log.music(*world, {}, false, &music, {}, out);
    EXPECT_EQ(music.slots[0].pendingName.empty() ? music.slots[0].name : music.slots[0].pendingName,
              "l4_vessras_new_bike");
    music.slots[0].name = music.slots[0].pendingName = "other";
    world->bikes().setMountsForTest(2);
    log.music(*world, {}, false, &music, {}, out);
    EXPECT_EQ(music.slots[0].name, "other");
}

TEST_F(EventLogTest, TickLogWritesShotsPacksWeaponAndAdrenalineInTableOrder) {
    world->setTicks(44);
    world->combat().health().health = 650.0f;
    world->combat().state().weapon = 2;
    struct Target final : game::Damageable {
        glm::vec3 position() const override { return glm::vec3(0.0f); }
        float radius() const override { return 1.0f; }
        float height() const override { return 1.0f; }
        float health() const override { return 1.0f; }
        void applyDamage(const game::DamageEvent&) override {}
    } target;
    world->combat().state().shots = {
        {{100.4f, -20.6f, 3.0f}, {900.0f, 0.0f, 3.0f}, 1, true, &target, 37.5f},
        {{100.0f, -20.0f, 3.0f}, {400.0f, 10.0f, 2.5f}, 0, true, nullptr, 0.0f},
        {{1.0f, 2.0f, 3.0f}, {-1.0f, -2.0f, -3.6f}, 0, false, nullptr, 0.0f},
    };
    world->combat().healthPackUses() = 1;
    world->progress().findsForTest().found[2] = 2;
    world->combat().state().slowMo = 1.5f;
    world->controls().recordGrappleEvent({2, 31, false, false});
    log.afterCombat(*world, out);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "qz-game: tick 44 shot shotgun left 100 -21 3 -> 900 0 3 TARGET damage 37.5\n",
                          "qz-game: tick 44 shot shotgun right 100 -20 3 -> 400 10 2 wall damage 0.0\n",
                          "qz-game: tick 44 shot shotgun right 1 2 3 -> -1 -2 -4 damage 0.0\n",
                          "qz-game: tick 44 health pack used: health 650, 2 left\n",
                          "qz-game: tick 44 weapon shotgun\n",
                          "qz-game: tick 44 adrenaline window open\n",
                          "qz-game: tick 44 grapple released from 31\n",
                      }));

    // A tick without shots and with the same counter writes nothing, however
    // the window's time runs down; closing it writes one line.
    world->combat().state().shots.clear();
    world->controls().recordGrappleEvent({});
    world->combat().state().slowMo = 0.2f;
    log.afterCombat(*world, out);
    EXPECT_TRUE(take().empty());
    world->combat().state().slowMo = 0.0f;
    world->combat().healthPackUses() = 2;
    world->progress().findsForTest().found[2] = 1;
    log.afterCombat(*world, out);
    EXPECT_EQ(take(), (std::vector<std::string>{"qz-game: tick 44 health pack used: health 650, 1 left\n",
                                                "qz-game: tick 44 adrenaline window closed\n"}));
}

TEST_F(EventLogTest, EveryExplosionIsLoggedAfterTheThrowAndTheLastIsKeptForTheFlash) {
    world->combat().grenades() = 3;
    EXPECT_FALSE(log.afterCombat(*world, out).has_value());
    world->setTicks(300);
    world->combat().grenades() = 2;
    world->combat().health().health = 412.6f;
    world->combat().grenadeExplosions() = {{{10.0f, 20.0f, 30.0f}}, {{-5.5f, 0.4f, 99.5f}}};
    const std::optional<ExplosionRecord> last = log.afterCombat(*world, out);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "qz-game: tick 300 grenade thrown, 2 left\n",
                          "qz-game: tick 300 grenade exploded at 10 20 30 (health 413)\n",
                          "qz-game: tick 300 grenade exploded at -6 0 100 (health 413)\n",
                      }));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->at, glm::vec3(-5.5f, 0.4f, 99.5f));
    EXPECT_EQ(last->tick, 300u);

    world->combat().grenadeExplosions().clear();
    world->setTicks(301);
    EXPECT_FALSE(log.afterCombat(*world, out).has_value()) << "a quiet tick keeps the earlier flash";
    EXPECT_TRUE(take().empty());
}

TEST_F(EventLogTest, AnAirborneRideEndsItsSpeedWithAir) {
    fixtures::addUnit(*world, "l4_pool", {100.0f, 0.0f, 0.0f}, nullptr);
    game::Bike bike;
    bike.uid = 40;
    bike.unit = "l4_pool";
    bike.position = {5.4f, 2.0f, 3.0f};
    bike.yaw = 0.5f;
    bike.pitch = -0.25f;
    bike.speed = 812.6f;
    bike.airborne = true;
    world->bikes().bikeForTest(40) = bike;
    world->bikes().setRidingForTest(40);
    world->player().current.state = 36;
    world->player().current.clip = "bike_jump";
    world->setTicks(7);
    log.motorcycle(*world, 2, out);
    world->bikes().bikeForTest(40).airborne = false;
    world->setTicks(60);
    log.motorcycle(*world, 2, out);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "qz-game: tick 7 bike 40 ride unit l4_pool pos 105 2 3 yaw 0.500 pitch -0.250 speed 813 air "
                          "| vessra vehicle bike_jump\n",
                          "qz-game: tick 60 bike 40 ride unit l4_pool pos 105 2 3 yaw 0.500 pitch -0.250 speed 813 "
                          "| vessra vehicle bike_jump\n",
                      }));
}

TEST_F(EventLogTest, PopupsAreAllLoggedButOnlyShownTextsWithTrainingTextOrAClearReachTheHud) {
    const auto localText = [](int id) { return id == 7 ? std::string() : "text " + std::to_string(id); };
    const struct {
        bool trainingText;
        script::Popup popup;
        const char* line;
        std::optional<std::pair<std::string, double>> hud;
    } cases[] = {
        {true, {4.0f, 5}, "qz-game: tick 3 popup 5 4.0 s \"text 5\"\n", std::pair<std::string, double>{"text 5", 4.0}},
        // Id 0 clears the popup, with or without training texts.
        {true, {2.5f, 0}, "qz-game: tick 3 popup 0 2.5 s \"(hide)\"\n", std::pair<std::string, double>{"", 0.0}},
        {false, {4.0f, 5}, "qz-game: tick 3 popup 5 4.0 s \"text 5\"\n", std::nullopt},
        {false, {0.0f, 0}, "qz-game: tick 3 popup 0 0.0 s \"(hide)\"\n", std::pair<std::string, double>{"", 0.0}},
        // An empty localized text is shown for no time.
        {true, {3.0f, 7}, "qz-game: tick 3 popup 7 3.0 s \"\"\n", std::pair<std::string, double>{"", 0.0}},
    };
    for (const auto& c : cases) {
        std::optional<std::pair<std::string, double>> shown;
        const script::Popup popups[] = {c.popup};
        log.popups(3, popups, c.trainingText, localText,
                   [&shown](const std::string& text, double seconds) { shown = {text, seconds}; }, out);
        EXPECT_EQ(take(), std::vector<std::string>{c.line});
        EXPECT_EQ(shown, c.hud) << c.line;
    }
}

TEST_F(EventLogTest, HudPopupsAreTakenOutOfTheWorldInOrder) {
    world->script().gameState().popups = {{1.5f, 6}, {0.0f, 0}};
    const std::vector<script::Popup> taken = takeHudPopups(*world);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(std::make_pair(taken[0].value, taken[0].kind), std::make_pair(1.5f, 6));
    EXPECT_EQ(taken[1].kind, 0);
    EXPECT_TRUE(world->script().gameState().popups.empty());
    EXPECT_TRUE(takeHudPopups(*world).empty());
}

TEST_F(EventLogTest, MusicRequestsAreTakenOutOfTheWorldAsTheNativesMadeThem) {
    // The records the music native writes: uid | method << 32, the name, the
    // slot as given, its two integers (fade-out, then fade-in seconds).
    const struct {
        script::MusicRequest made;
        MusicRequest taken;
        std::string line;
    } cases[] = {
        {{7ull | 2ull << 32, "Theme", 3, 1, 2},
         {2, "Theme", 3, 1.0f, 2.0f, 7},
         "qz-game: tick 4 music request play Theme slot 3 fade out 1.00 in 2.00 (script unit 7)\n"},
        {{0xFFFFFFFFull | 1ull << 32, "theme", -1, 0, 0},
         {1, "theme", -1, 0.0f, 0.0f, -1},
         "qz-game: tick 4 music request load theme slot -1 fade out 0.00 (script unit -1)\n"},
        {{3ull << 32, "", -1, 5, 0},
         {3, "", -1, 5.0f, 0.0f, 0},
         "qz-game: tick 4 music request stop - slot -1 fade out 5.00 (script unit 0)\n"},
    };
    for (const auto& c : cases) world->script().gameState().musicRequests.push_back(c.made);
    const std::vector<MusicRequest> taken = takeMusicRequests(*world);
    ASSERT_EQ(taken.size(), std::size(cases));
    for (size_t i = 0; i < taken.size(); ++i) {
        const MusicRequest& want = cases[i].taken;
        EXPECT_EQ(std::tie(taken[i].kind, taken[i].name, taken[i].slot, taken[i].fadeOut, taken[i].fadeIn,
                           taken[i].scriptUid),
                  std::tie(want.kind, want.name, want.slot, want.fadeOut, want.fadeIn, want.scriptUid))
            << i;
        EXPECT_EQ(musicRequestLine(4, taken[i], "unit"), cases[i].line);
    }
    EXPECT_TRUE(world->script().gameState().musicRequests.empty());
    EXPECT_TRUE(takeMusicRequests(*world).empty());
}

TEST_F(EventLogTest, MovieRequestsAreTakenOutOfTheWorldInOrder) {
    world->outbox().requestMovie("credits");
    world->outbox().requestMovie("outro");
    EXPECT_EQ(takeMovieRequests(*world), (std::vector<std::string>{"credits", "outro"}));
    EXPECT_TRUE(world->outbox().movieRequests().empty());
    EXPECT_TRUE(takeMovieRequests(*world).empty());
}

/// A world whose script runtime holds "wall_lever" (uid 1) and "big_door" (uid 2).
class ScriptEventLogTest : public EventLogTest {
protected:
    ScriptEventLogTest() {
        const std::string list = testkit::writeObjectList({{1, "wall_lever"}, {2, "big_door"}});
        testkit::writeArchive(dir.path() / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world->script().loadPlayerScript(archive.get());
        testkit::script::ScriptUnit unit;
        for (int32_t uid : {1, 2}) {
            testkit::script::UnitIntro intro;
            intro.record.uid = uid;
            intro.record.objectId = uint16_t(uid);
            unit.intros.push_back(intro);
        }
        script::UnitRef ref;
        ref.name = "u1";
        ref.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(testkit::script::writeScriptUnit(unit)));
        ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
        ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
        world->script().syncUnits({ref});
    }

    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
};

TEST_F(ScriptEventLogTest, LinesNameKindsAndObjectsWithTheirFallbacks) {
    using Record = script::Runtime::EventRecord;
    const struct {
        Record record;
        const char* line;
    } cases[] = {
        {{5, 1, 1, 7}, "qz-game: tick 7 script use 1 (wall_lever) -> 1 (wall_lever)\n"},
        {{6, 1, 2, 8}, "qz-game: tick 8 script activate 1 (wall_lever) -> 2 (big_door)\n"},
        {{11, 99, 410, 9}, "qz-game: tick 9 script playermessage 99 (?) -> 410 (untracked)\n"},
        {{13, 2, 0, 9}, "qz-game: tick 9 script wetness 2 (big_door) -> 0 (untracked)\n"},
        {{14, 1, 1, 9}, "qz-game: tick 9 script ? 1 (wall_lever) -> 1 (wall_lever)\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(scriptEventLine(c.record, world->script()), c.line);
}

TEST_F(ScriptEventLogTest, EveryEventOfTheRuntimesLogIsWrittenOnce) {
    world->script().fireObjectEvent(1, *world->script().findObject(1), true);
    world->script().fireObjectEvent(3, *world->script().findObject(2), true);
    log.scriptEvents(*world, out);
    EXPECT_EQ(take(), (std::vector<std::string>{"qz-game: tick 0 script firstin 1 (wall_lever) -> 1 (wall_lever)\n",
                                                "qz-game: tick 0 script out 2 (big_door) -> 2 (big_door)\n"}));
}

TEST_F(EventLogTest, EnemiesAreLoggedOnAModeChangeOrALandingBlow) {
    const auto grunt = testkit::plainEnemyType("grunt");
    world->player().current.position = {10.0f, 20.0f, 30.0f};
    world->setTicks(90);
    const auto enemy = [&](int uid, int previous, int mode, bool blow, bool second) {
        game::ai::Enemy& e = testkit::addEnemy(world->enemies(), grunt, uid, {float(uid), 0.0f, -1.6f}, 75.5f);
        e.prev.mode = previous;
        e.state.mode = mode;
        e.state.blowLanded = blow;
        e.prev.blowLanded = second;
        e.state.clip = "clip" + std::to_string(uid);
    };
    enemy(1, 0, 2, false, false);  // idle -> chase
    enemy(2, 3, 3, true, false);   // the blow lands this tick
    enemy(3, 3, 3, true, true);    // it landed in an earlier tick
    enemy(4, 2, 2, false, false);  // nothing new
    enemy(5, 0, 30, false, false); // a mode beyond the names
    enemy(6, 1, 5, true, false);   // both: one line
    log.enemies(*world, out);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "qz-game: tick 90 enemy 1 (grunt) chase [clip1] pos 1 0 -2 hp 76 | vessra 10 20 30\n",
                          "qz-game: tick 90 enemy 2 (grunt) attack blow lands [clip2] pos 2 0 -2 hp 76 | vessra 10 20 30\n",
                          "qz-game: tick 90 enemy 5 (grunt) unknown [clip5] pos 5 0 -2 hp 76 | vessra 10 20 30\n",
                          "qz-game: tick 90 enemy 6 (grunt) dead blow lands [clip6] pos 6 0 -2 hp 76 | vessra 10 20 30\n",
                      }));
}

TEST_F(EventLogTest, EnemyShotsTellHitsFromMisses) {
    world->setTicks(12);
    world->combat().health().health = 880.0f;
    world->enemies().shots = {{21, glm::mat4(1.0f), {0.0f, 0.0f, 150.0f}, {10.0f, 20.0f, 140.0f}, true},
                            {22, glm::mat4(1.0f), {5.0f, 5.0f, 5.0f}, {-500.4f, 0.0f, 5.0f}, false}};
    log.enemyShots(*world, out);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "qz-game: tick 12 enemy 21 shot hits Vessra from 0 0 150 to 10 20 140 | health 880\n",
                          "qz-game: tick 12 enemy 22 shot misses from 5 5 5 to -500 0 5 | health 880\n",
                      }));
}

} // namespace
} // namespace qz::app
