// Keeping the objects in step with the loaded units: leaving and returning
// units, deferred intros, imports, and the points where saves plug in.
#include "RuntimeFixture.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <tuple>

namespace qz::script {
namespace {

using test::Game;
using test::intro;
using test::scriptClass;
using test::storeField;
using test::unitRef;
namespace sa = testkit::script;
using nlohmann::json;

sa::ScriptUnit crateUnit() {
    sa::ScriptUnit unit;
    unit.classes = {scriptClass(101, "crate", {sa::body(storeField(8, 42)), sa::handler(9, {sa::op(0x7C), sa::op(0x7B)})})};
    unit.intros = {intro(1, 1, 101), intro(2, 1, 101), intro(3, 1, 101)};
    return unit;
}

TEST(Units, LeavingAUnitStashesItsObjectsUntilItReturns) {
    Game game({{1, "crate"}});
    const UnitRef u1 = unitRef("u1", crateUnit());
    game.sync({u1});
    ASSERT_EQ(game.rt.objects().size(), 3u);
    game.object(2).state = 2;

    game.sync({});
    EXPECT_TRUE(game.rt.objects().empty());
    const json& stashed = game.rt.savedState().pendingStates;
    ASSERT_EQ(stashed.size(), 3u) << "each class body set field 8";
    EXPECT_EQ(stashed.at("2").at("state"), 2);
    EXPECT_EQ(stashed.at("1").at("state"), 0);
    EXPECT_EQ(stashed.at("1").at("scriptFields"), (json{{"8", 42}}));
    EXPECT_TRUE(game.rt.loadedUnits().empty());

    game.sync({u1});
    EXPECT_EQ(game.object(2).state, 2);
    EXPECT_EQ(game.object(1).state, 0);
    EXPECT_TRUE(game.rt.savedState().pendingStates.empty());
    EXPECT_EQ(game.object(2).instance->fields.at(8), 42u) << "a returning object is created again";
}

TEST(Units, DeferredIntrosAreMadeWhenBorn) {
    Game game({{1, "crate"}});
    sa::ScriptUnit unit = crateUnit();
    unit.intros[1].record.flags[2] = 0x02;
    unit.intros[2].record.flags[2] = 0x80;
    const UnitRef u1 = unitRef("u1", unit);
    game.sync({u1});
    EXPECT_EQ(game.rt.objects().size(), 1u);
    EXPECT_EQ(game.rt.deferred().size(), 2u);

    game.rt.born().push_back(3);
    game.sync({u1});
    ASSERT_NE(game.rt.findObject(3), nullptr);
    EXPECT_EQ(game.object(3).instance->fields.at(8), 42u) << "made with its created handlers";
    EXPECT_EQ(game.rt.findObject(2), nullptr);

    game.sync({});
    EXPECT_TRUE(game.rt.deferred().empty()) << "deferred intros go with their unit";
}

TEST(Units, TheObjectListComesWithTheUnits) {
    // The runtime names objects by the list the units carry, not by its own
    // reading of the archives (which hold a list naming nothing here).
    Game game({});
    const UnitRef bare = unitRef("u1", crateUnit());
    EXPECT_EQ(testkit::formatErrorOf([&] { game.rt.syncUnits({bare}); }), "\\cr8\\pc-w\\objectlist.txt not in bigfile");
    EXPECT_TRUE(game.rt.objects().empty());

    UnitRef named = bare;
    named.objectNames = std::make_shared<const formats::ObjectNames>(formats::ObjectNames{{1, "crate"}});
    game.rt.syncUnits({}); // the failed unit is forgotten, as when it leaves
    game.rt.syncUnits({named});
    EXPECT_EQ(game.rt.objects().size(), 3u);
    EXPECT_EQ(game.rt.objectNames(), *named.objectNames);

    // Once named, a unit without a list of its own is named by the kept one.
    game.rt.syncUnits({named, unitRef("u2", [] {
                           sa::ScriptUnit unit = crateUnit();
                           for (sa::UnitIntro& i : unit.intros) i.record.uid += 10;
                           return unit;
                       }())});
    EXPECT_EQ(game.rt.objects().size(), 6u);
}

TEST(Units, ImportsBringObjectsFromAnUnloadedUnit) {
    sa::ScriptUnit home = crateUnit();
    home.intros[1].record.position = {5.0f, 6.0f, 7.0f};
    Game game({{1, "crate"}, {2, "barrel"}}, {}, {{"pc-w\\home.drm", sa::writeScriptUnit(home)}});
    sa::ScriptUnit here;
    here.origin = {100.0f, 0.0f, 0.0f};
    const UnitRef current = unitRef("here", here);
    game.sync({current});

    // The unit away from the loaded set is read through the reader the
    // World installs: without one, nothing comes.
    const auto reader = game.rt.callables().unitFile;
    game.rt.callables().unitFile = nullptr;
    EXPECT_TRUE(game.rt.importObjectsNamed("crate", "home", current).empty());
    game.rt.callables().unitFile = reader;

    EXPECT_TRUE(game.rt.importObjectsNamed("barrel", "home", current).empty());
    const std::vector<int> imported = game.rt.importObjectsNamed("crate", "home", current);
    EXPECT_EQ(imported, (std::vector<int>{1, 2, 3}));
    const Object& o = game.object(2);
    EXPECT_EQ(o.unit, "here");
    EXPECT_EQ(o.position + o.offset, glm::vec3(105.0f, 6.0f, 7.0f)) << "placed at its position in the current unit";
    EXPECT_EQ(o.instance->fields.at(8), 42u);
    ASSERT_TRUE(game.rt.away().contains(2));
    EXPECT_EQ(game.rt.away().at(2).home, "home");
    EXPECT_TRUE(game.rt.importObjectsNamed("crate", "home", current).empty()) << "imported once";

    game.sync({current});
    EXPECT_EQ(game.rt.objects().size(), 3u) << "imported objects stay with the unit that holds them";

    // The holding unit leaves with the object moved by one unit along x; the
    // away entry keeps where it was, and the object is imported there again.
    game.object(2).offset += glm::vec3(1.0f, 0.0f, 0.0f);
    game.sync({});
    EXPECT_TRUE(game.rt.objects().empty());
    ASSERT_TRUE(game.rt.away().contains(2));
    EXPECT_EQ(game.rt.away().at(2).position, glm::vec3(6.0f, 6.0f, 7.0f)) << "relative to the holding unit's origin";
    game.sync({current});
    ASSERT_NE(game.rt.findObject(2), nullptr);
    EXPECT_EQ(game.object(2).position + game.object(2).offset, glm::vec3(106.0f, 6.0f, 7.0f));
    EXPECT_EQ(game.object(2).unit, "here");
}

TEST(Units, SavedLiveRecordsReplaceTheCreatedHandlers) {
    Game game({{1, "crate"}});
    Runtime::SavedState& saved = game.rt.savedState();
    saved.restoreUids = {1, 2};
    saved.savedObjects[1] = json::array({nullptr, json::array(), true, {{"tracksVessra", true}, {"added", {4, 9}}}});
    saved.savedObjects[2] = json::array({nullptr, json::array(), "not a flag", json::object()});
    game.sync({unitRef("u1", crateUnit())});

    const Object& restored = game.object(1);
    EXPECT_TRUE(restored.startPending);
    EXPECT_TRUE(restored.tracksPlayer);
    EXPECT_EQ(restored.added, (std::vector<int32_t>{4, 9}));
    EXPECT_EQ(restored.instance->fields.count(8), 0u) << "a restored object does not run its created handlers";
    EXPECT_EQ(game.object(2).instance->fields.count(8), 0u) << "a malformed record still counts as restored";
    EXPECT_FALSE(game.object(2).startPending);
    EXPECT_EQ(game.object(3).instance->fields.at(8), 42u);
    EXPECT_TRUE(saved.restoreUids.empty());
}

TEST(Units, PendingMachinesWaitForTheirInstance) {
    Game game({{1, "crate"}});
    // Handler 9 of class 101 (its second function), waiting at its start.
    const auto thread = [](int uid) {
        return json{{"frames", {{uid, 101, 1, 0, json::array(), json::array()}}}, {"steps", 0}, {"wait", 0.5}};
    };
    game.rt.savedState().savedMachines = {{2, thread(2)}, {7, thread(7)}};
    game.rt.restorePendingMachines();
    EXPECT_EQ(game.rt.savedState().savedMachines.size(), 2u) << "no instance yet: both stay";
    EXPECT_TRUE(game.rt.objectlessMachines().empty());

    game.sync({unitRef("u1", crateUnit())});
    ASSERT_EQ(game.rt.objectlessMachines().size(), 1u);
    EXPECT_EQ(game.rt.objectlessMachines()[0].uid, 2);
    EXPECT_EQ(game.rt.objectlessMachines()[0].machine->wait(), 0.5f);
    ASSERT_EQ(game.rt.savedState().savedMachines.size(), 1u) << "uid 7 has no instance yet";
    EXPECT_EQ(game.rt.savedState().savedMachines[0].uid, 7);
}

TEST(Units, TheSameInputsGiveTheSameObjectsOrderAndLog) {
    const auto run = [] {
        Game game({{1, "crate"}});
        sa::ScriptUnit unit = crateUnit();
        unit.intros[1].record.flags[2] = 0x02;
        const UnitRef u1 = unitRef("u1", unit);
        game.sync({u1});
        game.rt.fireObjectEvent(1, game.object(1), true);
        game.rt.fireObjectEvent(3, game.object(3), true);
        game.rt.born().push_back(2);
        game.sync({u1});
        game.rt.startHandler(2, 9, {});
        std::vector<std::tuple<int, std::string, ObjectKind, decltype(vm::Instance::fields), bool>> objects;
        for (const Object& o : game.rt.objects())
            objects.emplace_back(o.uid, o.unit, o.kind, o.instance->fields, o.machine && o.machine->busy());
        return std::make_pair(objects, game.rt.eventLog());
    };
    const auto first = run();
    EXPECT_EQ(first, run());
    ASSERT_EQ(first.first.size(), 3u);
    EXPECT_EQ(std::get<0>(first.first[2]), 2) << "the deferred object comes last";
    EXPECT_TRUE(std::get<4>(first.first[2])) << "its handler 9 suspended";
    EXPECT_EQ(first.second.size(), 2u);
}

TEST(Ordering, ObjectsFollowTheSavedOrder) {
    Game game({{1, "crate"}});
    game.sync({unitRef("u1", crateUnit())});
    const uint64_t changes = game.rt.changeCount();
    const auto order = [&] {
        std::vector<int> uids;
        for (const Object& o : game.rt.objects()) uids.push_back(o.uid);
        return uids;
    };
    game.rt.savedState().restoreOrder = {3, 1};
    game.rt.sortObjects();
    EXPECT_EQ(order(), (std::vector<int>{3, 1, 2})) << "unlisted objects keep their order after the listed ones";
    EXPECT_EQ(game.rt.changeCount(), changes + 1);
    game.rt.sortObjects();
    EXPECT_EQ(game.rt.changeCount(), changes + 1) << "an order already kept is no change";
}

} // namespace
} // namespace qz::script
