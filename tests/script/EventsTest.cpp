// Handlers and events: created and start handlers, native failures, faults
// reported once, forwarding along links, nested runs, member changes.
#include "RuntimeFixture.h"

#include <gtest/gtest.h>

namespace qz::script {
namespace {

using test::Game;
using test::intro;
using test::scriptClass;
using test::storeField;
using test::unitRef;
namespace sa = testkit::script;
using Event = Runtime::EventRecord;

constexpr int kNatives = 0; ///< class index of the natives class in the units below

/// A class whose native the dispatcher does not know, so every call fails.
sa::ClassDef natives() { return scriptClass(200, "nosuchnatives", {sa::nativeFunction(5)}); }

/// Handler `number`: calls the failing native after reading field `slot`.
sa::FunctionDef failingHandler(int16_t number, int32_t slot) {
    return sa::handler(number, {sa::op(0x0F, slot), sa::op(0x66), sa::pointer(sa::function(0, kNatives)), sa::op(0x7B)});
}

TEST(Events, CreatedObjectsRunTheClassBodyThenTheStartHandler) {
    Game game({{1, "crate"}});
    sa::ClassDef crate = scriptClass(101, "crate", {sa::body(storeField(8, 42))});
    sa::ScriptUnit unit;
    unit.classes = {crate};
    unit.intros = {intro(1, 1, 101)};
    game.sync({unitRef("u1", unit)});
    EXPECT_EQ(game.object(1).instance->fields.at(8), 42u);
    EXPECT_FALSE(game.object(1).startPending);
    EXPECT_TRUE(game.rt.eventLog().empty()) << "kinds 7 and 8 are not logged";
}

TEST(Events, AnObjectWithoutAClassHearsItsStartOnce) {
    // Without an instance the start goes only along the links (it has none):
    // once forwarded, it is not forwarded again on every tick.
    Game game({{1, "x_triggervolume"}, {2, "crate"}});
    sa::ScriptUnit unit;
    unit.classes = {scriptClass(101, "crate", {sa::body(storeField(8, 42))})};
    sa::IntroData box;
    box.shape = TriggerShape::Box;
    box.extents = glm::vec3(1.0f);
    unit.intros = {intro(1, 1), intro(2, 2, 101)};
    unit.intros[0].data = box;
    game.sync({unitRef("u1", unit)});
    ASSERT_EQ(game.object(1).instance, nullptr);
    EXPECT_FALSE(game.object(1).startPending);
    EXPECT_FALSE(game.object(2).startPending);
    for (int tick = 0; tick < 3; ++tick) game.rt.tick({});
    EXPECT_FALSE(game.object(1).startPending);
    EXPECT_TRUE(game.rt.eventLog().empty());
}

TEST(Events, NativesFailAndTheFaultIsPrintedOncePerMessage) {
    Game game({{1, "lamp"}});
    sa::ScriptUnit unit;
    unit.classes = {natives(), scriptClass(101, "lamp", {failingHandler(72, 8)})};
    unit.intros = {intro(1, 1, 101)};
    game.sync({unitRef("u1", unit)});

    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) game.rt.fireObjectEvent(1, game.object(1), true);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "script: uid 1 (lamp) handler stopped: native nosuchnatives fn 0\n");
    EXPECT_EQ(game.rt.faultCount(1, "native nosuchnatives fn 0"), 3u);
    EXPECT_EQ(game.rt.eventLog(), (std::vector<Event>{{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}}));
    EXPECT_FALSE(game.object(1).machine->busy());
}

TEST(Events, UnhandledEventsForwardAlongLinksAndOpenDoors) {
    // lamp (1) links to the door (2) through handler 55; bell (3) and gong (4)
    // link to each other.
    sa::ScriptUnit unit;
    unit.classes = {natives(), scriptClass(101, "lamp", {failingHandler(55, 12)}, {test::objectRef(12, 2)}),
                    scriptClass(102, "bell", {failingHandler(55, 12)}, {test::objectRef(12, 4)}),
                    scriptClass(103, "gong", {failingHandler(55, 12)}, {test::objectRef(12, 3)})};
    unit.intros = {intro(1, 1, 101), intro(2, 2), intro(3, 3, 102), intro(4, 4, 103)};

    std::vector<std::vector<Event>> logs;
    for (int run = 0; run < 2; ++run) {
        Game g({{1, "lamp"}, {2, "big_door"}, {3, "bell"}, {4, "gong"}});
        g.sync({unitRef("u1", unit)});
        testing::internal::CaptureStderr();
        g.rt.fireObjectEvent(5, g.object(1), true);
        EXPECT_EQ(g.object(2).state, 2) << "a door without clips opens at once";
        g.rt.fireObjectEvent(5, g.object(3), true);
        testing::internal::GetCapturedStderr();
        logs.push_back(g.rt.eventLog());
        EXPECT_EQ(g.rt.faultCount(3, "native nosuchnatives fn 0") + g.rt.faultCount(4, "native nosuchnatives fn 0"), 9u)
            << "the first run and eight forwarded ones";
    }
    std::vector<Event> expected = {{5, 1, 1, 0}, {6, 1, 2, 0}, {5, 3, 3, 0}};
    for (int depth = 0; depth < 8; ++depth) expected.push_back(depth % 2 == 0 ? Event{6, 3, 4, 0} : Event{6, 4, 3, 0});
    EXPECT_EQ(logs[0], expected) << "forwarding stops at depth 8";
    EXPECT_EQ(logs[0], logs[1]) << "the same inputs give the same log";
}

TEST(Events, HandlersThatRunFineDoNotForward) {
    Game game({{1, "lamp"}, {2, "big_door"}});
    sa::ScriptUnit unit;
    unit.classes = {scriptClass(101, "lamp", {sa::handler(55, {sa::op(0x0F, 12), sa::op(0x7B)})}, {test::objectRef(12, 2)})};
    unit.intros = {intro(1, 1, 101), intro(2, 2)};
    game.sync({unitRef("u1", unit)});
    game.rt.fireObjectEvent(5, game.object(1), true);
    EXPECT_EQ(game.rt.eventLog(), (std::vector<Event>{{5, 1, 1, 0}}));
    EXPECT_EQ(game.object(2).state, 0);
}

TEST(Events, NestedRunsAreCutAtTheBoundAndReportedOnce) {
    // Two instances whose state-1 function calls the other's method 1, which
    // changes the callee's state to 1: every run queues a start of the other's
    // state function, and each queued start runs inside the previous run.
    sa::ClassDef bouncer = scriptClass(
        101, "bouncer",
        {sa::handler(1, {sa::op(0x0A, 4), sa::op(0x7D), sa::op(3, 1)}, {4}),
         sa::handler(2, {sa::op(3, 1), sa::op(0x10, 12), sa::op(0x69), sa::pointer(sa::function(0)), sa::op(0x7C)})});
    bouncer.states = {std::nullopt, sa::function(1)};
    Game game({{1, "bouncer"}});
    sa::ScriptUnit unit;
    unit.classes = {bouncer};
    unit.intros = {intro(4, 1, 101), intro(5, 1, 101)};
    game.sync({unitRef("u1", unit)});
    game.object(4).instance->fields[12] = 5;
    game.object(5).instance->fields[12] = 4;

    int calls = 0;
    game.rt.setCallListener([&](int caller, int target, short handler) {
        EXPECT_EQ(caller + target, 9);
        EXPECT_EQ(handler, 1);
        ++calls;
    });
    testing::internal::CaptureStderr();
    game.rt.startHandler(4, 2, {});
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.rt.faultCount(4, "budget/stack") + game.rt.faultCount(5, "budget/stack"), 1u);
    EXPECT_NE(printed.find("handler stopped: budget/stack"), std::string::npos) << printed;
    EXPECT_EQ(calls, Runtime::kMaxNestedRuns) << "the first run and 63 nested queued starts; the 64th is cut";

    testing::internal::CaptureStderr();
    game.rt.startHandler(4, 2, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "reported once per uid and message";
}

TEST(Events, MemberChangesAreDeliveredAfterTheRun) {
    Game game({{1, "crate"}});
    sa::ClassDef crate = scriptClass(
        101, "crate",
        {sa::handler(5, {sa::op(0x0F, 16), sa::op(0x0A, 8), sa::op(0x2F), sa::op(0x7B)}, {4, 8}),
         sa::handler(9, storeField(20, 1))});
    sa::ScriptUnit unit;
    unit.classes = {crate};
    unit.intros = {intro(1, 1, 101)};
    game.sync({unitRef("u1", unit)});

    EXPECT_TRUE(game.rt.queueMemberChange(1, 12, 5, 33));
    EXPECT_EQ(game.object(1).instance->fields.count(16), 0u) << "queued, not delivered";
    game.rt.startHandler(1, 9, {});
    EXPECT_EQ(game.object(1).instance->fields.at(20), 1u);
    EXPECT_EQ(game.object(1).instance->fields.at(16), 33u) << "handler 5 got (the field, the value)";
}

TEST(Events, UnitScriptsRunOnceTheirUnitIsActive) {
    Game game({{1, "crate"}});
    sa::ScriptUnit unit;
    unit.classes = {scriptClass(300, "levelscript", {sa::body(storeField(8, 7))})};
    const UnitRef active = unitRef("u1", unit, 300);
    UnitRef background = active;
    background.background = true;

    game.sync({background});
    ASSERT_EQ(game.rt.globalInstances().size(), 1u);
    const std::shared_ptr<vm::Instance> global = game.rt.globalInstances().begin()->second;
    EXPECT_EQ(global->fields.count(8), 0u) << "a background unit's script waits";
    EXPECT_TRUE(game.rt.deferredUnits().contains("u1"));
    EXPECT_TRUE(game.rt.backgroundUnits().contains("u1"));

    game.sync({active});
    EXPECT_EQ(global->fields.at(8), 7u);
    EXPECT_FALSE(game.rt.deferredUnits().contains("u1"));
    EXPECT_EQ(game.rt.unitScripts().count("u1"), 1u);

    game.sync({});
    EXPECT_TRUE(game.rt.globalInstances().empty()) << "the unit's global instance goes with it";
    EXPECT_TRUE(game.rt.unitScripts().empty());
}

} // namespace
} // namespace qz::script
