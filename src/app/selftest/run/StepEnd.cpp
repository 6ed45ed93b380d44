// The end of a step (its verdict, the step line, stop on failure), the
// summary text and the JSON report.

#include "app/selftest/run/SelfTest.h"

#include "app/digest/StateDigest.h"
#include "game/world/World.h"

#include <cmath>
#include <cstdio>

namespace qz::app {
namespace {

const char* overWord(OverMode mode) {
    static constexpr const char* kWords[] = {"end", "max", "min", "any", "all"};
    return kWords[static_cast<int>(mode)];
}

struct Verdict {
    bool held = false;
    ProbeValue actual;
};

Verdict judge(const ExpectationState& e, ProbeValue now) {
    switch (e.condition.over) {
    case OverMode::End: {
        const bool held = e.condition.matches(now);
        return {held, std::move(now)};
    }
    case OverMode::Max:
    case OverMode::Min:
        return {e.sampled && e.condition.matches(e.kept), e.kept};
    case OverMode::Any:
        return {e.anyHeld, e.kept};
    case OverMode::All:
        return {e.sampled && e.allHeld, e.kept};
    }
    return {};
}

std::string format(const char* pattern, std::size_t a, std::size_t b, unsigned long long c, const char* d) {
    const int size = std::snprintf(nullptr, 0, pattern, a, b, c, d);
    std::string text(std::size_t(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, a, b, c, d);
    return text;
}

double rounded(float v) { return std::round(1000.0 * double(v)) / 1000.0; }

} // namespace

void SelfTest::endStep(const game::World& world, const std::string& endedBy, bool ok, const std::string& why) {
    StepResult& r = results.at(stepIndex);
    const ScenarioStep& s = scenario.steps[stepIndex];
    r.ran = true;
    r.endedBy = endedBy;
    r.measures = measures;
    r.expectations = nlohmann::json::array();
    std::size_t held = 0;
    std::string firstFailure;
    for (const ExpectationState& e : samples) {
        const Verdict v = judge(e, evaluateProbe(world, e.condition.probe));
        nlohmann::json entry = {{"probe", e.condition.probe},
                                {"expected", e.condition.spec},
                                {"actual", reportValue(v.actual)},
                                {"passed", v.held}};
        if (e.condition.over != OverMode::End) entry["over"] = overWord(e.condition.over);
        r.expectations.push_back(std::move(entry));
        if (v.held) {
            ++held;
            continue;
        }
        if (!firstFailure.empty()) continue;
        firstFailure = e.condition.probe;
        if (e.condition.over != OverMode::End) firstFailure += std::string(" (over ") + overWord(e.condition.over) + ")";
        firstFailure += ": expected " + e.condition.spec.dump() + ", actual " + reportValue(v.actual).dump();
    }
    r.endState = nlohmann::json::object();
    for (std::string_view name : endProbeNames()) r.endState[std::string(name)] = reportValue(evaluateProbe(world, name));
    const bool failed = held < samples.size();
    r.passed = ok && !failed;
    r.detail = format("%zu of %zu expectations held after %llu ticks (ended by %s)", held, samples.size(),
                      static_cast<unsigned long long>(stepTick), endedBy.c_str());
    if (!ok) r.detail += "; " + why;
    if (failed) r.detail += "; " + firstFailure;
    std::fprintf(stderr, "qz-game: self-test step '%s' %s: %s\n", s.id.c_str(), r.passed ? "passed" : "FAILED",
                 r.detail.c_str());
    lastDigest = stateDigest(world);
    running = false;
    if (!r.passed && scenario.stopOnFail) {
        for (std::size_t j = stepIndex + 1; j < results.size(); ++j)
            results[j].detail = "not run: step '" + s.id + "' failed";
        stepIndex = scenario.steps.size();
    } else {
        stepIndex += 1;
    }
}

std::string SelfTest::summary() const {
    std::string text;
    std::size_t passedSteps = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const StepResult& r = results[i];
        text += !r.ran ? "SKIP " : r.passed ? "PASS " : "FAIL ";
        text += scenario.steps[i].id + ": " + r.detail + "\n";
        if (r.ran && r.passed) ++passedSteps;
    }
    const bool verdict = finished() && passed();
    text += "self-test " + scenario.name + ": " + (verdict ? "PASSED" : "FAILED") + " (" +
            std::to_string(passedSteps) + " of " + std::to_string(results.size()) + " steps)\n";
    return text;
}

nlohmann::json SelfTest::report() const {
    nlohmann::json entry = nlohmann::json::object();
    if (!scenario.level.empty()) entry["level"] = scenario.level;
    if (scenario.levelChapter >= 0) entry["level_chapter"] = scenario.levelChapter;
    if (!scenario.load.empty()) entry["load"] = scenario.load;
    if (scenario.hasSpawn) {
        entry["spawn"] = nlohmann::json::array();
        for (float v : scenario.spawn) entry["spawn"].push_back(double(v));
    }
    if (scenario.startChapter >= 0) entry["start_chapter"] = scenario.startChapter;

    nlohmann::json steps = nlohmann::json::array();
    for (std::size_t i = 0; i < results.size(); ++i) {
        const StepResult& r = results[i];
        nlohmann::json step = {{"detail", r.detail}, {"passed", r.ran && r.passed}, {"step", scenario.steps[i].id}};
        if (!r.ran) {
            step["skipped"] = true;
            steps.push_back(std::move(step));
            continue;
        }
        step["end"] = r.endState;
        step["ended_by"] = r.endedBy;
        step["expectations"] = r.expectations;
        nlohmann::json measurements = nlohmann::json::object();
        for (std::string_view name : measurementNames())
            if (!name.starts_with("start.") && !name.starts_with("end."))
                measurements[std::string(name)] = reportValue(measure(r.measures, name));
        step["measurements"] = std::move(measurements);
        step["start"] = {rounded(r.measures.start.x), rounded(r.measures.start.y), rounded(r.measures.start.z)};
        if (!r.frame.is_null()) step["frame"] = r.frame;
        steps.push_back(std::move(step));
    }

    nlohmann::json doc = {{"entry", std::move(entry)},
                          {"file", scenario.file},
                          {"fixtures", fixtureLog},
                          {"game", "Cairnrunner: Deepmarch"},
                          {"passed", finished() && passed()},
                          {"scenario", scenario.name},
                          {"sim", digestText(lastDigest)},
                          {"steps", std::move(steps)},
                          {"ticks", totalTicks},
                          {"version", 1}};
    if (!scenario.chapter.empty()) doc["chapter"] = scenario.chapter;
    if (!scenario.walkthrough.empty()) doc["walkthrough"] = scenario.walkthrough;
    return doc;
}

} // namespace qz::app
