// Keeping the objects in step with the loaded units: leaving and returning
// units, deferred intros, imports, and the points where saves plug in.
#include "RuntimeFixture.h"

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

/// Save code that keeps an object's switch state only.
SaveCodec stateCodec() {
    SaveCodec c;
    c.saveState = [](const Object& o) { return o.state == 0 ? json() : json{{"state", o.state}}; };
    c.restoreState = [](Object& o, const json& s) { o.state = s.at("state").get<int>(); };
    return c;
}

sa::ScriptUnit crateUnit() {
    sa::ScriptUnit unit;
    unit.classes = {scriptClass(101, "crate", {sa::body(storeField(8, 42)), sa::handler(9, {sa::op(0x7C), sa::op(0x7B)})})};
    unit.intros = {intro(1, 1, 101), intro(2, 1, 101), intro(3, 1, 101)};
    return unit;
}

TEST(Units, LeavingAUnitStashesItsObjectsUntilItReturns) {
    Game game({{1, "crate"}});
    game.rt.setSaveCodec(stateCodec());
    const UnitRef u1 = unitRef("u1", crateUnit());
    game.rt.syncUnits({u1});
    ASSERT_EQ(game.rt.objects().size(), 3u);
    game.object(2).state = 5;

    game.rt.syncUnits({});
    EXPECT_TRUE(game.rt.objects().empty());
    EXPECT_EQ(game.rt.savedState().pendingStates, (json{{"2", {{"state", 5}}}})) << "only states that differ are kept";
    EXPECT_TRUE(game.rt.loadedUnits().empty());

    game.rt.syncUnits({u1});
    EXPECT_EQ(game.object(2).state, 5);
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
    game.rt.syncUnits({u1});
    EXPECT_EQ(game.rt.objects().size(), 1u);
    EXPECT_EQ(game.rt.deferred().size(), 2u);

    game.rt.born().push_back(3);
    game.rt.syncUnits({u1});
    ASSERT_NE(game.rt.findObject(3), nullptr);
    EXPECT_EQ(game.object(3).instance->fields.at(8), 42u) << "made with its created handlers";
    EXPECT_EQ(game.rt.findObject(2), nullptr);

    game.rt.syncUnits({});
    EXPECT_TRUE(game.rt.deferred().empty()) << "deferred intros go with their unit";
}

TEST(Units, ImportsBringObjectsFromAnUnloadedUnit) {
    sa::ScriptUnit home = crateUnit();
    home.intros[1].record.position = {5.0f, 6.0f, 7.0f};
    Game game({{1, "crate"}, {2, "barrel"}}, {}, {{"pc-w\\home.drm", sa::writeScriptUnit(home)}});
    sa::ScriptUnit here;
    here.origin = {100.0f, 0.0f, 0.0f};
    const UnitRef current = unitRef("here", here);
    game.rt.syncUnits({current});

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

    game.rt.syncUnits({current});
    EXPECT_EQ(game.rt.objects().size(), 3u) << "imported objects stay with the unit that holds them";

    // The holding unit leaves with the object moved by one unit along x; the
    // away entry keeps where it was, and the object is imported there again.
    game.object(2).offset += glm::vec3(1.0f, 0.0f, 0.0f);
    game.rt.syncUnits({});
    EXPECT_TRUE(game.rt.objects().empty());
    ASSERT_TRUE(game.rt.away().contains(2));
    EXPECT_EQ(game.rt.away().at(2).position, glm::vec3(6.0f, 6.0f, 7.0f)) << "relative to the holding unit's origin";
    game.rt.syncUnits({current});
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
    game.rt.syncUnits({unitRef("u1", crateUnit())});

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
    SaveCodec codec;
    std::vector<json> seen;
    codec.restoreMachine = [&](vm::Machine& m, const json& s) {
        seen.push_back(s);
        const std::shared_ptr<vm::Instance> inst = game.rt.instanceOf(s.at("uid").get<int>());
        return m.pushFrame(*inst, *inst->program->findHandler(inst->classId, 9), nullptr, 0);
    };
    game.rt.setSaveCodec(codec);
    game.rt.savedState().savedMachines = {{2, {{"uid", 2}}}, {7, {{"uid", 7}}}};
    game.rt.restorePendingMachines();
    EXPECT_TRUE(seen.empty());

    game.rt.syncUnits({unitRef("u1", crateUnit())});
    EXPECT_EQ(seen, (std::vector<json>{{{"uid", 2}}}));
    ASSERT_EQ(game.rt.objectlessMachines().size(), 1u);
    EXPECT_EQ(game.rt.objectlessMachines()[0].uid, 2);
    ASSERT_EQ(game.rt.savedState().savedMachines.size(), 1u) << "uid 7 has no instance yet";
    EXPECT_EQ(game.rt.savedState().savedMachines[0].uid, 7);
}

TEST(Units, TheSameInputsGiveTheSameObjectsOrderAndLog) {
    const auto run = [] {
        Game game({{1, "crate"}});
        sa::ScriptUnit unit = crateUnit();
        unit.intros[1].record.flags[2] = 0x02;
        const UnitRef u1 = unitRef("u1", unit);
        game.rt.syncUnits({u1});
        game.rt.fireObjectEvent(1, game.object(1), true);
        game.rt.fireObjectEvent(3, game.object(3), true);
        game.rt.born().push_back(2);
        game.rt.syncUnits({u1});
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
    game.rt.syncUnits({unitRef("u1", crateUnit())});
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

TEST(Ordering, RestoreNeedsTheSaveCode) {
    Runtime rt;
    // Until the runtime's own restore lands, one without save code accepts an object only.
    EXPECT_NO_THROW(rt.restore(json::object()));
    EXPECT_THROW(rt.restore(json(3)), std::runtime_error);
    SaveCodec codec;
    json got;
    codec.restore = [&](Runtime& r, const json& s) {
        got = s;
        r.savedState().restoreOrder = {1};
    };
    rt.setSaveCodec(codec);
    rt.restore({{"graphSeed", 3}});
    EXPECT_EQ(got, (json{{"graphSeed", 3}}));
    EXPECT_EQ(rt.savedState().restoreOrder, (std::vector<int32_t>{1}));
}

} // namespace
} // namespace qz::script
