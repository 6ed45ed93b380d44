#include "app/selftest/Scenario.h"

#include "app/selftest/AutopilotPlan.h"
#include "app/selftest/Fixtures.h"
#include "app/selftest/ScenarioError.h"
#include "app/selftest/Ticks.h"
#include "input/InputScript.h"
#include "input/TextFile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <stdexcept>

namespace qz::app {
namespace {

using Json = nlohmann::json;

constexpr int64_t kLastChapter = 8;
const std::string kRoot = "scenario";

constexpr std::array<std::string_view, 14> kRootKeys = {
    "version", "name", "chapter", "walkthrough", "level", "start_chapter", "load", "level_chapter",
    "spawn", "cinematics", "stop_on_fail", "fixtures", "steps", "note"};
constexpr std::array<std::string_view, 9> kStepKeys = {"step",   "input",    "plan", "duration", "until",
                                                       "expect", "fixtures", "note", "subject"};

template <std::size_t N>
void checkKeys(const Json& object, const std::array<std::string_view, N>& keys, const std::string& context) {
    for (const auto& item : object.items())
        if (std::find(keys.begin(), keys.end(), item.key()) == keys.end())
            scenarioError(context, "unknown key '" + item.key() + "'");
}

/// Whether `v` is a JSON integer (signed or unsigned) within lo..hi, judged
/// on its whole value.
bool integerIn(const Json& v, int64_t lo, int64_t hi) {
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        return u <= uint64_t(hi) && int64_t(u) >= lo;
    }
    if (v.is_number_integer()) return v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
    return false;
}

bool fitsFloat(double d) { return std::fabs(d) <= double(FLT_MAX); }

/// The chapter index of an optional key, -1 when absent.
int32_t readChapter(const Json& root, const std::string& key, const std::string& typeMessage) {
    const auto it = root.find(key);
    if (it == root.end()) return -1;
    if (!it->is_number_integer()) scenarioError(kRoot, typeMessage);
    if (!integerIn(*it, 0, kLastChapter))
        scenarioError(kRoot, "'" + key + "' is 0.." + std::to_string(kLastChapter));
    return int32_t(it->get<int64_t>());
}

bool readFlag(const Json& root, const std::string& key, bool otherwise) {
    const auto it = root.find(key);
    if (it == root.end()) return otherwise;
    if (!it->is_boolean()) scenarioError(kRoot, "'" + key + "' wants true / false");
    return it->get<bool>();
}

void readEntry(const Json& root, Scenario& s) {
    s.startChapter = readChapter(root, "start_chapter", "'start_chapter' wants a chapter index (game::kChapters)");
    if (const auto it = root.find("level_chapter"); it != root.end() && (!it->is_number_integer() || s.level.empty()))
        scenarioError(kRoot, "'level_chapter' wants a chapter index and goes with 'level'");
    s.levelChapter = readChapter(root, "level_chapter", "");
    if (const auto it = root.find("spawn"); it != root.end()) {
        const bool ok = it->is_array() && it->size() == 4 &&
                        std::all_of(it->begin(), it->end(),
                                    [](const Json& v) { return v.is_number() && fitsFloat(v.get<double>()); });
        if (!ok) scenarioError(kRoot, "'spawn' wants [x, y, z, yawDeg]");
        for (std::size_t i = 0; i < 4; ++i) s.spawn[i] = float((*it)[i].get<double>());
        s.hasSpawn = true;
    }
    const int ways = int(!s.level.empty()) + int(s.startChapter >= 0) + int(!s.load.empty());
    if (ways != 1) scenarioError(kRoot, "exactly one of 'level', 'start_chapter', 'load' enters the game");
    if (s.hasSpawn && s.level.empty()) scenarioError(kRoot, "'spawn' goes with 'level'");
}

/// The step's length in ticks: llround(seconds / (1/60)), at least 1. A
/// count that does not fit 64 bits is refused like a bad duration.
int64_t readDuration(const Json& step, const std::string& context) {
    const auto it = step.find("duration");
    if (it == step.end() || !it->is_number() || !(it->get<double>() > 0.0))
        scenarioError(context, "'duration' wants seconds > 0");
    const std::optional<int64_t> ticks = ticksOfSeconds(it->get<double>());
    if (!ticks) scenarioError(context, "'duration' wants seconds > 0");
    return std::max<int64_t>(1, *ticks);
}

StepSubject readSubject(const Json& value, const std::string& context) {
    const auto fail = [&] { scenarioError(context, "'subject' wants \"enemy.UID\", \"object.UID\" or \"bike.UID\""); };
    if (!value.is_string()) fail();
    const std::string& text = value.get_ref<const std::string&>();
    const size_t dot = text.find('.');
    if (dot == std::string::npos) fail();
    const std::string family = text.substr(0, dot);
    const std::string digits = text.substr(dot + 1);
    StepSubject subject;
    if (family == "enemy")
        subject.kind = StepSubject::Kind::Enemy;
    else if (family == "object")
        subject.kind = StepSubject::Kind::Object;
    else if (family == "bike")
        subject.kind = StepSubject::Kind::Bike;
    else
        fail();
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        fail();
    subject.uid = int32_t(std::stol(digits));
    return subject;
}

void checkScriptAndPlan(const ScenarioStep& step, const std::string& context) {
    try {
        (void)parseInputScript(step.input);
        if (!step.plan.empty()) (void)parseAutopilotPlan(step.plan);
    } catch (const std::exception& e) {
        scenarioError(context, e.what());
    }
}

ScenarioStep readStep(const Json& value, std::set<std::string>& ids) {
    const auto idIt = value.is_object() ? value.find("step") : value.end();
    if (!value.is_object() || idIt == value.end() || !idIt->is_string() || idIt->get_ref<const std::string&>().empty())
        scenarioError("step", "every step wants a 'step' id");
    ScenarioStep step;
    step.id = idIt->get<std::string>();
    const std::string context = "step '" + step.id + "'";
    if (!ids.insert(step.id).second) scenarioError(context, "the id is used twice");
    checkKeys(value, kStepKeys, context);
    if (const auto it = value.find("input"); it != value.end()) step.input = readText(*it, context, "input");
    if (const auto it = value.find("plan"); it != value.end()) step.plan = readText(*it, context, "plan");
    checkScriptAndPlan(step, context);
    step.ticks = readDuration(value, context);
    if (const auto it = value.find("until"); it != value.end()) {
        step.until = parseConditions(*it, context + " until");
        for (const Condition& c : step.until)
            if (c.over != OverMode::End)
                scenarioError(context + " until", "'over' is for expectations ('until' is tested every tick)");
    }
    const auto expect = value.find("expect");
    if (expect == value.end()) scenarioError(context, "no 'expect': a step must say what has to be true");
    step.expect = parseConditions(*expect, context + " expect");
    if (step.expect.empty()) scenarioError(context, "'expect' is empty: a step must say what has to be true");
    if (const auto it = value.find("fixtures"); it != value.end()) step.fixtures = readFixtureList(*it, context);
    if (const auto it = value.find("subject"); it != value.end()) step.subject = readSubject(*it, context);
    return step;
}

Json parseJson(std::string_view text, std::string_view path) {
    const Json::parser_callback_t depthCap = [&](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= kMaxScenarioDepth)
            throw std::runtime_error("self-test " + std::string(path) + ": arrays and objects nested deeper than " +
                                     std::to_string(kMaxScenarioDepth));
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), depthCap, true, true);
    } catch (const Json::exception& e) {
        throw std::runtime_error("self-test " + std::string(path) + ": " + e.what());
    }
}

} // namespace

std::string StepSubject::name() const {
    const char* family = kind == Kind::Enemy ? "enemy" : kind == Kind::Bike ? "bike" : "object";
    return std::string(family) + "." + std::to_string(uid);
}

std::string readOptionalString(const Json& root, const std::string& key) {
    const auto it = root.find(key);
    if (it == root.end()) return {};
    if (!it->is_string()) scenarioError(kRoot, "'" + key + "' wants a string");
    return it->get<std::string>();
}

std::string readText(const Json& value, const std::string& context, const std::string& key) {
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_array()) scenarioError(context, "'" + key + "' wants a string or an array of lines");
    std::string text;
    for (const Json& line : value) {
        if (!line.is_string()) scenarioError(context, "'" + key + "' wants an array of strings");
        text += line.get_ref<const std::string&>();
        text += '\n';
    }
    return text;
}

std::vector<float> readNumbers(const Json& value, const std::string& context, std::size_t count) {
    const bool ok = value.is_array() && value.size() == count &&
                    std::all_of(value.begin(), value.end(),
                                [](const Json& v) { return v.is_number() && fitsFloat(v.get<double>()); });
    if (!ok) scenarioError(context, "wants " + std::to_string(count) + " numbers");
    std::vector<float> numbers;
    numbers.reserve(count);
    for (const Json& v : value) numbers.push_back(float(v.get<double>()));
    return numbers;
}

Scenario parseScenario(std::string_view text, std::string_view path) {
    const Json root = parseJson(text, path);
    if (!root.is_object()) scenarioError(kRoot, "the scenario is an object");
    checkKeys(root, kRootKeys, kRoot);
    Scenario s;
    const auto version = root.find("version");
    if (version == root.end() || !integerIn(*version, 1, 1)) scenarioError(kRoot, "'version' must be 1");
    const auto name = root.find("name");
    if (name == root.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
        scenarioError(kRoot, "'name' wants a string");
    s.name = name->get<std::string>();
    s.chapter = readOptionalString(root, "chapter");
    s.walkthrough = readOptionalString(root, "walkthrough");
    s.level = readOptionalString(root, "level");
    s.load = readOptionalString(root, "load");
    readEntry(root, s);
    s.cinematics = readFlag(root, "cinematics", false);
    s.stopOnFail = readFlag(root, "stop_on_fail", true);
    if (const auto it = root.find("fixtures"); it != root.end()) s.fixtures = readFixtureList(*it, kRoot);
    const auto steps = root.find("steps");
    if (steps == root.end() || !steps->is_array() || steps->empty())
        scenarioError(kRoot, "'steps' wants a non-empty array");
    std::set<std::string> ids;
    for (const Json& step : *steps) s.steps.push_back(readStep(step, ids));
    s.file = std::string(path);
    return s;
}

Scenario loadScenario(std::string_view path) {
    const std::optional<std::string> text = readWholeFile(std::filesystem::path(std::string(path)));
    if (!text) throw std::runtime_error("self-test: cannot read " + std::string(path));
    return parseScenario(*text, path);
}

} // namespace qz::app
