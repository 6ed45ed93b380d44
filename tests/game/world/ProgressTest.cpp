#include "game/world/World.h"
#include "game/world/progress/LevelRewards.h"
#include "game/world/tick/TickFrame.h"
#include "scene/UnitLevel.h"

#include "game/anim/AnimLibrary.h"
#include "game/combat/WeaponList.h"

#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptAssembler.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "support/ai/EnemyRoster.h"
#include "formats/ObjectList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace qz::game {
struct AnimLibrary;
namespace {

/// A World over two units placed by hand (no loader).
/// A library holding the pickup clip (one frame of 1/30 s).
const AnimLibrary& pickupClips() {
    static const AnimLibrary library = [] {
        AnimLibrary l;
        anim::Clip clip;
        clip.frameCount = 1;
        clip.frameTicks = 100;
        l.clips.emplace("gear_weapon_pickup", clip);
        return l;
    }();
    return library;
}

struct ProgressWorld {
    World world{collision::CollisionMesh{}, &pickupClips(), Spawn{}, PlayerTuning{}};

    ProgressWorld() {
        LoadedUnit a;
        a.name = "l2_a";
        a.checkpoints = {{.uid = 11, .position = {0, 0, 0}}};
        a.rewards = {{.uid = 21, .kind = 1, .position = {150, 0, 0}},
                     {.uid = 22, .kind = 0, .position = {100, 0, 0}},
                     {.uid = 0x20000017, .kind = 2, .position = {10, 0, 0}}};
        a.collision.markups.resize(2);
        LoadedUnit b;
        b.name = "l2_b";
        b.offset = {1000, 0, 0};
        b.checkpoints = {{.uid = 12, .position = {0, 0, 0}}};
        b.weaponPickups = {{.uid = 31, .object = std::string(kWeaponList[1].objectName), .position = {0, 0, 0}}};
        b.collision.markups.resize(3);
        world.units().loadedForTest() = {a, b};
        world.rebuildCollision();
    }
    void at(glm::vec3 p) { world.player().current.position = p; }
    /// The pickup step with or without an interact press.
    void pickUp(bool interactPressed) {
        world.progress().tickPickups(interactPressed, world.pickupView(), world.pickupPlayer(), world.pickupHost());
    }
};

TEST(Checkpoints, ReachedCheckpointBecomesTheRestartOnce) {
    ProgressWorld w;
    const std::pair<glm::vec3, std::optional<Checkpoint>> cases[] = {
        {{249, 0, 399}, Checkpoint{"l2_a", 11}},
        {{250, 0, 0}, std::nullopt},  // just out of reach
        {{0, 0, 400}, std::nullopt},  // too far above
        {{1100, 100, 0}, Checkpoint{"l2_b", 12}}, // the unit's offset counts
    };
    for (const auto& [position, expected] : cases) {
        ProgressWorld fresh;
        fresh.at(position);
        tick::applyScriptPlayerEvents(fresh.world);
        EXPECT_EQ(fresh.world.progress().restart(), expected) << position.x;
        EXPECT_EQ(fresh.world.progress().snapshotWanted(), expected.has_value()) << position.x;
    }
    w.at({0, 0, 0});
    tick::applyScriptPlayerEvents(w.world);
    w.world.progress().clearSnapshotRequestForTest();
    tick::applyScriptPlayerEvents(w.world); // still there: no second snapshot
    EXPECT_FALSE(w.world.progress().snapshotWanted());
}

TEST(Pickups, NearestAvailableItemInReachOnInteract) {
    ProgressWorld w;
    w.at({0, 0, 0});
    w.pickUp(false);
    EXPECT_TRUE(w.world.progress().collected().empty());
    // The shard at 10 is a born object that has not been born: the artifact
    // at 100 is the nearest available item.
    w.pickUp(true);
    EXPECT_EQ(w.world.progress().collected(), (std::set<int>{22}));
    EXPECT_EQ(w.world.progress().found(), (std::array<int, 3>{1, 0, 0}));
    ASSERT_EQ(w.world.progress().pickups().size(), 1u);
    EXPECT_EQ(w.world.progress().pickups()[0].uid, 22);
    EXPECT_EQ(w.world.player().current.state, player_state::kUse);
    EXPECT_EQ(w.world.player().current.clip, "gear_weapon_pickup");
    w.world.progress().findsForTest().born.insert(0x20000017);
    w.pickUp(true);
    EXPECT_TRUE(w.world.progress().collected().contains(0x20000017));
    // Treasure: heals by at most 300, up to the maximum plus 50.
    w.world.combat().health().health = 900.0f;
    w.pickUp(true);
    EXPECT_TRUE(w.world.progress().collected().contains(21));
    EXPECT_FLOAT_EQ(w.world.combat().health().health, w.world.combat().health().maxHealth + 50.0f);
    w.pickUp(true); // nothing left in reach
    EXPECT_TRUE(w.world.progress().pickups().empty());

    // Weapons: taken while the reserve has room, by the pickup's amount
    // (the weapon's chapter-start reserve at the ammunition level).
    const WeaponData& uzi = w.world.weaponTuning()[1];
    ASSERT_GT(uzi.startReserve[1], 0);
    EXPECT_EQ(w.world.weaponPickupAmount(1), uzi.startReserve[1]);
    EXPECT_EQ(w.world.weaponPickupAmount(7), 0);
    w.at({1000, 0, 0});
    w.pickUp(true);
    EXPECT_TRUE(w.world.progress().collected().contains(31));
    EXPECT_EQ(w.world.combat().state().reserve[1], std::min(uzi.startReserve[1], uzi.maxReserve[1]));
    EXPECT_TRUE(w.world.progress().pickups().empty());
}

// A health pack picked up is one the player carries: the heal action takes
// it (it heals and the count drops), and the world snapshot keeps the count.
TEST(Pickups, AHealthPackPickedUpIsCarriedAndHeals) {
    ProgressWorld w;
    w.world.progress().findsForTest().born.insert(0x20000017);
    w.at({0, 0, 0});
    w.pickUp(true);
    ASSERT_TRUE(w.world.progress().collected().contains(0x20000017));
    EXPECT_EQ(w.world.progress().healthPacks(), 1);
    EXPECT_EQ(w.world.snapshot().at("found"), nlohmann::json::array({0, 0, 1}));

    w.world.combat().health().health = 200.0f;
    Actions heal;
    heal.heal = true;
    w.world.tickCombat(heal, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(w.world.combat().health().health, 840.0f);
    EXPECT_EQ(w.world.progress().healthPacks(), 0);
    EXPECT_EQ(w.world.combat().healthPackUses(), 1);
}

// The snapshot's share of the progress on its own: written as ascending
// arrays, read back whole; a share that cannot be read is refused before
// anything of the progress changed.
TEST(ProgressSave, TheSnapshotShareRoundTripsAndAMalformedOneChangesNothing) {
    Progress progress;
    progress.restore({{31, -4, 7}, {0x20000017}, {1, 2, 3}});
    nlohmann::json snapshot = nlohmann::json::object();
    progress.save(snapshot);
    EXPECT_EQ(snapshot, nlohmann::json::parse(R"({"collected":[-4,7,31],"born":[536870935],"found":[1,2,3]})"));
    EXPECT_EQ(Progress::parse(snapshot), progress.finds());

    const std::pair<const char*, const char*> bad[] = {
        {"no collected set", R"({"born":[],"found":[0,0,0]})"},
        {"two found counters", R"({"collected":[],"born":[],"found":[4,5]})"},
        {"a uid that is no number", R"({"collected":["x"],"born":[],"found":[0,0,0]})"},
    };
    for (const auto& [what, text] : bad)
        EXPECT_THROW(Progress::parse(nlohmann::json::parse(text)), nlohmann::json::exception) << what;
    EXPECT_EQ(progress.collected(), (std::set<int>{-4, 7, 31}));
}

TEST(MarkupRefs, MergedIndicesRoundTripThroughUnitAndObjectReferences) {
    ProgressWorld w;
    w.world.markup().setCarriedForTest({77, 4}, 9);
    const std::tuple<int, std::optional<MarkupRef>> cases[] = {
        {0, MarkupRef{"l2_a", 0}}, {1, MarkupRef{"l2_a", 1}}, {2, MarkupRef{"l2_b", 0}},
        {4, MarkupRef{"l2_b", 2}}, {9, MarkupRef{"@77", 4}},  {5, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& [index, ref] : cases) {
        EXPECT_EQ(w.world.toMarkupRef(index), ref) << index;
        if (ref) EXPECT_EQ(w.world.findMarkup(ref->unit, ref->index), index);
    }
    EXPECT_EQ(w.world.findMarkup("l2_b", 3), -1);
    EXPECT_EQ(w.world.findMarkup("l2_c", 0), -1);
    EXPECT_EQ(w.world.findMarkup("@77", 5), -1);
}

TEST(Levels, LevelNumbersAndRewardTables) {
    const std::pair<const char*, int> cases[] = {{"l7_himalaya_end", 8}, {"l1_seatop", 1}, {"l7_thin_ice", 7},
                                                 {"l8_x", -1},            {"l0_x", -1},     {"l1x", -1},
                                                 {"", -1}};
    for (const auto& [name, level] : cases) EXPECT_EQ(levelNumber(name), level) << name;
    EXPECT_EQ(levelRewards(1).rewardId, 321);
    EXPECT_EQ(&levelRewards(-1), &levelRewards(0));
    EXPECT_EQ(&levelRewards(12), &levelRewards(7));
}

TEST(ScriptPlayerEvents, ThePlayerKindsOfTheRuntimesEventLog) {
    using Record = script::Runtime::EventRecord;
    // Kind 6 (an object event) and 11 (a player clip event) are not the World's.
    const std::vector<Record> log{{6, 1, 2, 0}, {9, 40, 40, 0}, {11, 3, 410, 0},
                                  {12, 5, 5, 0}, {13, 5, 1, 0}, {13, 5, 0, 1}};
    const std::vector<ScriptPlayerEvent> events = scriptPlayerEventsOf(log);
    const std::pair<uint8_t, int32_t> expected[] = {{9, 40}, {12, 5}, {13, 1}, {13, 0}};
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i].first) << i;
        EXPECT_EQ(events[i].value, expected[i].second) << i;
    }
}

/// A runtime holding script object 7 (class 101) of unit "l2_a", with a
/// channel field (no default: others' messages) at kChannelSlot.
struct ScriptedWorld : ProgressWorld {
    static constexpr uint16_t kNamedSlot = 16, kChannelSlot = 40;
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;

    ScriptedWorld() {
        namespace sa = testkit::script;
        const std::string list = testkit::writeObjectList({{1, "crate"}});
        const sa::ClassDef playerClass{.id = uint32_t(script::Runtime::kPlayerClass), .name = "vessra"};
        testkit::writeArchive(dir / "bigfile.000", {{"\\cr8\\pc-w\\objectlist.txt", {list.begin(), list.end()}},
                                                    {"pc-w\\vessra.drm", sa::assembleBytes({playerClass})}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        // Handler 0 (a channel message) calls light 2 on the named field,
        // which the test's light callable records.
        sa::ClassDef light{.id = 200, .name = "light"};
        light.functions = {sa::nativeFunction(0), sa::nativeFunction(1), sa::nativeFunction(2)};
        sa::ClassDef channel{.id = 201, .name = "messagechannel"};
        channel.functions = {sa::nativeFunction(0), sa::nativeFunction(1), sa::nativeFunction(2, {1, 1})};
        sa::ClassDef crate{.id = 101, .name = "crate"};
        crate.fields = {sa::member(10, kNamedSlot, sa::named(7, std::nullopt, {9})),
                        sa::member(10, kChannelSlot, {}, 201)};
        crate.functions = {sa::handler(0, {sa::op(0x0F, kNamedSlot), sa::op(0x69), sa::pointer(sa::function(2, 0)),
                                           sa::op(0x7B)})};
        sa::ScriptUnit unit;
        unit.classes = {light, channel, crate};
        testkit::script::UnitIntro intro;
        intro.record.uid = 7;
        intro.record.objectId = 1;
        intro.record.value124 = 101;
        unit.intros = {intro};
        script::UnitRef ref;
        ref.name = "l2_a";
        ref.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(testkit::script::writeScriptUnit(unit)));
        ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
        ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
        world.script().syncUnits({ref});
        at({5000, 5000, 5000}); // far from every checkpoint marker
    }
};

/// Raises the runtime's player requests through its own natives, as a
/// script of `caller` does: an autosave, wet or dry, a checkpoint at the
/// object (or instance) `at`.
struct ScriptRequests {
    using Value = script::vm::Value;
    script::Runtime& rt;
    int caller;

    void native(const char* cls, unsigned method, Value self, std::initializer_list<Value> args) {
        script::vm::NativeContext c;
        c.className = cls;
        c.method = method;
        c.self = self;
        std::vector<Value> owned(args);
        c.args = owned.data();
        c.argCount = owned.size();
        ASSERT_TRUE(rt.callNative(caller, c)) << cls << " " << method;
    }
    void autosave() { native("uisavemenu", 5, Value::makeNumber(0), {Value::makeNumber(0)}); }
    void wet(bool on) { native("vessrabase", on ? 67 : 68, Value::makeNumber(0), {}); }
    void checkpoint(int at) {
        Value self;
        self.kind = script::vm::ValueKind::FieldRef;
        self.object = at;
        self.slot = 8;
        native("checkpointbase", 2, self, {});
    }
};

TEST(ScriptPlayerEvents, AutosaveWetDryAndCheckpointsAtScriptObjects) {
    ScriptedWorld w;
    World& world = w.world;
    ASSERT_NE(world.script().findObject(7), nullptr);
    ASSERT_NE(world.script().player(), nullptr);
    ScriptRequests scripts{world.script(), 7};
    const auto type = testkit::plainEnemyType();
    testkit::addEnemy(world.enemies(), type, 3, {0, 0, 0}, 0.0f);
    ai::Enemy& later = testkit::addEnemy(world.enemies(), type, 4, {0, 0, 0}, 50.0f);
    world.water().wetnessForTest().bones[0] = 0.5f;
    world.water().wetnessForTest().bones[1] = 0.25f;
    world.water().wetnessForTest().inWater = 127;

    // Wetting sets the regions only; a checkpoint at no object (the player
    // script's own instance) does nothing.
    scripts.autosave();
    scripts.wet(true);
    scripts.autosave();
    scripts.checkpoint(world.script().player()->uid);
    tick::applyScriptPlayerEvents(world);
    EXPECT_EQ(world.progress().autosaveCount(), 2);
    EXPECT_EQ(world.water().wetness().regions, (std::array<float, Wetness::kRegions>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(world.water().wetness().bones[0], 0.5f);
    EXPECT_EQ(world.water().wetness().bones[1], 0.25f);
    EXPECT_EQ(world.water().wetness().inWater, 127);
    EXPECT_FALSE(world.progress().restart());
    EXPECT_FALSE(world.progress().snapshotWanted());
    EXPECT_TRUE(world.enemies().deadAtCheckpoint.empty());

    // The runtime's next step starts a fresh log: nothing is applied twice.
    world.script().setTickLength(1.0 / 60.0);
    world.script().tick({});
    tick::applyScriptPlayerEvents(world);
    EXPECT_EQ(world.progress().autosaveCount(), 2);

    // Drying clears everything; a checkpoint at object 7 restarts in its unit.
    scripts.wet(false);
    scripts.checkpoint(7);
    tick::applyScriptPlayerEvents(world);
    EXPECT_EQ(world.water().wetness().regions, (std::array<float, Wetness::kRegions>{}));
    EXPECT_EQ(world.water().wetness().bones, (std::array<float, Wetness::kBones>{}));
    EXPECT_EQ(world.water().wetness().inWater, 0);
    EXPECT_EQ(world.progress().restart(), (Checkpoint{"l2_a", 7}));
    EXPECT_TRUE(world.progress().snapshotWanted());
    EXPECT_EQ(world.enemies().deadAtCheckpoint, (std::set<int>{3}));

    // The same checkpoint again asks for a snapshot only.
    world.script().tick({});
    later.state.health = 0.0f;
    world.progress().clearSnapshotRequestForTest();
    scripts.checkpoint(7);
    tick::applyScriptPlayerEvents(world);
    EXPECT_TRUE(world.progress().snapshotWanted());
    EXPECT_EQ(world.enemies().deadAtCheckpoint, (std::set<int>{3}));
    EXPECT_EQ(world.progress().autosaveCount(), 2);
}

TEST(ScriptPlayerEvents, TheRuntimesTailoringRequestIsTakenOnceAndAppliedWhenItDiffers) {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    // A reserve past every cap shows whether the levels were applied.
    world.combat().state().reserve[1] = 100000;
    script::Experience& request = world.script().gameState().experience;
    request.levels = {1, 1, 1, 1, 1}; // what the World has
    request.dirty = true;
    tick::applyScriptPlayerEvents(world);
    EXPECT_FALSE(request.dirty);
    EXPECT_EQ(world.combat().state().reserve[1], 100000);
    request.levels = {2, 1, 0, 1, 1};
    request.dirty = true;
    tick::applyScriptPlayerEvents(world);
    tick::applyScriptPlayerEvents(world); // taken already
    EXPECT_FALSE(request.dirty);
    EXPECT_EQ(world.combat().health().tailoring, (std::array<int32_t, 5>{2, 1, 0, 1, 1}));
    EXPECT_EQ(world.combat().state().reserve[1], world.weaponTuning()[1].maxReserve[1]);
    EXPECT_FLOAT_EQ(world.combat().health().maxHealth, 1300.0f);
}

TEST(ScriptExchange, OwnedItemsReplaceThePlayerScriptsNamesAndTheChapterStartReachesItsListeners) {
    ScriptedWorld w;
    World& world = w.world;
    script::Runtime& rt = world.script();
    rt.gameState().playerFlags = {"g_belt", "picked_up_note"};
    world.setOwnedItems({"g_gauntletleft", "wp_vuzovozivu"});
    EXPECT_EQ(rt.gameState().playerFlags, (std::set<std::string>{"g_gauntletleft", "wp_vuzovozivu"}));
    world.setOwnedItems({});
    EXPECT_TRUE(rt.gameState().playerFlags.empty());

    std::vector<int> heard;
    rt.callables().light = [&](int uid, unsigned, unsigned, script::Callables::Values, unsigned&) {
        heard.push_back(uid);
        return true;
    };
    rt.setTickLength(1.0 / 60.0);
    world.queueChapterStartEvent(3);
    ASSERT_EQ(rt.messages().size(), 1u);
    EXPECT_EQ(uint32_t(rt.messages()[0].channel), 0x14C8DFC7u);
    EXPECT_EQ(rt.messages()[0].value, 3);
    EXPECT_EQ(rt.messages()[0].text, "");
    EXPECT_EQ(rt.messages()[0].sender, 0);
    rt.tick({});
    EXPECT_TRUE(heard.empty()) << "object 7 does not listen on the chapter channel";
    EXPECT_TRUE(rt.messages().empty()) << "a tick takes the queue whether or not anyone listens";

    rt.findObject(7)->instance->fields[ScriptedWorld::kChannelSlot] = 0x14C8DFC7u;
    world.postChannelMessage(ChannelMessage{0x1234, 1, "other", 0});
    world.queueChapterStartEvent(5);
    rt.tick({});
    EXPECT_EQ(heard, std::vector<int>{7}) << "only the chapter channel's message is heard, once";
    EXPECT_TRUE(rt.messageTexts().contains("other")) << "the posted text is kept for the scripts";
}

} // namespace
} // namespace qz::game
