#include "game/world/World.h"
#include "game/world/progress/LevelRewards.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/unit/LoadUnit.h"

#include "support/archive/Archive.h"
#include "support/archive/ErrorText.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleWeather.h"
#include "vrx/BigfileSet.h"
#include "support/ai/EnemyRoster.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <stdexcept>

namespace qz::game {
namespace {

formats::StreamPortal portal(std::string to, uint16_t number, uint16_t partner, glm::vec3 boxLow) {
    formats::StreamPortal p;
    p.unitName = std::move(to);
    p.value128 = number;
    p.value130 = partner;
    p.boxLow = boxLow;
    return p;
}

/// A unit with one triangle at its origin and one markup item (id 7).
UnitData unit(std::string name, std::vector<formats::StreamPortal> portals) {
    UnitData u;
    u.name = std::move(name);
    u.portals = std::move(portals);
    u.collision.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    u.collision.faces = {{.a = 0, .b = 1, .c = 2, .categories = 1}};
    u.collision.groupEnabled = {true};
    u.collision.groupTable = {0};
    u.collision.markups = {{.kind = 1, .id = 7, .points = {{1, 1, 0}, {2, 1, 0}}}};
    u.start = Spawn{{5, 5, 0}, 0.25f, false};
    u.checkpoints = {{.uid = 40, .position = {3, 3, 3}, .heading = 1.0f}};
    return u;
}

/// A chain a - b - c: b's portal to a pairs with a's portal to b (first
/// pass); c has no portal to b, so b's portal to c pairs with c's portal
/// whose partner number is its number (second pass); "lonely" pairs with
/// nothing.
struct FakeUnits {
    std::vector<std::string> loads;

    UnitData operator()(const std::string& name) {
        loads.push_back(name);
        if (name == "a") return unit("a", {portal("b", 1, 2, {100, 0, 0}), portal("lonely", 9, 9, {0, 0, 0})});
        if (name == "b") return unit("b", {portal("a", 2, 1, {0, 50, 0}), portal("c", 5, 6, {300, 0, 7})});
        if (name == "c") return unit("c", {portal("x", 6, 5, {10, 10, 10})});
        if (name == "lonely") return unit("lonely", {portal("a", 3, 4, {0, 0, 0})});
        if (name == "bad") throw std::runtime_error("broken unit");
        if (name == "nowhere") {
            UnitData u = unit("nowhere", {});
            u.start.reset();
            u.checkpoints.clear();
            return u;
        }
        return unit(name, {});
    }
};

/// An empty library, built at run time: its clip map must be a live one.
const AnimLibrary& emptyLibrary() {
    static const AnimLibrary library;
    return library;
}

std::unique_ptr<World> worldAt(FakeUnits& units, const std::string& start) {
    return makeWorld([&](const std::string& n) { return units(n); }, start, emptyLibrary(), Spawn{});
}

std::vector<std::pair<std::string, glm::vec3>> placed(const World& world) {
    std::vector<std::pair<std::string, glm::vec3>> list;
    for (const LoadedUnit& u : world.units().loaded()) list.emplace_back(u.name, u.offset);
    return list;
}

TEST(MakeWorld, LoadsTheCinematicUnitsThenEntersTheStartUnit) {
    FakeUnits units;
    const auto world = worldAt(units, "a");
    EXPECT_EQ(units.loads, (std::vector<std::string>{"l1_cine_ship_sinking", "l3_mansion_exterior_afterburn",
                                                     "l6_ship_ombrel_room", "a", "b", "lonely"}));
    ASSERT_EQ(world->units().extraUnits().size(), 3u);
    EXPECT_TRUE(world->units().extraUnits()[0].preloaded);
    EXPECT_EQ(world->units().startUnit(), "a");
    EXPECT_EQ(world->units().currentUnit().name, "a");
    // Without a given spawn the player starts at the unit's start.
    EXPECT_EQ(world->player().current.position, glm::vec3(5, 5, 0));
    EXPECT_TRUE(world->player().resetFlag);
    const std::vector<UnitRef> loaded = world->units().loadedUnits();
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded[1].unit, "b");
    EXPECT_EQ(loaded[4].unit, "l6_ship_ombrel_room");

    FakeUnits failing;
    EXPECT_THROW(makeWorld([&](const std::string& n) { return failing(n == "l3_mansion_exterior_afterburn" ? "bad" : n); },
                           "a", emptyLibrary(), Spawn{}),
                 std::runtime_error);
    EXPECT_EQ(failing.loads.size(), 2u); // nothing after the failed cinematic unit
}

TEST(MakeWorld, StartsOnTheSampleInstall) {
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet bigfiles(dir.path(), 1);
    ObjectCaches caches;
    const auto world = makeWorld([&](const std::string& n) { return loadUnit(caches, bigfiles, n); }, "sample_unit",
                                 emptyLibrary(), Spawn{});
    std::vector<std::string> extra;
    for (const UnitRef& u : world->units().extraUnits()) extra.push_back(u.unit);
    EXPECT_EQ(extra, (std::vector<std::string>{"l1_cine_ship_sinking", "l3_mansion_exterior_afterburn",
                                               "l6_ship_ombrel_room"}));
    EXPECT_EQ(world->units().currentUnit().name, "sample_unit");
    EXPECT_FALSE(world->units().collision().faces.empty());
    // The neighbour its portal names joins, placed by the portal pair; the
    // player starts at the unit's "player" intro.
    EXPECT_TRUE(world->outbox().messages().empty());
    std::vector<std::string> loaded;
    for (const LoadedUnit& u : world->units().loaded()) loaded.push_back(u.name);
    EXPECT_EQ(loaded, (std::vector<std::string>{"sample_unit", "sample_next"}));
    EXPECT_EQ(world->units().loaded().back().offset, glm::vec3(40, 0, 0));
    ASSERT_TRUE(world->units().currentUnit().start.has_value());
    EXPECT_TRUE(world->units().currentUnit().start->given);
}

TEST(PortalStreaming, PairsPortalsInEitherDirectionAndRefusesUnpairedUnits) {
    FakeUnits units;
    const auto world = worldAt(units, "a");
    // b's portal to a (number 2, box at (0, 50, 0)) meets a's portal with
    // partner number 2 (box at (100, 0, 0)): the two corners coincide.
    EXPECT_EQ(placed(*world), (std::vector<std::pair<std::string, glm::vec3>>{{"a", {0, 0, 0}}, {"b", {100, -50, 0}}}));
    EXPECT_EQ(world->outbox().messages(), (std::vector<std::string>{"stream lonely: no portal pair with a"}));

    // Moving the focus to b streams c, placed by the second pass.
    world->outbox().takeMessages();
    world->streamUnits(1, false);
    world->applyUnitTransitions(true);
    EXPECT_TRUE(world->outbox().messages().empty());
    ASSERT_EQ(world->units().loaded().size(), 3u);
    EXPECT_EQ(world->units().loaded()[2].name, "c");
    EXPECT_EQ(world->units().currentUnit().name, "b");
    EXPECT_EQ(world->units().loaded()[2].offset, glm::vec3(300, 0, 7) + glm::vec3(100, -50, 0) - glm::vec3(10, 10, 10));
}

TEST(PortalStreaming, DropsUnitsTheFocusDoesNotNeighbourAndRebuildsTheMergedWorld) {
    FakeUnits units;
    const auto world = worldAt(units, "a");
    world->streamUnits(1, false); // b: a, b, c loaded
    world->applyUnitTransitions(true);
    const size_t generation = world->units().generation();
    ASSERT_EQ(world->units().collision().faces.size(), 3u);
    // Each unit's triangle and markup moved by its offset, in load order.
    for (size_t i = 0; i < world->units().loaded().size(); ++i) {
        const LoadedUnit& u = world->units().loaded()[i];
        EXPECT_EQ(world->units().collision().vertices[world->units().collision().faces[i].b], glm::vec3(10, 0,
                                                                                                        0) + u.offset);
        EXPECT_EQ(u.markupBase, i);
        EXPECT_EQ(world->units().collision().markups[i].points[0], glm::vec3(1, 1, 0) + u.offset);
    }
    world->streamUnits(2, false); // c: only c and its neighbour x (empty, unpaired)
    EXPECT_EQ(world->units().currentUnit().name, "c");
    EXPECT_EQ(world->units().loaded().size(), 1u);
    EXPECT_EQ(world->units().collision().faces.size(), 1u);
    EXPECT_EQ(world->units().generation(), generation + 1);
    EXPECT_EQ(world->toMarkupRef(0), (MarkupRef{"c", 0}));
}

TEST(PortalStreaming, WithoutAStreamerANeighbourJoinsWhenItFallsDueAsWithOne) {
    FakeUnits syncUnits, streamUnits;
    const auto sync = worldAt(syncUnits, "a");
    const auto streamed = worldAt(streamUnits, "a");
    streamed->units().setStreamer(std::make_shared<UnitStreamer>([&](const std::string& n) { return FakeUnits{}(n); }));
    for (const auto& world : {sync.get(), streamed.get()}) {
        SCOPED_TRACE(world == sync.get() ? "without a streamer" : "with a streamer");
        world->streamUnits(1, false); // b's neighbour c is wanted
        ASSERT_EQ(world->units().transitions().size(), 1u);
        EXPECT_EQ(world->units().transitions()[0].unit, "c");
        world->setTicks(world->ticks() + 59);
        world->applyUnitTransitions(false);
        EXPECT_EQ(world->units().loaded().size(), 2u); // not yet: a and b
        world->setTicks(world->ticks() + 1);
        world->applyUnitTransitions(false);
        ASSERT_EQ(world->units().loaded().size(), 3u);
        EXPECT_EQ(world->units().loaded()[2].name, "c");
        EXPECT_TRUE(world->units().transitions().empty());
    }
    EXPECT_EQ(placed(*sync), placed(*streamed));
    streamed->units().setStreamer(nullptr);
}

TEST(PortalStreaming, StreamerAndSynchronousLoadsGiveTheSameWorld) {
    FakeUnits syncUnits, streamUnits;
    const auto sync = worldAt(syncUnits, "a");
    const auto streamed = worldAt(streamUnits, "a");
    streamed->units().setStreamer(std::make_shared<UnitStreamer>([&](const std::string& n) { return FakeUnits{}(n); }));
    for (const auto& world : {sync.get(), streamed.get()}) {
        world->streamUnits(1, false);
        world->setTicks(world->ticks() + 60);
        world->applyUnitTransitions(false);
        world->streamUnits(2, false);
        world->applyUnitTransitions(true);
    }
    EXPECT_TRUE(streamed->units().transitions().empty());
    EXPECT_EQ(placed(*sync), placed(*streamed));
    EXPECT_EQ(sync->units().collision().vertices, streamed->units().collision().vertices);
    EXPECT_EQ(sync->units().collision().markups.size(), streamed->units().collision().markups.size());
    streamed->units().setStreamer(nullptr);
}

TEST(MakeWorld, TheSampleCoursePutsThePlayerOnItsUpperTier) {
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet bigfiles(dir.path(), 1);
    ObjectCaches caches;
    const auto world = makeWorld([&](const std::string& n) { return loadUnit(caches, bigfiles, n); }, "sample_course",
                                 emptyLibrary(), Spawn{});
    EXPECT_EQ(world->player().current.position, glm::vec3(0, 0, 500));
    EXPECT_NEAR(world->player().current.yaw, 0.0f, 1e-6f); // facing along the course (+x)
    const collision::CollisionHit ground = world->units().collision().raycastDefault({0, 0, 610}, {0, 0, -1}, 220);
    ASSERT_TRUE(ground.hit);
    EXPECT_FLOAT_EQ(ground.point.z, 500.0f);
    for (int k = 0; k < 10; ++k) world->tick({});
    EXPECT_EQ(world->player().current.state, player_state::kIdle);
    EXPECT_EQ(world->player().current.position, glm::vec3(0, 0, 500));
}

// The water unit's collision is written less its origin, which the loader
// adds back: the player spawns on the shallow floor, 250 under the still
// surface, and stands there rather than swimming; the reed beside him
// bends in the unit's gust.
TEST(MakeWorld, TheSampleWeatherUnitStandsThePlayerInItsShallowEnd) {
    namespace s = testkit::sample;
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet bigfiles(dir.path(), 1);
    ObjectCaches caches;
    const auto world = makeWorld([&](const std::string& n) { return loadUnit(caches, bigfiles, n); }, "sample_weather",
                                 emptyLibrary(), Spawn{});
    const glm::vec3 spawn(s::kWeatherSpawn[0], s::kWeatherSpawn[1], s::kWeatherSpawn[2]);
    const collision::CollisionHit floor =
        world->units().collision().raycastDefault(spawn + glm::vec3(0, 0, 100), {0, 0, -1}, 200);
    ASSERT_TRUE(floor.hit);
    EXPECT_FLOAT_EQ(floor.point.z, s::kShallowFloor);
    ASSERT_EQ(world->units().currentUnit().bendObjects.size(), 1u);
    EXPECT_EQ(world->units().currentUnit().bendObjects[0].uid, s::kReedUid);
    ASSERT_EQ(world->units().currentUnit().zones.size(), 1u);
    for (int k = 0; k < 120; ++k) world->tick({});
    EXPECT_EQ(world->player().current.state, player_state::kIdle);
    EXPECT_EQ(world->player().current.position, spawn);
    ASSERT_EQ(world->water().bend().instances_.size(), 1u);
    const std::vector<glm::vec4>& bones = world->water().bend().instances_[0].bones;
    EXPECT_TRUE(std::any_of(bones.begin(), bones.end(), [](const glm::vec4& e) { return e != glm::vec4(0.0f); }));
}

TEST(EnterUnit, SpawnChoiceAndFailuresThatChangeNothing) {
    FakeUnits units;
    const auto world = worldAt(units, "a");
    world->enterUnit("b", 40, std::nullopt); // checkpoint 40, dropped onto the unit's triangle
    EXPECT_EQ(world->player().current.position, glm::vec3(3, 3, 0));
    EXPECT_EQ(world->units().currentUnit().name, "b");
    EXPECT_EQ(world->units().loaded()[0].offset, glm::vec3(0.0f));
    world->enterUnit("a", 0, Spawn{{9, 8, 7}, 0.0f, true});
    EXPECT_EQ(world->player().current.position, glm::vec3(9, 8, 7));

    const auto before = placed(*world);
    EXPECT_EQ(testkit::formatErrorOf([&] { world->enterUnit("nowhere", 0, std::nullopt); }),
              "nowhere: no intro to spawn at");
    EXPECT_THROW(world->enterUnit("bad", 0, std::nullopt), std::runtime_error);
    EXPECT_THROW(world->startChapter(9, 0, false), std::out_of_range);
    EXPECT_EQ(placed(*world), before);
    EXPECT_EQ(world->player().current.position, glm::vec3(9, 8, 7));
}

TEST(UnitTransitions, LoaderFailuresBecomeMessages) {
    FakeUnits units;
    const auto world = worldAt(units, "a");
    world->units().transitionsForTest().push_back({"bad", "a", 0});
    world->units().transitionsForTest().push_back({"later", "a", 1000});
    world->applyUnitTransitions(false);
    EXPECT_EQ(world->outbox().messages().back(), "stream bad: broken unit");
    EXPECT_EQ(world->units().transitions().size(), 1u); // not yet due
}

TEST(StartChapter, EntersTheChapterStartWithTheChapterResets) {
    FakeUnits units;
    const auto world = worldAt(units, "a");
    const std::set<std::string>& owned = world->script().gameState().playerFlags;
    world->script().gameState().playerFlags = {"old"};
    const std::vector<script::Message>& posted = world->script().messages();
    Progress& progress = world->progress();
    for (int slot = 1; slot <= 3; ++slot) // three upgrades
        progress.findsForTest().collected.insert(levelRewards(slot).rewardId);
    progress.loadCheckpoint(Checkpoint{"a", 40}, nlohmann::json::object());
    progress.requestSnapshot();
    world->progress().findsForTest().found = {3, 4, 5};
    world->combat().state().secondary = 6;
    world->combat().state().weapon = 2;

    world->startChapter(5, 4, true); // the hammer is never a chapter's secondary weapon
    EXPECT_EQ(world->units().currentUnit().name, "l5_startsnow");
    EXPECT_EQ(world->progress().chapter(), 5);
    EXPECT_EQ(world->units().startUnit(), "l5_startsnow");
    EXPECT_FALSE(world->progress().restart());
    EXPECT_FALSE(world->units().startSpawn());
    EXPECT_FALSE(world->progress().snapshotWanted());
    EXPECT_TRUE(world->progress().heldSnapshot().is_null());
    EXPECT_EQ(world->progress().found(), (std::array<int, 3>{3, 4, 0}));
    EXPECT_EQ(world->combat().health().maxHealth, 1500.0f);
    EXPECT_EQ(world->combat().health().health, 1500.0f);
    EXPECT_EQ(owned, (std::set<std::string>{"g_belt", "g_gauntletleft", "g_gauntletright"}));
    EXPECT_EQ(world->combat().state().secondary, kChapterWeapons[5]);
    EXPECT_EQ(world->combat().state().weapon, 0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].channel, 348708807);
    EXPECT_EQ(posted[0].value, 5);

    world->startChapter(6, 3, true);
    EXPECT_EQ(world->combat().state().secondary, 3);
    EXPECT_EQ(world->combat().health().maxHealth, 1500.0f);
    EXPECT_TRUE(owned.contains("wp_vuzovozivu"));
    world->startChapter(1, 0, false);
    EXPECT_TRUE(owned.empty());
    EXPECT_THROW(world->startChapter(-1, 0, false), std::out_of_range);
    EXPECT_EQ(world->progress().chapter(), 1);
}

TEST(WorldSeams, EnteringAndRebuildingCallThePartsNotBuiltHere) {
    FakeUnits units;
    const auto world = worldAt(units, "a");
    world->water().levelsForTest().modifiers[9] = WaterModifier{.level = 50.0f};
    world->units().setLoader([&](const std::string& name) {
        UnitData u = units(name);
        if (name == "b") {
            u.motorcycles = {{.uid = 5, .position = {1, 2, 3}}};
            u.collision.markups.push_back({.kind = 10, .id = 9, .points = std::vector<glm::vec3>(17)});
        }
        return u;
    });
    world->enterUnit("b", 0, std::nullopt);
    // One rebuild for the entered set (b, a, c): the objects' collision, the
    // new bike settled once; then the pose, snapped (no history to
    // interpolate from). The water volume of b takes its modifier's level
    // over b's origin.
    EXPECT_EQ(world->pose().playerBones().size(), world->anims()->skeleton.bones.size());
    EXPECT_EQ(world->pose().previousPlayerBones(), world->pose().playerBones());
    const auto water = std::find_if(world->units().collision().markups.begin(),
                                    world->units().collision().markups.end(),
                                    [](const formats::MarkupItem& m) { return m.kind == 10 && m.id == 9; });
    ASSERT_NE(water, world->units().collision().markups.end());
    EXPECT_EQ(water->points[1].z, 50.0f + world->units().unitOffset("b").z);
    // The camera was placed at a's spawn already: the focus trails the
    // player's raised position by at most the lag allowances of a tick of 0 s.
    const glm::vec3 raised = world->player().current.position + glm::vec3(0.0f, 0.0f, 142.23f + 320.3f);
    EXPECT_EQ(world->cameras().camera().target, world->cameras().orbitCamera().focus);
    EXPECT_LE(glm::length(world->cameras().camera().target - raised),
              glm::length(glm::vec3(3.16f, 126.42f, 252.84f)) + 1e-3f);
    EXPECT_EQ(world->cameras().previousCamera(), world->cameras().camera());
    ASSERT_TRUE(world->bikes().table().contains(5));
    EXPECT_EQ(world->bikes().table().at(5).position.x, 1.0f);
    EXPECT_EQ(world->bikes().table().at(5).position.y, 2.0f);
    EXPECT_EQ(world->bikes().table().at(5).unit, "b");
    EXPECT_EQ(world->bikes().table().at(5).prevPosition,
              world->units().unitOffset("b") + world->bikes().table().at(5).position);
}

TEST(WorldEnemies, RestoringEnemiesLoadsThemAndSyncsOnlyWithUnitsLoaded) {
    const nlohmann::json saved = {{"states", nlohmann::json::object()},
                                  {"firedGenerators", {4}},
                                  {"deadAtCheckpoint", {1}}};
    // A unit table that no loaded unit names goes at a sync, and only then.
    World bare{collision::CollisionMesh{}, &emptyLibrary(), Spawn{}, PlayerTuning{}};
    bare.enemies().coverSets["gone"] = {};
    bare.restoreEnemies(saved);
    EXPECT_EQ(bare.enemies().deadAtCheckpoint, (std::set<int>{1}));
    EXPECT_EQ(bare.enemies().firedGenerators, (std::set<int>{4}));
    EXPECT_TRUE(bare.enemies().coverSets.contains("gone"));

    FakeUnits units;
    const auto world = worldAt(units, "a");
    world->enemies().coverSets["gone"] = {};
    world->restoreEnemies(saved);
    EXPECT_FALSE(world->enemies().coverSets.contains("gone"));

    // A malformed state is refused and leaves the set as it was.
    try {
        world->restoreEnemies({{"states", {{"7", {{"mode", 23}}}}}, {"firedGenerators", nlohmann::json::array()}, {"deadAtCheckpoint", nlohmann::json::array()}});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "enemy state: enemy mode 23");
    }
    EXPECT_EQ(world->enemies().deadAtCheckpoint, (std::set<int>{1}));
}

TEST(WorldEnemies, HitsThroughTheTargetListHurtAndKillTheEnemies) {
    World world{collision::CollisionMesh{}, &emptyLibrary(), Spawn{}, PlayerTuning{}};
    const auto type = testkit::plainEnemyType();
    type->deathReactions = {ai::DeathReaction{"death_shot", 5, 0, 0, 0, true}};
    type->clips["death_shot"] = {};
    testkit::addEnemy(world.enemies(), type, 31, {0, 0, 0}, 100.0f);
    testkit::addEnemy(world.enemies(), type, 32, {500, 0, 0}, 100.0f);
    ASSERT_EQ(world.combat().damageables().size(), 2u);
    // Shots from behind the first enemy (travelling along +x, its facing).
    DamageEvent shot;
    shot.amount = 60.0f;
    shot.point = {0, 0, 150};
    shot.direction = {1, 0, 0};
    Damageable* first = world.combat().damageables()[0];
    first->applyDamage(shot);
    EXPECT_EQ(first->health(), 40.0f);
    EXPECT_EQ(world.asEnemy(first)->state.mode, ai::kAlert);
    first->applyDamage(shot);
    EXPECT_EQ(first->health(), -20.0f);
    const ai::Enemy& dead = *world.asEnemy(first);
    EXPECT_EQ(dead.state.mode, ai::kDead);
    EXPECT_EQ(dead.state.clip, "death_shot");
    EXPECT_EQ(dead.state.killAt, glm::vec3(0, 0, 150));
    first->applyDamage(shot); // the dead take no more
    EXPECT_EQ(first->health(), -20.0f);
    EXPECT_EQ(world.combat().damageables()[1]->health(), 100.0f);
}

TEST(WorldEnemies, EnemyUidAndEnemyTargetFindTheEnemiesByIdentityAndUid) {
    World world{collision::CollisionMesh{}, &emptyLibrary(), Spawn{}, PlayerTuning{}};
    const auto type = testkit::plainEnemyType();
    ai::Enemy& a = testkit::addEnemy(world.enemies(), type, 5, {0, 0, 0}, 10.0f);
    ai::Enemy& b = testkit::addEnemy(world.enemies(), type, 5, {1, 0, 0}, 10.0f);
    EXPECT_EQ(world.enemyUid(&a), 5);
    EXPECT_EQ(world.enemyUid(nullptr), 0);
    const ai::Enemy stranger(type, 9);
    EXPECT_EQ(world.enemyUid(&stranger), 0);
    EXPECT_EQ(world.enemyTarget(5), &b); // the last of equal uids
    EXPECT_EQ(world.enemyTarget(6), nullptr);
    EXPECT_EQ(world.combat().damageables(), (std::vector<Damageable*>{&a, &b}));
}

} // namespace
} // namespace qz::game
