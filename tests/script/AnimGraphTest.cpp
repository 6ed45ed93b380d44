// Animation graphs: the graph records of a model, ids, malformed records, and
// states and transitions taken by time and by weighted random choice.
#include "RuntimeFixture.h"

#include "formats/ObjectBase.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

namespace qz::script {
namespace {

using test::Game;
using test::intro;
using test::scriptClass;
using test::unitRef;
namespace sa = testkit::script;

constexpr uint32_t kByTime = 0x8000;

/// S0 (unassigned id) -> T0 (unassigned id, 10 frames) -> S1 (id 1);
/// S0 -> T1 (id 0, 20 frames) -> S2 (unassigned id).
sa::GraphRecord timedGraph() {
    sa::GraphRecord g;
    g.initialState = 0;
    g.states = {{.id = 0x8000, .transitions = {0, 1}}, {.id = 1}, {.id = 0x8001}};
    g.transitions = {{.id = 0x8000, .flags = kByTime, .timeThreshold = 10.0f, .target = 1},
                     {.id = 0, .flags = kByTime, .timeThreshold = 20.0f, .target = 2}};
    return g;
}

std::optional<GraphSet::Graph> readGraphOf(const sa::GraphRecord& record) {
    sa::ScriptModel model;
    model.graph = record;
    const vrx::Drm drm = vrx::parseDrm(sa::writeScriptModel(model));
    const std::optional<unsigned> base = formats::objectBaseSection(drm);
    if (!base) throw std::runtime_error("no object base");
    return readGraphRecord(drm.sections[*base]);
}

TEST(AnimGraph, RecordsGiveStatesTransitionsAndFreeIds) {
    const std::optional<GraphSet::Graph> g = readGraphOf(timedGraph());
    ASSERT_TRUE(g);
    ASSERT_EQ(g->states.size(), 3u);
    ASSERT_EQ(g->transitions.size(), 2u);
    EXPECT_EQ(g->states[0].id, 0) << "unassigned ids take the free ids below 32 in order";
    EXPECT_EQ(g->states[1].id, 1);
    EXPECT_EQ(g->states[2].id, 2);
    EXPECT_EQ(g->transitions[0].id, 1);
    EXPECT_EQ(g->transitions[1].id, 0);
    EXPECT_EQ(g->states[0].transitions, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(g->transitions[0].target, 1);
    EXPECT_EQ(g->transitions[1].target, 2);
    EXPECT_EQ(g->transitions[1].timeThreshold, 20.0f);
    EXPECT_EQ(g->initialState, 0);
}

TEST(AnimGraph, MalformedRecords) {
    struct Case {
        const char* name;
        std::function<void(sa::GraphRecord&)> change;
        const char* error; ///< null: no graph
    };
    const std::vector<Case> cases = {
        {"wrong marker", [](sa::GraphRecord& g) { g.marker = 0xB00C; }, nullptr},
        {"wrong data kind", [](sa::GraphRecord& g) { g.dataKind = 5; }, nullptr},
        {"no states", [](sa::GraphRecord& g) { g.states.clear(); g.initialState.reset();
                                                for (auto& t : g.transitions) t.target = -1; }, nullptr},
        {"state tag breaks the run", [](sa::GraphRecord& g) { g.states[0].tag = 0x2715; g.initialState.reset();
                                                              for (auto& t : g.transitions) t.target = -1; }, nullptr},
        {"transition count over 64", [](sa::GraphRecord& g) { g.states[0].count = 65; }, "anim graph: transition list"},
        {"transition list without pointer", [](sa::GraphRecord& g) { g.states[0].listPointer = false; },
         "anim graph: transition list"},
        {"null transition", [](sa::GraphRecord& g) { g.states[0].transitions = {0, -1}; }, "anim graph: null transition"},
        {"target outside the states", [](sa::GraphRecord& g) { g.transitions[0].target = -2; },
         "anim graph: pointer outside the states"},
        {"event list without pointer", [](sa::GraphRecord& g) { g.transitions[1].eventCount = 2;
                                                                g.transitions[1].eventPointer = false; },
         "anim graph: event list"},
        {"event count over 64", [](sa::GraphRecord& g) { g.transitions[1].events = {1}; g.transitions[1].eventCount = 65; },
         "anim graph: event list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sa::GraphRecord g = timedGraph();
        c.change(g);
        if (!c.error) {
            EXPECT_FALSE(readGraphOf(g));
            continue;
        }
        try {
            readGraphOf(g);
            ADD_FAILURE() << "no error";
        } catch (const vrx::FormatError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

/// A game with one object (uid 1) driven by the timed graph; the class hears
/// graph transitions (field 24 = transition id) and states (field 28 = state id).
struct GraphGame {
    GraphGame() : game({{1, "machine"}}, {}, {test::modelFile("machine", model())}) {
        sa::ClassDef instance = scriptClass(
            220, "instance",
            {sa::handler(40, {sa::op(0x0F, 24), sa::op(0x0A, 4), sa::op(0x2F), sa::op(0x7B)}, {4}),
             sa::handler(41, {sa::op(0x0F, 28), sa::op(0x0A, 4), sa::op(0x2F), sa::op(0x7B)}, {4})});
        instance.events.assign(34, -1);
        instance.events[32] = 40;
        instance.events[33] = 41;
        sa::ClassDef machine = scriptClass(101, "machine", {}, {sa::member(0x0B, 12, {}, 210)});
        machine.baseId = 220;
        sa::ScriptUnit unit;
        unit.classes = {machine, scriptClass(210, "animated"), instance};
        unit.intros = {intro(1, 1, 101)};
        game.sync({unitRef("u1", unit)});
    }
    static sa::ScriptModel model() {
        sa::ScriptModel m;
        m.skeletonResource = 7;
        m.graph = timedGraph();
        return m;
    }
    uint32_t field(uint32_t slot) { return game.object(1).instance->fields.at(slot); }

    Game game;
};

/// The runtime's generator, written out: x' = x * 1103515245 + 12345, the
/// value bits 16..30 of x' over 32767.
double reference(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return double((seed >> 16) & 0x7FFF) / 32767.0;
}

TEST(AnimGraph, TimeInStateTakesTheTransitionAtItsThreshold) {
    GraphGame g;
    ASSERT_TRUE(g.game.object(1).graph);
    g.game.rt.setTickLength(1.0 / 30.0);
    for (int frame = 1; frame < 10; ++frame) g.game.rt.advanceGraph(1);
    EXPECT_EQ(g.game.object(1).graph->state, 0);
    EXPECT_FLOAT_EQ(g.game.object(1).graph->stateFrames, 9.0f);
    g.game.rt.advanceGraph(1);
    EXPECT_EQ(g.game.object(1).graph->state, 1) << "the only transition with a weight of at least 0";
    EXPECT_EQ(g.field(24), 1u) << "transition T0 was announced with its assigned id";
    EXPECT_EQ(g.field(28), 1u) << "then state S1";
    EXPECT_EQ(g.game.object(1).graph->stateFrames, 0.0f);
}

TEST(AnimGraph, WeightedChoiceFollowsTheGenerator) {
    // At 30 frames T0 weighs 20 and T1 10: T1 replaces T0 when 10 >= r * 30.
    std::set<int> targets;
    for (uint32_t seed = 0; seed < 8; ++seed) {
        GraphGame g;
        g.game.rt.setGraphSeed(seed);
        g.game.rt.takeGraphTransition(1, kByTime, 30.0f);
        uint32_t expectedSeed = seed;
        const bool second = 10.0 >= reference(expectedSeed) * 30.0;
        EXPECT_EQ(g.game.rt.graphSeed(), expectedSeed) << "one draw for the second candidate";
        EXPECT_EQ(g.game.object(1).graph->state, second ? 2 : 1) << seed;
        EXPECT_EQ(g.field(24), second ? 0u : 1u);
        targets.insert(g.game.object(1).graph->state);
    }
    EXPECT_EQ(targets, (std::set<int>{1, 2})) << "both outcomes occur over these seeds";

    GraphGame early;
    early.game.rt.setGraphSeed(5);
    early.game.rt.takeGraphTransition(1, kByTime, 5.0f);
    EXPECT_EQ(early.game.object(1).graph->state, 0) << "no transition before its threshold";
    EXPECT_EQ(early.game.rt.graphSeed(), 5u);
}

} // namespace
} // namespace qz::script
