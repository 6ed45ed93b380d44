// Making script objects from a unit's intros: kinds, triggers, tags,
// instances, links, switch and door animation sets, graph start states.
#include "RuntimeFixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace qz::script {
namespace {

using test::Game;
using test::intro;
using test::scriptClass;
using test::unitRef;
namespace sa = testkit::script;

sa::IntroData shape(uint8_t s, glm::vec3 extents = glm::vec3(1.0f), float radius = 0.0f) {
    sa::IntroData d;
    d.shape = s;
    d.extents = extents;
    d.radius = radius;
    return d;
}

sa::UnitIntro withData(sa::UnitIntro i, sa::IntroData d) {
    i.data = d;
    return i;
}

TEST(CreateObject, KindFollowsNameClassAndData) {
    Game game({{1, "x_triggervolume"}, {2, "triggerplane"}, {3, "wall_switch"}, {4, "cheat_switch"}, {5, "big_gate"},
               {6, "rock"}, {7, "plain_triggervolume"}, {8, "soundvolume"}, {9, "stone_lever"}, {10, "trapdoor"}});
    sa::ClassDef planeChild = scriptClass(102, "myplane");
    planeChild.baseId = 103;
    sa::ScriptUnit unit;
    unit.origin = {100.0f, 0.0f, 0.0f};
    unit.classes = {scriptClass(101, "thing"), planeChild, scriptClass(103, "triggerplanebase")};
    struct Case {
        sa::UnitIntro intro;
        std::optional<ObjectKind> kind;
    };
    sa::IntroData plane = shape(0, {2.0f, 0.0f, 3.0f});
    plane.oneSided = true;
    const std::vector<Case> cases = {
        {withData(intro(10, 1, 0, {1, 2, 3}), shape(TriggerShape::Box, {1, 2, 3})), ObjectKind::TriggerVolume},
        {withData(intro(11, 2), plane), ObjectKind::TriggerPlane},
        {intro(12, 3), ObjectKind::Switch},
        {intro(13, 4), std::nullopt},                 // "cheat" names are never switches, and no class
        {intro(14, 4, 101), ObjectKind::Other},
        {intro(15, 5), ObjectKind::Door},
        {intro(16, 6), std::nullopt},                 // no class, no path
        {intro(17, 6, 101), ObjectKind::Other},
        {withData(intro(18, 7), shape(5)), std::nullopt}, // a volume shape neither box nor sphere
        {intro(19, 8), std::nullopt},                 // a trigger without intro data
        {withData(intro(20, 1, 102), plane), ObjectKind::TriggerPlane}, // the class chain decides
        {intro(21, 9), ObjectKind::Switch},
        {intro(22, 10), ObjectKind::Door},
        {intro(23, 99, 101), std::nullopt},           // not in the object list
        {intro(24, 6, 555), ObjectKind::Other},       // a class the unit does not define: no instance
    };
    for (const Case& c : cases) unit.intros.push_back(c.intro);
    game.sync({unitRef("u1", unit)});

    for (const Case& c : cases) {
        const Object* o = game.rt.findObject(c.intro.record.uid);
        SCOPED_TRACE(c.intro.record.uid);
        ASSERT_EQ(o != nullptr, c.kind.has_value());
        if (!o) continue;
        EXPECT_EQ(o->kind, *c.kind);
        EXPECT_EQ(o->unit, "u1");
        EXPECT_EQ(o->position, c.intro.record.position + unit.origin);
    }
    const Object& volume = game.object(10);
    EXPECT_EQ(volume.trigger.shape, TriggerShape::Box);
    EXPECT_EQ(volume.trigger.extents, glm::vec3(1, 2, 3));
    EXPECT_EQ(game.object(11).trigger.shape, TriggerShape::Plane);
    EXPECT_TRUE(game.object(11).trigger.oneSided);
    EXPECT_FALSE(game.object(14).instance == nullptr);
    EXPECT_TRUE(game.object(12).instance == nullptr);
    EXPECT_TRUE(game.object(24).instance == nullptr);
    EXPECT_EQ(game.object(17).instance->classId, 101);
}

TEST(CreateObject, ReadsTheTagAndFillsPlayerFields) {
    Game game({{1, "crate"}, {2, "x_triggervolume"}}, {scriptClass(205, "player")});
    ASSERT_NE(game.rt.player(), nullptr);
    const int32_t playerUid = game.rt.player()->uid;
    sa::ScriptUnit unit;
    unit.classes = {scriptClass(101, "crate", {}, {sa::member(0x0B, 12, {}, 205), sa::member(1, 16, sa::inPlace(5))})};
    sa::IntroData tagged;
    tagged.tag = 77;
    sa::IntroData sphere = shape(TriggerShape::Sphere, glm::vec3(0.0f), 4.5f);
    sphere.tag = 9;
    unit.intros = {withData(intro(1, 1, 101), tagged), intro(2, 1, 101), withData(intro(3, 2), sphere)};
    game.sync({unitRef("u1", unit)});

    EXPECT_EQ(game.object(1).introTag, 77);
    EXPECT_EQ(game.object(2).introTag, 0) << "no intro data";
    EXPECT_EQ(game.object(3).introTag, 9);
    EXPECT_EQ(game.object(3).trigger.shape, TriggerShape::Sphere);
    EXPECT_EQ(game.object(3).trigger.radius, 4.5f);
    const vm::Instance& inst = *game.object(1).instance;
    EXPECT_EQ(int32_t(inst.fields.at(12)), playerUid);
    EXPECT_EQ(int32_t(inst.initialFields.at(12)), playerUid);
    EXPECT_EQ(inst.fields.at(16), 5u);
    EXPECT_EQ(game.rt.instanceOf(1).get(), game.object(1).instance.get());
    EXPECT_EQ(game.rt.instanceOf(playerUid).get(), game.rt.player().get());
}

// An object whose intro data does not read is left out; the unit's other
// objects are made, and the synchronisation goes on.
TEST(CreateObject, AnObjectWhoseDataDoesNotReadIsLeftOut) {
    Game game({{1, "x_triggervolume"}, {2, "crate"}});
    sa::ScriptUnit unit;
    unit.classes = {scriptClass(101, "crate")};
    sa::IntroData cut = shape(TriggerShape::Box);
    cut.size = 40; // the last record of its section: the shape at 48 lies past its end
    unit.intros = {intro(1, 2, 101), withData(intro(2, 1), shape(TriggerShape::Box)), withData(intro(3, 1), cut)};
    EXPECT_NO_THROW(game.sync({unitRef("u1", unit)}));
    EXPECT_NE(game.rt.findObject(1), nullptr);
    EXPECT_NE(game.rt.findObject(2), nullptr);
    EXPECT_EQ(game.rt.findObject(3), nullptr);
}

TEST(CreateObject, LinksHoldTheReferencesEachHandlerReads) {
    Game game({{1, "lamp"}, {2, "wall_switch"}, {3, "big_door"}});
    // Handler 55 reads field 12 and calls a helper that reads field 16; handler
    // 20 reads only a number field; handler 21 reads field 12 twice.
    sa::FunctionDef helper = sa::handler(-1, {sa::op(0x0F, 16), sa::op(0x7B)});
    sa::ClassDef lamp = scriptClass(
        101, "lamp",
        {sa::handler(55, {sa::op(0x0F, 12), sa::op(0x66), sa::pointer(sa::function(3)), sa::op(0x7B)}),
         sa::handler(20, {sa::op(0x0F, 20), sa::op(0x7B)}),
         sa::handler(21, {sa::op(0x0F, 12), sa::op(0x0F, 12), sa::op(0x7B)}), helper},
        {test::objectRef(12, 3), test::objectRef(16, 2), sa::member(1, 20, sa::inPlace(99))});
    sa::ScriptUnit unit;
    unit.classes = {lamp};
    unit.intros = {intro(1, 1, 101), intro(2, 2), intro(3, 3)};
    game.sync({unitRef("u1", unit)});

    const auto& links = game.object(1).links;
    EXPECT_EQ(links.at(55), (std::vector<int32_t>{3, 2}));
    EXPECT_TRUE(links.at(20).empty());
    EXPECT_EQ(links.at(21), (std::vector<int32_t>{3}));
}

TEST(CreateObject, SwitchesAndDoorsTakeTheirAnimationSets) {
    const auto clip = [](int16_t) { return testkit::AnimSection{}; };
    sa::ScriptModel lever;
    lever.skeletonResource = 7;
    lever.animations = {{3, "active_pulling", clip(3)}, {4, "active_idle", clip(4)}, {9, "interact", {}},
                        {8, "obj_pull_lever", {}}};
    lever.tuning = sa::SwitchTuning{15.0f, 0, 2.5f};
    sa::ScriptModel door;
    door.animations = {{5, "door_opening", clip(5)}, {6, "idle_open", clip(6)}};
    sa::ScriptModel plainDoor; // no clips: no animation set
    Game game({{1, "wall_switch"}, {2, "big_door"}, {3, "old_door"}}, {},
              {test::modelFile("wall_switch", lever), test::modelFile("big_door", door),
               test::modelFile("old_door", plainDoor)});
    sa::ScriptUnit unit;
    unit.classes = {scriptClass(101, "doorscript")};
    unit.intros = {intro(1, 1), intro(2, 2), intro(3, 2, 101), intro(4, 3)};
    game.sync({unitRef("u1", unit)});

    const Object& s = game.object(1);
    ASSERT_TRUE(s.clipNames);
    EXPECT_EQ(*s.clipNames, (std::vector<std::string>{"active_pulling", "active_idle"}));
    EXPECT_EQ(s.clips->size(), 2u);
    ASSERT_TRUE(s.skeleton);
    EXPECT_EQ(s.useAnimation, 8) << "obj_pull_lever is looked for before interact";
    EXPECT_FLOAT_EQ(s.resetDelay, 0.5f) << "15 frames at 30 a second";
    EXPECT_FLOAT_EQ(s.useDistance, 2.5f);
    EXPECT_EQ(s.state, 0);

    ASSERT_TRUE(game.object(2).clipNames);
    EXPECT_EQ(*game.object(2).clipNames, (std::vector<std::string>{"door_opening", "idle_open"}));
    EXPECT_EQ(game.object(2).state, 2) << "a scriptless door with an idle_open clip starts open";
    EXPECT_EQ(game.object(3).state, 0) << "a door with a script starts closed";
    EXPECT_FALSE(game.object(4).clips);
    EXPECT_EQ(game.object(4).resetDelay, -1.0f);
}

TEST(CreateObject, ModelFlagAndGraphStartState) {
    sa::GraphRecord graph;
    graph.initialState = 1;
    graph.states = {{.id = 4, .clip = 0}, {.id = 5, .flags = 2, .clip = 1}, {.id = 6}};
    sa::ScriptModel model;
    model.flags = 0x100;
    model.skeletonResource = 7;
    model.animations = {{.id = 1, .name = "a"}, {.id = 2, .name = "b"}};
    model.graph = graph;
    Game game({{1, "machine"}}, {}, {test::modelFile("machine", model)});
    sa::ScriptUnit unit;
    unit.classes = {scriptClass(101, "machine", {}, {sa::member(0x0B, 12, {}, 210)}), scriptClass(210, "animated")};
    sa::IntroData start;
    start.graphStart = 2;
    sa::IntroData outOfRange;
    outOfRange.graphStart = 3;
    unit.intros = {intro(1, 1, 101), withData(intro(2, 1, 101), start), withData(intro(3, 1, 101), outOfRange)};
    game.sync({unitRef("u1", unit)});

    EXPECT_TRUE(game.object(1).modelFlag);
    ASSERT_TRUE(game.object(1).graph);
    EXPECT_EQ(game.object(1).graph->state, 1) << "the graph's initial state without intro data";
    EXPECT_EQ(game.object(1).graph->clip, 1);
    EXPECT_TRUE(game.object(1).graph->loop);
    EXPECT_EQ(game.object(2).graph->state, 2) << "the start state of the intro data";
    EXPECT_EQ(game.object(2).graph->clip, -1);
    EXPECT_EQ(game.object(3).graph->state, 0) << "a start state past the last is ignored";
    EXPECT_EQ(game.object(1).graph->set, game.object(2).graph->set) << "one set per model";
    EXPECT_EQ(game.rt.modelBaseFlags("machine"), 0x100u);
    EXPECT_EQ(game.rt.modelBaseFlags("missing"), 0u);
}

} // namespace
} // namespace qz::script
