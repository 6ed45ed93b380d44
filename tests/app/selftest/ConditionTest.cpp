#include "app/selftest/Condition.h"

#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace qz;
using nlohmann::json;
using testkit::runtimeErrorOf;

app::Condition conditionOf(const std::string& text) { return app::parseCondition(json::parse(text), "step 'a' expect"); }

std::string errorOf(const std::string& text) {
    return runtimeErrorOf([&] { (void)app::parseConditions(json::parse(text), "step 'a' expect"); });
}

TEST(Condition, RefusedConditionsGiveTheirMessageUnderTheContext) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"3", "wants a condition object or an array of them"},
        {"null", "wants a condition object or an array of them"},
        {R"("player.dead")", "wants a condition object or an array of them"},
        {R"({"probe": 1, "eq": 1})", "'probe' wants a string"},
        {R"({"calls": ["1:2"], "probe": "player.dead"})", "'calls' is its own probe"},
        {R"({"probe": "player.dead", "visits": ["idle"]})", "'visits' is its own probe"},
        {R"({"clips": ["a"], "visits": ["idle"]})", "'visits' is its own probe"},
        {R"({"visits": []})", "'visits' wants a non-empty array of strings"},
        {R"({"clips": "a"})", "'clips' wants a non-empty array of strings"},
        {R"({"calls": ["a", 1]})", "'calls' wants strings"},
        {R"({"probe": "player.state", "seq": {}})", "'seq' wants a non-empty array of strings"},
        {R"({"probe": "player.state", "has": [null]})", "'has' wants strings"},
        {R"({"probe": "player.dead", "eq": true, "over": "End"})", "'over' is one of end, max, min, any, all"},
        {R"({"probe": "player.dead", "eq": true, "over": "maximum"})", "'over' is one of end, max, min, any, all"},
        {R"({"probe": "player.dead", "eq": true, "over": 1})", "'over' is one of end, max, min, any, all"},
        {R"({"probe": "player.dead", "eq": [true]})", "'eq' wants a bool, number or string"},
        {R"({"probe": "player.dead", "ne": null})", "'ne' wants a bool, number or string"},
        {R"({"probe": "player.dead", "in": [1, {}]})", "'in' wants a bool, number or string"},
        {R"({"probe": "player.dead", "in": []})", "'in' wants a non-empty array"},
        {R"({"probe": "player.dead", "in": 1})", "'in' wants a non-empty array"},
        {R"({"probe": "player.air", "min": "1"})", "'min' wants a number"},
        {R"({"probe": "player.air", "max": true})", "'max' wants a number"},
        {R"({"probe": "player.air", "near": null, "tol": 1})", "'near' wants a number"},
        {R"({"probe": "player.air", "near": 1, "tol": "1"})", "'tol' wants a number"},
        {R"({"probe": "player.air", "eq": 1, "when": 2})", "unknown key 'when'"},
        {R"({"eq": 1})", "no 'probe' (or visits / clips / calls)"},
        {R"({"probe": "", "eq": 1})", "no 'probe' (or visits / clips / calls)"},
        {R"({"probe": "player.pos.w", "eq": 1})", "unknown probe 'player.pos.w'"},
        {R"({"probe": "player.air"})", "probe 'player.air' has no operator"},
        {R"({"probe": "player.air", "tol": 1, "note": "tol alone is no operator"})", "probe 'player.air' has no operator"},
        {R"({"probe": "player.air", "near": 5})", "'near' wants a 'tol'"},
        {R"({"probe": "player.air", "near": 5, "tol": -0.5})", "'tol' goes with 'near' and is >= 0"},
        {R"({"probe": "player.air", "min": 5, "tol": 1})", "'tol' goes with 'near' and is >= 0"},
        {R"({"probe": "step.ticks", "max": 5, "over": "max"})", "step.* measurements cover the whole step: no 'over'"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), std::string("self-test step 'a' expect: ") + c.message) << c.text;
}

TEST(Condition, ArraysNumberTheirElementsInTheContext) {
    EXPECT_EQ(errorOf(R"([{"probe": "player.dead", "eq": true}, {"probe": "player.dead"}])"),
              "self-test step 'a' expect[1]: probe 'player.dead' has no operator");
    EXPECT_EQ(errorOf(R"([{"probe": "player.dead", "eq": true}, 2])"), "self-test step 'a' expect[1]: a condition is an object");
    const std::string one = R"({"probe": "player.pos.z", "min": 1, "max": 2, "over": "min"})";
    const auto single = app::parseConditions(json::parse(one), "c");
    const auto array = app::parseConditions(json::parse("[" + one + "]"), "c");
    ASSERT_EQ(single.size(), 1u);
    ASSERT_EQ(array.size(), 1u);
    EXPECT_EQ(single[0].probe, array[0].probe);
    EXPECT_EQ(single[0].spec, array[0].spec);
    EXPECT_EQ(single[0].over, app::OverMode::Min);
    EXPECT_TRUE(app::parseConditions(json::parse("[]"), "c").empty());
}

TEST(Condition, TheRecordKeepsEveryOperatorAndTheSpecAsWritten) {
    const app::Condition c = conditionOf(
        R"({"probe": "player.state", "eq": "idle", "ne": 3, "min": 1, "max": 18446744073709551615, "near": 2,
            "tol": 0.5, "in": [true, 1, "x"], "seq": ["a", "b"], "has": ["c"], "over": "any", "note": "n"})");
    EXPECT_EQ(c.probe, "player.state");
    EXPECT_EQ(c.over, app::OverMode::Any);
    EXPECT_EQ(c.spec, json::parse(R"({"eq": "idle", "ne": 3, "min": 1, "max": 18446744073709551615, "near": 2,
                                      "tol": 0.5, "in": [true, 1, "x"], "seq": ["a", "b"], "has": ["c"]})"));
    EXPECT_EQ(c.eq, json("idle"));
    EXPECT_EQ(c.ne, json(3));
    EXPECT_EQ(c.min, 1.0);
    EXPECT_EQ(c.max, 18446744073709551615.0);
    EXPECT_EQ(c.near, 2.0);
    EXPECT_EQ(c.tol, 0.5);
    ASSERT_TRUE(c.in);
    EXPECT_EQ(c.in->size(), 3u);
    EXPECT_EQ(c.seq, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.has, (std::vector<std::string>{"c"}));

    const app::Condition plain = conditionOf(R"({"probe": "player.dead", "eq": false})");
    EXPECT_EQ(plain.over, app::OverMode::End);
    EXPECT_EQ(plain.tol, 0.0);
    EXPECT_FALSE(plain.ne || plain.min || plain.max || plain.near || plain.in || plain.seq || plain.has);

    const struct {
        const char* text;
        const char* probe;
        const char* spec;
    } shorthands[] = {
        {R"({"visits": ["idle", "run"]})", "step.states", R"({"seq": ["idle", "run"]})"},
        {R"({"clips": ["ng_idle"]})", "step.clips", R"({"seq": ["ng_idle"]})"},
        {R"({"calls": ["12:3"]})", "step.calls", R"({"has": ["12:3"]})"},
        {R"({"probe": "step.ticks", "max": 5, "over": "end"})", "step.ticks", R"({"max": 5})"},
    };
    for (const auto& s : shorthands) {
        const app::Condition c2 = conditionOf(s.text);
        EXPECT_EQ(c2.probe, s.probe) << s.text;
        EXPECT_EQ(c2.spec, json::parse(s.spec)) << s.text;
    }
    EXPECT_EQ(conditionOf(R"({"visits": ["idle", "run"]})").seq, (std::vector<std::string>{"idle", "run"}));
    EXPECT_EQ(conditionOf(R"({"calls": ["12:3"]})").has, (std::vector<std::string>{"12:3"}));
}

TEST(Condition, ValuesMatchEveryOperator) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using List = std::vector<std::string>;
    const struct {
        const char* condition;
        app::ProbeValue value;
        bool matches;
    } cases[] = {
        {R"({"probe": "player.air", "eq": 10})", 10.0000001, true},
        {R"({"probe": "player.air", "eq": 1000000.5})", 1000000.0, true},
        {R"({"probe": "player.air", "eq": 1000001.5})", 1000000.0, false},
        {R"({"probe": "player.air", "eq": 0.000002})", 0.0, false},
        {R"({"probe": "player.air", "eq": 0.000001})", 0.0, true},
        {R"({"probe": "player.air", "eq": 1})", 1.0, true},
        {R"({"probe": "player.air", "eq": 1})", true, false},
        {R"({"probe": "player.air", "eq": "1"})", "1", true},
        {R"({"probe": "player.air", "eq": "1"})", 1.0, false},
        {R"({"probe": "player.air", "eq": true})", true, true},
        {R"({"probe": "player.air", "eq": true})", false, false},
        {R"({"probe": "player.air", "eq": 0})", app::ProbeValue{}, false},
        {R"({"probe": "player.air", "ne": 0})", app::ProbeValue{}, false},
        {R"({"probe": "player.air", "ne": 3})", 3.0, false},
        {R"({"probe": "player.air", "ne": 3})", "3", true},
        {R"({"probe": "player.air", "min": 0, "max": 10})", 0.0, true},
        {R"({"probe": "player.air", "min": 0, "max": 10})", 10.0, true},
        {R"({"probe": "player.air", "min": 0, "max": 10})", 10.5, false},
        {R"({"probe": "player.air", "min": 0})", -0.5, false},
        {R"({"probe": "player.air", "min": 0})", nan, false},
        {R"({"probe": "player.air", "max": 10})", nan, false},
        {R"({"probe": "player.air", "max": 10})", "5", false},
        {R"({"probe": "player.air", "near": 5, "tol": 0})", 5.0, true},
        {R"({"probe": "player.air", "near": 5, "tol": 0})", 5.000001, false},
        {R"({"probe": "player.air", "near": 5, "tol": 0.5})", 4.5, true},
        {R"({"probe": "player.air", "in": [1, "a", false]})", false, true},
        {R"({"probe": "player.air", "in": [1, "a", false]})", "a", true},
        {R"({"probe": "player.air", "in": [1, "a", false]})", 2.0, false},
        {R"({"probe": "player.state", "seq": ["a", "c"]})", List{"a", "b", "c"}, true},
        {R"({"probe": "player.state", "seq": ["a", "c"]})", List{"a", "c", "a"}, true},
        {R"({"probe": "player.state", "seq": ["a", "c"]})", List{"c", "a"}, false},
        {R"({"probe": "player.state", "seq": ["a", "a"]})", List{"a"}, false},
        {R"({"probe": "player.state", "seq": ["a"]})", "a", false},
        {R"({"probe": "player.state", "has": ["a", "c"]})", List{"c", "b", "a"}, true},
        {R"({"probe": "player.state", "has": ["a", "c"]})", List{"c", "b"}, false},
        {R"({"probe": "player.state", "has": ["a", "c"]})", "c", true},
        {R"({"probe": "player.state", "has": ["a", "c"]})", "b", false},
        {R"({"probe": "player.state", "has": ["a"]})", List{}, false},
        {R"({"probe": "player.state", "has": ["a"]})", 1.0, false},
        {R"({"probe": "player.state", "seq": ["a"], "has": ["b"]})", List{"a", "b"}, true},
        {R"({"probe": "player.state", "seq": ["a"], "has": ["b"]})", List{"a"}, false},
        {R"({"probe": "player.air", "eq": 1, "min": 2})", 1.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conditionOf(c.condition).matches(c.value), c.matches) << c.condition << " kind " << c.value.kind();
}

} // namespace
