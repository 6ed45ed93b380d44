#include "app/selftest/Autopilot.h"
#include "app/selftest/AutopilotPlan.h"

#include "input/InputScript.h"
#include "support/archive/ErrorText.h"
#include "support/process/FileSizeLimit.h"
#include "support/app/SelfTestCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace qz;
using testkit::runtimeErrorOf;

std::string planError(const std::string& text) {
    return runtimeErrorOf([&] { (void)app::parseAutopilotPlan(text); });
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(AutopilotPlan, RefusedPlansNameTheirLine) {
    for (const auto& c : testkit::kPlanErrors) EXPECT_EQ(planError(c.text), c.message) << c.text;
}

TEST(AutopilotPlan, EveryVerbNeedsItsFewestWords) {
    const std::pair<const char*, int> verbs[] = {{"go", 2}, {"engage", 1}, {"face", 1}, {"press", 0}, {"hold", 2},
                                                 {"stick", 3}, {"run", 2}, {"push", 3}, {"wait", 1}, {"near", 1},
                                                 {"ride", 2}, {"map", 1}, {"swim", 3}};
    for (const auto& [verb, fewest] : verbs) {
        std::string line = verb;
        for (int i = 0; i < fewest; ++i) line += " " + std::to_string(i);
        const app::Autopilot plan = app::parseAutopilotPlan("\n" + line + "\n");
        ASSERT_EQ(plan.steps.size(), 1u) << line;
        EXPECT_EQ(plan.steps[0], (app::AutopilotStep{verb, std::vector<std::string>(plan.steps[0].args), 2}));
        EXPECT_EQ(plan.steps[0].args.size(), size_t(fewest));
        if (fewest > 0)
            EXPECT_EQ(planError("\n" + line.substr(0, line.rfind(' ')) + "\n"),
                      "autopilot plan line 2: unknown step or missing arguments")
                << line;
    }
}

TEST(AutopilotPlan, StepsKeepTheirWordsAndLineNumbers) {
    for (const char* text : testkit::kPlanValid) EXPECT_EQ(planError(text), "no error") << text;
    const app::Autopilot plan =
        app::parseAutopilotPlan("go 100 200 # and a remark\n  # only a remark\n\n\tpress\r\nhold\tjump  0.5\r\nwait x");
    const std::vector<app::AutopilotStep> expected = {
        {"go", {"100", "200"}, 1}, {"press", {}, 4}, {"hold", {"jump", "0.5"}, 5}, {"wait", {"x"}, 6}};
    EXPECT_EQ(plan.steps, expected);
    // The run state is at its start values.
    EXPECT_EQ(plan.current, 0u);
    EXPECT_EQ(plan.stepStart, 0u);
    EXPECT_FALSE(plan.started || plan.engageLogged || plan.failed || plan.written);
    EXPECT_TRUE(plan.failure.empty() && plan.scriptPath.empty() && plan.script.empty() && plan.lastValues.empty());
    EXPECT_EQ(plan.rideStart, glm::vec2(0.0f));
    EXPECT_TRUE(app::parseAutopilotPlan("# nothing\n\n").steps.empty());
    EXPECT_TRUE(app::parseAutopilotPlan("").steps.empty());
}

TEST(AutopilotPlan, SecondsBecomeTicksOrTheConversionThrows) {
    const std::pair<const char*, int64_t> ticks[] = {{"0.25", 15}, {"0.1", 6}, {"1.0", 60}, {"0", 0}, {"0.0083", 0},
                                                     {"0.0084", 1}, {"0.025", 2}, {"-1", -60}, {"3600", 216000},
                                                     {"2.5junk", 150}};
    for (const auto& [word, count] : ticks) EXPECT_EQ(app::secondsToTicks(word), count) << word;
    for (const char* word : {"", "x", "walk", "#1"}) EXPECT_THROW(app::secondsToTicks(word), std::invalid_argument) << word;
    // Out of the double range, or a tick count with no 64-bit value.
    for (const char* word : {"1e400", "1e300", "-1e300", "2e17", "nan", "inf", "-inf"})
        EXPECT_THROW(app::secondsToTicks(word), std::out_of_range) << word;
}

TEST(AutopilotRecording, ChangesAreRecordedRoundedAndOnlyWhenTheyChange) {
    app::Autopilot a;
    game::Actions out;
    a.setAction(0, "walk", out, 0.0f); // never recorded, so no change
    EXPECT_EQ(a.script, "");
    a.setAction(30, "forward", out, 0.333f);
    EXPECT_EQ(a.script, "0.5000 forward 0.33\n");
    EXPECT_EQ(a.lastValues.at("forward"), 0.33f);
    EXPECT_EQ(out.forward, 0.33f);
    out.jump = true; // untouched when nothing is recorded
    a.setAction(31, "forward", out, 0.334f);
    EXPECT_EQ(a.script, "0.5000 forward 0.33\n");
    EXPECT_TRUE(out.jump);
    a.setAction(1, "jump", out, 1.0f);
    a.setAction(90, "jump", out, 0.004f); // rounds to 0: a release
    EXPECT_EQ(a.script, "0.5000 forward 0.33\n0.0167 jump 1.00\n1.5000 jump 0.00\n");
    EXPECT_FALSE(out.jump);
    EXPECT_EQ(out.forward, 0.33f);
    a.setAction(216000, "right", out, -1.0f);
    EXPECT_EQ(linesOf(a.script).back(), "3600.0000 right -1.00");
    EXPECT_EQ(out.right, -1.0f);
}

TEST(AutopilotRecording, ARefusedActionThrowsTheParsersErrorAndKeepsTheScript) {
    app::Autopilot a;
    game::Actions out;
    a.setAction(0, "fire", out, 1.0f);
    const std::string before = a.script;
    EXPECT_EQ(runtimeErrorOf([&] { a.setAction(5, "shoot", out, 1.0f); }),
              "input script line 2: unknown action or negative time");
    EXPECT_EQ(a.script, before);
    EXPECT_EQ(a.lastValues.count("shoot"), 0u);
    EXPECT_NO_THROW(app::parseInputScript(a.script));
}

TEST(AutopilotRecording, EveryTickOfAnHourReplaysAsTheSameTick) {
    for (uint64_t tick = 0; tick <= 216000; ++tick) {
        app::Autopilot a;
        game::Actions out;
        const float value = float(int(tick % 199) - 99) / 100.0f;
        a.setAction(tick, "lookx", out, value == 0.0f ? 1.0f : value);
        const std::vector<app::ScriptStep> steps = app::parseInputScript(a.script);
        ASSERT_EQ(steps.size(), 1u);
        ASSERT_EQ(steps[0].tick, tick) << a.script;
        ASSERT_EQ(out.lookX, a.lastValues.at("lookx")) << a.script;
    }
}

TEST(AutopilotRecording, OutHoldsExactlyTheRoundedValuesRecordedSoFar) {
    const char* axes[] = {"forward", "right", "lookx", "looky"};
    const char* buttons[] = {"fire", "jump", "walk", "aim"};
    std::mt19937 random(36);
    app::Autopilot a;
    std::map<std::string, float> model;
    uint64_t tick = 0;
    for (int change = 0; change < 800; ++change) {
        tick += random() % 5; // several changes may share a tick
        game::Actions out;
        if (random() % 2) {
            const char* axis = axes[random() % 4];
            const float value = float(int(random() % 2001) - 1000) / 997.0f;
            a.setAction(tick, axis, out, value);
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", double(value));
            model[axis] = std::strtof(text, nullptr);
        } else {
            const char* button = buttons[random() % 4];
            const float value = float(random() % 2);
            a.setAction(tick, button, out, value);
            model[button] = value;
        }
        game::Actions expected;
        expected.forward = model["forward"];
        expected.right = model["right"];
        expected.lookX = model["lookx"];
        expected.lookY = model["looky"];
        expected.fire = model["fire"] != 0.0f;
        expected.jump = model["jump"] != 0.0f;
        expected.walk = model["walk"] != 0.0f;
        expected.aim = model["aim"] != 0.0f;
        // A call that changed nothing leaves `out` as it was (value-initialised).
        if (out == game::Actions{}) out = app::scriptedActions(app::parseInputScript(a.script), tick);
        ASSERT_EQ(out, expected) << "change " << change;
    }
}

TEST(AutopilotScript, HeldControlsAreReleasedInNameOrderAndWrittenOnce) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "qz-autopilot-test";
    std::filesystem::create_directories(dir);
    app::Autopilot a = app::parseAutopilotPlan("stick 1 0 1\nwait 1\n");
    a.scriptPath = (dir / "run.script").string();
    game::Actions out;
    a.setAction(0, "walk", out, 1.0f);
    a.setAction(0, "forward", out, 1.0f);
    a.setAction(0, "fire", out, 1.0f);
    a.setAction(10, "fire", out, 0.0f);
    a.current = 1;
    ::testing::internal::CaptureStderr();
    a.writeScript(121);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = linesOf(a.script);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "2.0167 forward 0.00");
    EXPECT_EQ(lines[5], "2.0167 walk 0.00");
    EXPECT_EQ(readFile(a.scriptPath), a.script);
    EXPECT_FALSE(a.writeFailed);
    EXPECT_EQ(printed, "qz-game: autopilot wrote " + a.scriptPath + " (" + std::to_string(a.script.size()) +
                           " bytes, 1 of 2 steps)\n");
    EXPECT_EQ(app::scriptedActions(app::parseInputScript(a.script), 121), game::Actions{});

    // A second call (at exit) does nothing.
    std::filesystem::remove(a.scriptPath);
    const std::string script = a.script;
    ::testing::internal::CaptureStderr();
    a.setAction(200, "jump", out, 1.0f);
    a.writeScript(300);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(a.scriptPath));
    EXPECT_EQ(linesOf(a.script).back(), "3.3333 jump 1.00");
}

TEST(AutopilotScript, WithoutAPathNothingIsWrittenAndTheStepsCountIsClamped) {
    app::Autopilot a = app::parseAutopilotPlan("wait 1\n");
    game::Actions out;
    a.setAction(0, "sprint", out, 1.0f);
    ::testing::internal::CaptureStderr();
    a.writeScript(5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(a.script, "0.0000 sprint 1.00\n0.0833 sprint 0.00\n");
    EXPECT_TRUE(a.written);
}

TEST(AutopilotScript, AnUnwritablePathIsReportedAndTheRunGoesOn) {
    std::vector<std::string> paths = {(std::filesystem::path(::testing::TempDir()) / "no-such-dir" / "x.script").string(),
                                      ::testing::TempDir()};
    if (std::filesystem::exists("/dev/full")) paths.push_back("/dev/full");
    for (const std::string& path : paths) {
        app::Autopilot a = app::parseAutopilotPlan("wait 1\n");
        a.scriptPath = path;
        game::Actions out;
        a.setAction(0, "forward", out, 1.0f);
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(a.writeScript(60));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qz-game: cannot write " + path + "\n");
        EXPECT_TRUE(a.written);
        EXPECT_TRUE(a.writeFailed) << "the run fails at its end";
    }
    // A write that stops half way (a full disk) leaves the old script whole.
    const std::filesystem::path kept = std::filesystem::path(::testing::TempDir()) / "qz-autopilot-kept.script";
    { std::ofstream(kept) << "0.0000 jump 1.00\n"; }
    app::Autopilot a = app::parseAutopilotPlan("wait 1\n");
    a.scriptPath = kept.string();
    game::Actions out;
    for (uint64_t tick = 0; tick < 400; ++tick) a.setAction(tick, "forward", out, float(tick % 2));
    ASSERT_GT(a.script.size(), 4096u);
    {
        const testkit::FileSizeLimit limit(4096); // room for the captured message, not for the script
        ASSERT_TRUE(limit.ok());
        ::testing::internal::CaptureStderr();
        a.writeScript(400);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qz-game: cannot write " + kept.string() + "\n");
    }
    EXPECT_TRUE(a.writeFailed);
    EXPECT_EQ(readFile(kept.string()), "0.0000 jump 1.00\n");
    EXPECT_FALSE(std::filesystem::exists(kept.string() + ".tmp"));
    std::filesystem::remove(kept);
}

TEST(AutopilotSteps, SuccessAdvancesAndAFailureDropsTheRestOfThePlan) {
    app::Autopilot a = app::parseAutopilotPlan("wait 1\nwait 1\n# c\n\n\n\ngo 1 2\nwait 1\nwait 1\n");
    a.started = true;
    a.engageLogged = true;
    a.finishStep(10, std::nullopt);
    EXPECT_EQ(a.current, 1u);
    EXPECT_FALSE(a.started || a.engageLogged || a.failed);
    a.finishStep(20, std::nullopt);
    ASSERT_EQ(a.current, 2u);
    a.started = true;
    ::testing::internal::CaptureStderr();
    a.finishStep(1300, std::string("timed out"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qz-game: autopilot plan line 7 (go) failed at tick 1300: timed out\n");
    EXPECT_TRUE(a.failed);
    EXPECT_EQ(a.failure, "line 7 (go): timed out");
    EXPECT_EQ(a.current, 5u);
    EXPECT_FALSE(a.started || a.engageLogged);
}

} // namespace
