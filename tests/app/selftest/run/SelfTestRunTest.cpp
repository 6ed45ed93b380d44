// The runner: how and why a step ends (every row of the step-end table),
// the over modes folded over the ticks, teleports and respawns in the
// movement sample, the per-tick events, the call recorder in front of an
// earlier hook, and the pause stall.
#include "RunFixture.h"

#include "game/playerstate/PlayerStateKind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qz::app {
namespace {

using runtest::oneStep;
using runtest::RunWorld;
using runtest::selfTestOf;
namespace ps = game::player_state;

struct EndCase {
    const char* name;
    bool plan, finished, failed, until, holds, timedOut;
    std::optional<const char*> endedBy; ///< none: the step goes on
    bool ok;
    const char* why;
};

TEST(SelfTestRun, StepEndTable) {
    const EndCase cases[] = {
        {"plan finished, failed", true, true, true, false, false, false, "plan", false,
         "the plan failed at line 1 (wait): timed out"},
        {"plan finished", true, true, false, false, false, false, "plan", true, ""},
        {"plan finished, until holds, failed", true, true, true, true, true, false, "until", true, ""},
        {"plan finished, until, failed", true, true, true, true, false, false, "plan", false,
         "the plan failed at line 1 (wait): timed out"},
        {"plan finished, until, timed out", true, true, false, true, false, true, "timeout", false,
         "'until' did not hold within 3 ticks"},
        {"plan finished, until, waiting", true, true, false, true, false, false, std::nullopt, false, ""},
        {"plan running, until holds", true, false, false, true, true, false, "until", true, ""},
        {"plan running, until, timed out", true, false, false, true, false, true, "timeout", false,
         "'until' did not hold within 3 ticks"},
        {"plan running, timed out", true, false, false, false, false, true, "timeout", false,
         "the plan did not finish within 3 ticks"},
        {"plan running", true, false, false, false, false, false, std::nullopt, false, ""},
        {"until holds", false, false, false, true, true, false, "until", true, ""},
        {"until holds as it times out", false, false, false, true, true, true, "until", true, ""},
        {"until, timed out", false, false, false, true, false, true, "timeout", false,
         "'until' did not hold within 3 ticks"},
        {"until, waiting", false, false, false, true, false, false, std::nullopt, false, ""},
        {"duration", false, false, false, false, false, true, "duration", true, ""},
        {"duration, waiting", false, false, false, false, false, false, std::nullopt, false, ""},
    };
    for (const EndCase& c : cases) {
        RunWorld w;
        std::string step = R"("duration": 0.05, "expect": {"probe": "player.dead", "eq": false})";
        if (c.plan) step += R"(, "plan": "wait 100")";
        if (c.until) step += R"(, "until": {"probe": "world.flashlight", "eq": true})";
        auto t = selfTestOf(oneStep(step));
        t->startStep(w.world);
        if (c.finished) t->autopilot.current = t->autopilot.steps.size();
        if (c.failed) {
            t->autopilot.failed = true;
            t->autopilot.failure = "line 1 (wait): timed out";
        }
        w.world.flashlight().set(c.holds);
        t->stepTick = c.timedOut ? 2 : 0;
        t->tick(w.world);
        const StepResult& r = t->results[0];
        if (!c.endedBy) {
            EXPECT_TRUE(t->running && !r.ran) << c.name;
            continue;
        }
        EXPECT_FALSE(t->running) << c.name;
        EXPECT_TRUE(r.ran) << c.name;
        EXPECT_EQ(r.endedBy, *c.endedBy) << c.name;
        EXPECT_EQ(r.passed, c.ok) << c.name;
        std::string detail = "1 of 1 expectations held after " + std::to_string(c.timedOut ? 3 : 1) +
                             " ticks (ended by " + *c.endedBy + ")";
        if (!c.ok) detail += std::string("; ") + c.why;
        EXPECT_EQ(r.detail, detail) << c.name;
    }
}

TEST(SelfTestRun, StepOfOneTickEndsOnItsFirstTick) {
    RunWorld w;
    auto t = selfTestOf(oneStep(R"("duration": 0.001, "expect": {"probe": "player.dead", "eq": false})"));
    t->startStep(w.world);
    t->tick(w.world);
    EXPECT_EQ(t->results[0].endedBy, "duration");
    EXPECT_TRUE(t->finished());
    EXPECT_TRUE(t->passed());
}

TEST(SelfTestRun, OverModesFoldTheTicks) {
    RunWorld w;
    auto t = selfTestOf(oneStep(R"("duration": 1, "expect": [
        {"probe": "player.pos.x", "over": "any", "min": 5},
        {"probe": "player.pos.x", "over": "all", "max": 5},
        {"probe": "player.pos.x", "over": "max", "max": 100},
        {"probe": "player.pos.x", "over": "min", "min": -100},
        {"probe": "bike.speed", "over": "max", "max": 1}])"));
    t->startStep(w.world);
    for (float x : {1.0f, 6.0f, 2.0f, 7.0f, 3.0f}) {
        w.place({x, 0.0f, 0.0f});
        t->tick(w.world);
    }
    const std::vector<ExpectationState>& s = t->samples;
    EXPECT_TRUE(s[0].anyHeld);
    EXPECT_EQ(s[0].kept, ProbeValue(6.0)); // the first match, not the later 7
    EXPECT_FALSE(s[1].allHeld);
    EXPECT_EQ(s[1].kept, ProbeValue(6.0)); // the first failure
    EXPECT_EQ(s[2].kept, ProbeValue(7.0));
    EXPECT_EQ(s[3].kept, ProbeValue(1.0));
    EXPECT_TRUE(s[4].kept.isNone()); // no bike: never a number
    EXPECT_TRUE(s[4].sampled);

    t->endStep(w.world, "duration", true, "");
    const nlohmann::json& e = t->results[0].expectations;
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0], (nlohmann::json{{"probe", "player.pos.x"}, {"expected", {{"min", 5}}}, {"actual", 6.0},
                                    {"passed", true}, {"over", "any"}}));
    EXPECT_EQ(e[1]["passed"], false);
    EXPECT_EQ(e[2]["actual"], 7.0);
    EXPECT_EQ(e[3]["over"], "min");
    EXPECT_EQ(e[4]["actual"], nullptr);
    EXPECT_EQ(e[4]["passed"], false);
    EXPECT_EQ(t->results[0].detail, "3 of 5 expectations held after 5 ticks (ended by duration); player.pos.x "
                                    "(over all): expected {\"max\":5}, actual 6.0");
}

TEST(SelfTestRun, MovementSampleWithTeleportsAndRespawns) {
    RunWorld w;
    auto t = selfTestOf(oneStep(R"("duration": 1, "expect": {"probe": "player.dead", "eq": false})"));
    t->startStep(w.world);
    const StepMeasures& m = t->measures;
    EXPECT_EQ(m.states, std::vector<std::string>{"idle"});

    w.place({3.0f, 4.0f, 0.0f}, ps::kRun); // 5 units in a tick: 300 units/s
    t->tick(w.world);
    EXPECT_DOUBLE_EQ(m.moved, 5.0);
    EXPECT_FLOAT_EQ(m.speed, 300.0f);
    EXPECT_FLOAT_EQ(m.peakSpeed, 300.0f);

    w.place({3.0f, 4.0f, 2.0f}, ps::kJump);
    t->tick(w.world);
    EXPECT_FLOAT_EQ(m.vspeed, 120.0f);
    EXPECT_FLOAT_EQ(m.peakRiseSpeed, 120.0f);
    EXPECT_EQ(m.airTicks, 1);

    w.place({3.0f, 4.0f, 702.0f}, ps::kJump); // 700 units: a teleport
    t->tick(w.world);
    EXPECT_EQ(m.teleports, 1);
    EXPECT_DOUBLE_EQ(m.moved, 7.0);
    EXPECT_FLOAT_EQ(m.speed, 0.0f);
    EXPECT_FLOAT_EQ(m.vspeed, 0.0f);
    EXPECT_FLOAT_EQ(m.peakZ, 702.0f); // peaks follow teleports too
    EXPECT_FLOAT_EQ(m.peakRiseSpeed, 120.0f);

    w.place({3.0f, 4.0f, 702.0f}, ps::kDead);
    w.world.combat().health().health = 0.0f;
    t->tick(w.world);
    w.place({13.0f, 4.0f, 702.0f}, ps::kIdle); // back alive: a respawn
    w.world.combat().health().health = 1000.0f;
    t->tick(w.world);
    EXPECT_EQ(m.teleports, 2);
    EXPECT_DOUBLE_EQ(m.moved, 7.0);
    EXPECT_EQ(m.states, (std::vector<std::string>{"idle", "run", "jump", "dead", "idle"}));
    EXPECT_FLOAT_EQ(m.healthMin, 0.0f);
    EXPECT_FLOAT_EQ(m.healthEnd, 1000.0f);
    EXPECT_EQ(m.airTicks, 2);
    EXPECT_EQ(m.ticks, 5);
}

TEST(SelfTestRun, StandingStillMovesNothing) {
    RunWorld w;
    auto t = selfTestOf(oneStep(R"("duration": 0.5, "expect": {"probe": "step.moved", "max": 0})"));
    t->startStep(w.world);
    for (int i = 0; i < 30; ++i) t->tick(w.world);
    EXPECT_TRUE(t->passed());
    EXPECT_EQ(t->results[0].measures.states.size(), 1u);
    EXPECT_FLOAT_EQ(t->results[0].measures.peakSpeed, 0.0f);
}

TEST(SelfTestRun, PickupsOnceHazardsEveryTime) {
    RunWorld w;
    auto t = selfTestOf(oneStep(R"("duration": 1, "expect": {"probe": "player.dead", "eq": false})"));
    t->startStep(w.world);
    for (int i = 0; i < 2; ++i) {
        w.world.progress().setPickupsForTest({{.uid = 5, .kind = 1}, {.uid = 6, .kind = 7}});
        w.world.hazards().hitsForTest() = {{.uid = 99, .amount = 12.7f, .tick = 0}};
        t->tick(w.world);
    }
    EXPECT_EQ(t->measures.pickups, (std::vector<std::string>{"treasure:5", "?:6"})) << "kind 1 is a treasure";
    EXPECT_EQ(t->measures.hazards, (std::vector<std::string>{"99:12", "99:12"}));
}

TEST(SelfTestRun, CallRecorderCallsTheHookBeforeIt) {
    RunWorld w;
    std::vector<std::vector<int>> earlier;
    w.world.script().setCallListener(
        [&earlier](int caller, int callee, short number) { earlier.push_back({caller, callee, number}); });
    auto t = selfTestOf(oneStep(R"("duration": 1, "expect": {"probe": "player.dead", "eq": false})"));
    t->attach(w.world);
    const auto& hook = w.world.script().callListener();
    hook(1, 7, 3);
    hook(2, 7, 3);
    hook(1, 8, -2);
    EXPECT_EQ(earlier, (std::vector<std::vector<int>>{{1, 7, 3}, {2, 7, 3}, {1, 8, -2}}));
    EXPECT_EQ(t->measures.calls, (std::vector<std::string>{"7:3", "8:-2"}));
    t->startStep(w.world); // a step starts with its own list
    EXPECT_TRUE(t->measures.calls.empty());
}

TEST(SelfTestRun, PassedOnlyWhenEveryStepRanAndPassed) {
    Scenario empty;
    EXPECT_TRUE(SelfTest(empty).passed());
    auto t = selfTestOf(oneStep(R"("duration": 1, "expect": {"probe": "player.dead", "eq": false})"));
    EXPECT_FALSE(t->passed());
    t->results[0].ran = t->results[0].passed = true;
    EXPECT_TRUE(t->passed());
}

TEST(SelfTestRun, StepActionsStartTheStepAndPlayItsScript) {
    RunWorld w;
    auto t = selfTestOf(oneStep(R"("duration": 1, "input": ["0.05 forward 0.5", "0.1 jump"],
        "expect": {"probe": "player.dead", "eq": false})"));
    EXPECT_EQ(t->stepActions(w.world), game::Actions{});
    EXPECT_TRUE(t->running);
    t->stepTick = 6;
    const game::Actions a = t->stepActions(w.world);
    EXPECT_FLOAT_EQ(a.forward, 0.5f);
    EXPECT_TRUE(a.jump);
}

TEST(SelfTestRun, PausedPastTheStepsTimeFailsTheRest) {
    RunWorld w;
    auto t = selfTestOf(R"({"version": 1, "name": "t", "level": "l", "steps": [
        {"step": "a", "duration": 0.05, "expect": {"probe": "player.dead", "eq": false}},
        {"step": "b", "duration": 1, "expect": {"probe": "player.dead", "eq": false}}]})");
    t->startStep(w.world);
    for (int i = 0; i < 602; ++i) t->pausedTick();
    EXPECT_FALSE(t->finished());
    t->pausedTick(); // 3 + 600
    EXPECT_TRUE(t->finished());
    EXPECT_FALSE(t->passed());
    EXPECT_EQ(t->results[1].detail, "not run: the game stayed paused in step 'a'");
    EXPECT_EQ(t->summary(), "SKIP a: not run: the game stayed paused in step 'a'\n"
                            "SKIP b: not run: the game stayed paused in step 'a'\n"
                            "self-test t: FAILED (0 of 2 steps)\n");
}

} // namespace
} // namespace qz::app
