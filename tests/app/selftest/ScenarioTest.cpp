#include "app/selftest/Scenario.h"

#include "support/archive/ErrorText.h"
#include "support/app/SelfTestCases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace qz;
using testkit::runtimeErrorOf;

const std::string kStep = R"({"step": "a", "duration": 1, "expect": {"probe": "player.dead", "eq": false}})";

/// A valid scenario entering by chapter 0 whose only step has `stepKeys`
/// (JSON members, with a trailing comma) before its "step" id.
std::string withStep(const std::string& stepKeys) {
    return R"({"version": 1, "name": "n", "start_chapter": 0, "steps": [{)" + stepKeys + R"( "step": "a"}]})";
}

std::string errorOf(const std::string& text) {
    return runtimeErrorOf([&] { (void)app::parseScenario(text, "t.json"); });
}

TEST(Scenario, EveryRefusedFileGivesItsWholeMessage) {
    for (const auto& c : testkit::kScenarioErrors) EXPECT_EQ(errorOf(c.text), c.message) << c.text;
}

TEST(Scenario, TheDocumentedFilesLoad) {
    for (const char* text : testkit::kScenarioValid) EXPECT_EQ(errorOf(text), "no error") << text;
}

TEST(Scenario, AWholeFileFillsEveryField) {
    const app::Scenario s = app::parseScenario(
        R"({"version": 1, "name": "pool", "chapter": "Five", "walkthrough": "dive", "level": "pc-w\\l4_pool.drm",
            "level_chapter": 3, "spawn": [1, -2, 3, 90], "cinematics": true, "stop_on_fail": false,
            "fixtures": [{"weapon": "uzi"}, {"target": {"pos": [1, 2, 3]}}],
            "steps": [)" + kStep + R"(, {"step": "b", "duration": 2.5, "input": ["0 forward 1", "1 jump"],
              "plan": "go 1 2\n", "until": [{"probe": "player.pos.z", "min": 100}],
              "expect": {"probe": "step.drop", "near": 60, "tol": 1}, "fixtures": [{"kill": 0}]}]})",
        "dir/pool.json");
    EXPECT_EQ(s.name, "pool");
    EXPECT_EQ(s.file, "dir/pool.json");
    EXPECT_EQ(s.chapter, "Five");
    EXPECT_EQ(s.walkthrough, "dive");
    EXPECT_EQ(s.level, "pc-w\\l4_pool.drm");
    EXPECT_TRUE(s.hasSpawn);
    EXPECT_EQ(s.spawn, (std::array<float, 4>{1.0f, -2.0f, 3.0f, 90.0f}));
    EXPECT_EQ(s.startChapter, -1);
    EXPECT_EQ(s.levelChapter, 3);
    EXPECT_EQ(s.load, "");
    EXPECT_TRUE(s.cinematics);
    EXPECT_FALSE(s.stopOnFail);
    ASSERT_EQ(s.fixtures.size(), 2u);
    EXPECT_EQ(s.fixtures[1], nlohmann::json::parse(R"({"target": {"pos": [1, 2, 3]}})"));
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].id, "a");
    EXPECT_EQ(s.steps[0].ticks, 60);
    EXPECT_TRUE(s.steps[0].until.empty());
    const app::ScenarioStep& b = s.steps[1];
    EXPECT_EQ(b.id, "b");
    EXPECT_EQ(b.input, "0 forward 1\n1 jump\n");
    EXPECT_EQ(b.plan, "go 1 2\n");
    EXPECT_EQ(b.ticks, 150);
    ASSERT_EQ(b.until.size(), 1u);
    EXPECT_EQ(b.until[0].probe, "player.pos.z");
    ASSERT_EQ(b.expect.size(), 1u);
    EXPECT_EQ(b.expect[0].probe, "step.drop");
    EXPECT_EQ(b.fixtures, std::vector<nlohmann::json>{nlohmann::json::parse(R"({"kill": 0})")});
}

TEST(Scenario, DefaultsAndTheOtherWaysIn) {
    const app::Scenario byChapter =
        app::parseScenario(R"({"version": 1, "name": "n", "level": "", "start_chapter": 2, "steps": [)" + kStep + "]}", "p");
    EXPECT_EQ(byChapter.startChapter, 2);
    EXPECT_EQ(byChapter.level, "");
    EXPECT_EQ(byChapter.levelChapter, -1);
    EXPECT_FALSE(byChapter.hasSpawn);
    EXPECT_FALSE(byChapter.cinematics);
    EXPECT_TRUE(byChapter.stopOnFail);
    EXPECT_TRUE(byChapter.fixtures.empty());
    const app::Scenario bySlot =
        app::parseScenario(R"({"version": 1, "name": "n", "load": "quick", "steps": [)" + kStep + "]}", "p");
    EXPECT_EQ(bySlot.load, "quick");
    EXPECT_EQ(bySlot.startChapter, -1);
}

TEST(Scenario, DurationsBecomeTicksRoundedHalfAwayAndAtLeastOne) {
    const struct {
        const char* seconds;
        int64_t ticks;
    } cases[] = {
        {"0.008", 1},   // 0.48 rounds to 0, which becomes 1
        {"0.0125", 1},  // 0.75
        {"2.5", 150},
        {"1", 60},
        {"0.025", 2},   // 1.5 goes away from zero
        {"1e-300", 1},
        {"1000000", 60000000},
    };
    for (const auto& c : cases) {
        const app::Scenario s = app::parseScenario(withStep(std::string(R"("duration": )") + c.seconds +
                                                            R"(, "expect": {"probe": "player.dead", "eq": false},)"),
                                                   "p");
        EXPECT_EQ(s.steps[0].ticks, c.ticks) << c.seconds;
    }
}

TEST(Scenario, InputAndPlanTexts) {
    const auto stepOf = [](const std::string& keys) {
        return app::parseScenario(withStep(keys + R"( "duration": 1, "expect": {"probe": "player.dead", "eq": false},)"), "p")
            .steps[0];
    };
    EXPECT_EQ(stepOf(R"("input": ["0 fire", "1 fire 0"],)").input, "0 fire\n1 fire 0\n");
    EXPECT_EQ(stepOf(R"("input": [],)").input, "");
    EXPECT_EQ(stepOf(R"("input": "0 fire",)").input, "0 fire");
    EXPECT_EQ(stepOf(R"("plan": ["wait 1", ""],)").plan, "wait 1\n\n");
    EXPECT_EQ(stepOf(R"("plan": "",)").plan, "");
}

TEST(Scenario, CommentsAreSkippedOutsideStrings) {
    const std::string plain = R"({"version": 1, "name": "a /* b */ c", "start_chapter": 1, "steps": [)" + kStep + "]}";
    const std::string commented = "// head\n{ /* v */ \"version\" /* x */ : 1, // line\n \"name\": \"a /* b */ c\","
                                  " \"start_chapter\": /**/ 1, \"steps\": [" + kStep + "] } // tail";
    const app::Scenario a = app::parseScenario(plain, "p");
    const app::Scenario b = app::parseScenario(commented, "p");
    EXPECT_EQ(b.name, "a /* b */ c");
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.startChapter, b.startChapter);
    EXPECT_EQ(a.steps[0].ticks, b.steps[0].ticks);
}

TEST(Scenario, SyntaxErrorsNameThePathBeforeTheParsersText) {
    const struct {
        const char* text;
    } cases[] = {{""}, {"{"}, {R"({"version": 1} x)"}, {"{'a': 1}"}, {"{\"a\": 1,}"}, {"/* open"}};
    for (const auto& c : cases) {
        const std::string message = errorOf(c.text);
        EXPECT_EQ(message.rfind("self-test t.json: [json.exception.parse_error.", 0), 0u) << c.text << " -> " << message;
    }
    // A number beyond the double range is the parser's own error too.
    EXPECT_EQ(errorOf(R"({"version": 1, "spawn": [1e400]})").rfind("self-test t.json: [json.exception.out_of_range.406]", 0), 0u);
}

TEST(Scenario, DeepNestingIsRefusedBeforeItIsCopied) {
    const std::string deep = R"({"version": 1, "note": )" + std::string(5000, '[') + std::string(5000, ']') + "}";
    EXPECT_EQ(errorOf(deep), "self-test t.json: arrays and objects nested deeper than 100");
    // A fixture of the deepest accepted nesting is kept whole.
    const std::string inner = std::string(97, '[') + std::string(97, ']');
    const app::Scenario s = app::parseScenario(
        R"({"version": 1, "name": "n", "start_chapter": 0, "fixtures": [{"kill": )" + inner + "}], \"steps\": [" + kStep + "]}", "p");
    EXPECT_EQ(s.fixtures.size(), 1u);
}

TEST(Scenario, TheLoaderReadsTheFileAndNamesWhatItCannotRead) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "qz-scenario-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "s.json").string();
    std::ofstream(path) << R"({"version": 1, "name": "n", "start_chapter": 4, "steps": [)" << kStep << "]}";
    const app::Scenario s = app::loadScenario(path);
    EXPECT_EQ(s.file, path);
    EXPECT_EQ(s.startChapter, 4);
    const std::string missing = (dir / "missing.json").string();
    EXPECT_EQ(runtimeErrorOf([&] { (void)app::loadScenario(missing); }), "self-test: cannot read " + missing);
    EXPECT_EQ(runtimeErrorOf([&] { (void)app::loadScenario(dir.string()); }), "self-test: cannot read " + dir.string());
    std::ofstream(path) << "[1,";
    EXPECT_EQ(runtimeErrorOf([&] { (void)app::loadScenario(path); }).rfind("self-test " + path + ": [json.exception", 0), 0u);
}

TEST(Scenario, ReadNumbersWantsExactlyNFiniteFloats) {
    using nlohmann::json;
    EXPECT_EQ(app::readNumbers(json::parse("[1, -2.5, 18446744073709551615]"), "c", 3),
              (std::vector<float>{1.0f, -2.5f, 18446744073709551615.0f}));
    const char* bad[] = {"[1, 2]", "[1, 2, 3, 4]", "[1, 2, \"3\"]", "{\"a\": 1}", "3", "[1, 2, 3.5e38]", "[1, -1e39, 2]"};
    for (const char* text : bad)
        EXPECT_EQ(runtimeErrorOf([&] { (void)app::readNumbers(json::parse(text), "step 'a' fixture 'target'", 3); }),
                  "self-test step 'a' fixture 'target': wants 3 numbers")
            << text;
}

} // namespace

namespace {

TEST(Scenario, ASubjectNamesAnEnemyObjectOrBikeByUid) {
    const struct {
        const char* value;
        std::optional<app::StepSubject::Kind> kind;
        int32_t uid;
    } cases[] = {
        {R"("enemy.31")", app::StepSubject::Kind::Enemy, 31},
        {R"("object.101")", app::StepSubject::Kind::Object, 101},
        {R"("bike.401")", app::StepSubject::Kind::Bike, 401},
        {R"("bike.0")", app::StepSubject::Kind::Bike, 0},
        {R"("door.101")", std::nullopt, 0},
        {R"("enemy.")", std::nullopt, 0},
        {R"("enemy.-3")", std::nullopt, 0},
        {R"("enemy.3x")", std::nullopt, 0},
        {R"("enemy.1234567890")", std::nullopt, 0},
        {R"("enemy")", std::nullopt, 0},
        {R"(31)", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const std::string text = withStep(std::string(R"("subject": )") + c.value + R"(, "duration": 1,
            "expect": {"probe": "player.dead", "eq": false},)");
        if (!c.kind) {
            EXPECT_EQ(errorOf(text),
                      R"(self-test step 'a': 'subject' wants "enemy.UID", "object.UID" or "bike.UID")")
                << c.value;
            continue;
        }
        const app::Scenario s = app::parseScenario(text, "t.json");
        ASSERT_TRUE(s.steps[0].subject) << c.value;
        EXPECT_EQ(s.steps[0].subject->kind, *c.kind) << c.value;
        EXPECT_EQ(s.steps[0].subject->uid, c.uid) << c.value;
        EXPECT_EQ(s.steps[0].subject->name(), std::string(c.value).substr(1, std::strlen(c.value) - 2));
    }
    EXPECT_FALSE(app::parseScenario(withStep(R"("duration": 1, "expect": {"probe": "player.dead", "eq": false},)"),
                                    "t.json")
                     .steps[0]
                     .subject);
}

} // namespace
