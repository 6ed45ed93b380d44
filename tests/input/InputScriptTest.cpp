#include "input/InputScript.h"

#include "support/archive/Archive.h"
#include "support/process/InstallProcess.h"
#include "support/settings/SettingsFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace qz::app {
namespace {

using game::Actions;

std::string errorOf(const std::string& text) {
    try {
        parseInputScript(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(InputScript, EmptyAndCommentOnlyScriptsGiveNoSteps) {
    for (const char* text : {"", "\n\n", "# only a comment\n  \t\r\n# another\n"}) {
        const auto steps = parseInputScript(text);
        EXPECT_TRUE(steps.empty()) << text;
        EXPECT_EQ(scriptedActions(steps, 0), Actions{});
        EXPECT_EQ(scriptedActions(steps, 1000), Actions{});
    }
}

TEST(InputScript, FilesThatCannotBeReadAreNamed) {
    testkit::TempDir dir;
    try {
        readInputScript(dir / "missing.txt");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot read input script " + (dir / "missing.txt").string());
    }
    testkit::writeTextFile(dir / "walk.txt", "0 forward 1\n2 forward 0\n");
    EXPECT_EQ(readInputScript(dir / "walk.txt").size(), 2u);
}

TEST(InputScript, BadLinesNameTheirLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"fire", "line 1: expected '<seconds> <action> [value]'"},
        {"# c\n\n x 1 fire", "line 3: expected '<seconds> <action> [value]'"},
        {"1.5", "line 1: unknown action or negative time"},
        {"1.5   # no action", "line 1: unknown action or negative time"},
        {"-1 fire", "line 1: unknown action or negative time"},
        {"1 Fire", "line 1: unknown action or negative time"},
        {"1 back", "line 1: unknown action or negative time"},
        // Times whose tick llround cannot give: beyond 2^63 ticks, or beyond the double range.
        {"1.6e17 fire", "line 1: unknown action or negative time"},
        {"1e400 fire", "line 1: unknown action or negative time"},
        {"0 fire\n1e300 jump", "line 2: unknown action or negative time"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(errorOf(text), "input script " + message) << text;
}

TEST(InputScript, ValuesOfTheLines) {
    const std::tuple<const char*, std::string, float> cases[] = {
        {"0 forward -1", "forward", -1.0f},
        {"1 fire", "fire", 1.0f},
        {"1 fire   ", "fire", 1.0f},
        {"1 fire x", "fire", 0.0f},
        {"1 fire 1junk", "fire", 1.0f},
        {"1 fire 0 trailing words", "fire", 0.0f},
        {"1 lookx .25", "lookx", 0.25f},
        {"1 lookx 1e50", "lookx", 0.0f},
        {"+1 right 0.5 # comment", "right", 0.5f},
    };
    for (const auto& [text, action, value] : cases) {
        const auto steps = parseInputScript(text);
        ASSERT_EQ(steps.size(), 1u) << text;
        EXPECT_EQ(steps[0].action, action) << text;
        EXPECT_EQ(steps[0].value, value) << text;
    }
    const Actions a = scriptedActions(parseInputScript("0 forward -1\n1 fire x\n2 fire 1junk\n"), 120);
    EXPECT_EQ(a.forward, -1.0f);
    EXPECT_TRUE(a.fire);
}

// The ticks are checked against an independent evaluation of the rule in
// exact decimal arithmetic (script_ticks.py).
TEST(InputScript, TicksFollowTheRoundingRule) {
    const std::vector<std::string> times = {"0",      "0.0083", "0.0084", "0.5",   "1",     "1.1",   "0.025",
                                            "0.0250", "1.0125", "2.0125", "59.99", "1e-9",  "3600",  "0.008333333333",
                                            "1e15",   "0.00833333333333333333", "123456.78901"};
    std::vector<std::string> argv = {"python3", QZ_SCRIPT_TICKS_PY};
    argv.insert(argv.end(), times.begin(), times.end());
    const testkit::ProcessResult r = testkit::runProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream expected(r.out);
    for (const std::string& time : times) {
        uint64_t tick = 0;
        ASSERT_TRUE(expected >> tick);
        const auto steps = parseInputScript(time + " fire");
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].tick, tick) << time;
    }
    EXPECT_EQ(parseInputScript("0.0083 fire")[0].tick, 0u);
    EXPECT_EQ(parseInputScript("0.0084 fire")[0].tick, 1u);
}

TEST(InputScript, StepsApplyFromTheirTickInTickThenFileOrder) {
    const auto steps = parseInputScript("5 fire\n2 fire 0\n1 jump\n1 jump 0\n0 forward 1\n1 walk\n2 forward 0\n");
    const std::vector<uint64_t> ticks = {0, 60, 60, 60, 120, 120, 300};
    ASSERT_EQ(steps.size(), ticks.size());
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(steps[i].tick, ticks[i]) << i;
    EXPECT_EQ(steps[1].action, "jump");
    EXPECT_EQ(steps[1].value, 1.0f);
    EXPECT_EQ(steps[2].value, 0.0f) << "equal ticks keep the file order";

    EXPECT_FALSE(scriptedActions(steps, 59).walk) << "a step at 1 s is not applied at tick 59";
    EXPECT_TRUE(scriptedActions(steps, 60).walk);
    EXPECT_FALSE(scriptedActions(steps, 60).jump) << "press then release at the same tick";
    EXPECT_EQ(scriptedActions(steps, 119).forward, 1.0f);
    EXPECT_EQ(scriptedActions(steps, 120).forward, 0.0f);
    EXPECT_FALSE(scriptedActions(steps, 299).fire);
    EXPECT_TRUE(scriptedActions(steps, 300).fire);
}

TEST(InputScript, EveryWordReachesItsMember) {
    const auto steps = parseInputScript(
        "0 forward 0.5\n0 right 0.5\n0 lookx 2\n0 looky -2\n0 walk\n0 jump\n0 drop\n0 interact\n0 save\n0 load\n"
        "0 draw\n0 fire\n0 aim\n0 switch\n0 weapon\n0 heal\n0 pause\n0 grapple\n0 sprint\n0 hint\n0 answer\n"
        "0 pda\n0 light\n0 grenade\n0 recenter\n0 camera\n0 manual\n");
    const Actions a = scriptedActions(steps, 0);
    Actions expected{0.5f, 0.5f, 2.0f, -2.0f};
    for (bool* b : {&expected.walk, &expected.jump, &expected.drop, &expected.interact, &expected.save,
                    &expected.load, &expected.draw, &expected.fire, &expected.aim, &expected.switchTarget,
                    &expected.weapon, &expected.heal, &expected.manualAim, &expected.pause, &expected.grapple,
                    &expected.sprint, &expected.pda, &expected.hint, &expected.answer, &expected.light,
                    &expected.grenade, &expected.recenter, &expected.camera})
        *b = true;
    EXPECT_EQ(a, expected);
    EXPECT_NEAR(std::hypot(a.right, a.forward), 0.7071, 1e-4) << "scripts are not normalised";
}

// The cursor must give the same record as scriptedActions at every tick,
// including when ticks are skipped or asked again, and after going back.
TEST(ScriptCursor, GivesTheSameRecordAsScriptedActionsAtEveryTick) {
    std::mt19937 random(7);
    const char* words[] = {"forward", "right", "fire", "jump", "pause", "lookx"};
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += std::to_string(std::uniform_int_distribution<int>(0, 2000)(random) / 100.0) + " " +
                words[random() % std::size(words)] + " " + std::to_string(int(random() % 3) - 1) + "\n";
    }
    const auto steps = parseInputScript(text);
    ScriptCursor cursor(steps);
    for (uint64_t tick = 0; tick <= 1300; tick += 1 + random() % 3) {
        ASSERT_EQ(cursor.at(tick), scriptedActions(steps, tick)) << tick;
        ASSERT_EQ(cursor.at(tick), scriptedActions(steps, tick)) << tick;
    }
    EXPECT_EQ(cursor.at(100), scriptedActions(steps, 100)) << "an earlier tick starts again";
}

TEST(ScriptMenuInput, FirstEdgeWins) {
    const auto rec = [](float forward, float right, bool jump, bool interact, bool drop, bool pause) {
        Actions a;
        a.forward = forward;
        a.right = right;
        a.jump = jump;
        a.interact = interact;
        a.drop = drop;
        a.pause = pause;
        return a;
    };
    const Actions none{};
    const std::tuple<Actions, Actions, std::optional<int>> cases[] = {
        {rec(1, 0, 0, 0, 0, 0), none, 0},
        {rec(1, 0, 0, 0, 0, 0), rec(0.6f, 0, 0, 0, 0, 0), std::nullopt},
        {rec(-1, 0, 0, 0, 0, 0), none, 1},
        {rec(0, 1, 0, 0, 0, 0), none, 3},
        {rec(0, -1, 0, 0, 0, 0), none, 2},
        {rec(0, 0, 1, 0, 0, 0), none, 4},
        {rec(0, 0, 0, 1, 0, 0), none, 7},
        {rec(0, 0, 0, 0, 1, 0), none, 5},
        {rec(0, 0, 0, 0, 0, 1), none, 5},
        {rec(1, 1, 1, 0, 0, 0), none, 0},
        {rec(1, 1, 1, 0, 0, 0), rec(1, 0, 0, 0, 0, 0), 3},
        {rec(0.5f, 0, 0, 0, 0, 0), none, std::nullopt},
        {rec(0, 0, 1, 0, 0, 0), rec(0, 0, 1, 0, 0, 0), std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(scriptMenuInput(std::get<0>(cases[i]), std::get<1>(cases[i])), std::get<2>(cases[i])) << i;
}

} // namespace
} // namespace qz::app
