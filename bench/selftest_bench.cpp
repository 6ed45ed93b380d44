// The self-test language: one recorded autopilot change against one parse
// of the script it is added to (the recording re-parses the whole script,
// so a change costs a parse of everything recorded so far), and the loading
// of a 500-step scenario against the JSON parse of its text alone.
#include "app/selftest/Autopilot.h"
#include "app/selftest/Scenario.h"
#include "input/InputScript.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

using namespace qz;

/// An autopilot that has recorded `lines` changes, one every 4 ticks, words
/// mixed: the lines setAction writes, made without re-parsing each time.
app::Autopilot recorded(int64_t lines) {
    const char* words[] = {"forward", "right", "walk", "jump"};
    app::Autopilot a;
    for (int64_t i = 0; i < lines; ++i) {
        const char* word = words[i % 4];
        const float value = (i / 4) % 2 == 0 ? 1.0f : 0.0f;
        char line[64];
        std::snprintf(line, sizeof line, "%.4f %s %.2f\n", double(i * 4) * (1.0 / 60.0), word, double(value));
        a.script += line;
        a.lastValues[word] = value;
    }
    return a;
}

void BM_SetAction(benchmark::State& state) {
    const app::Autopilot base = recorded(state.range(0));
    const uint64_t tick = uint64_t(state.range(0)) * 4;
    for (auto _ : state) {
        app::Autopilot a = base;
        game::Actions out;
        a.setAction(tick, "fire", out, 1.0f);
        benchmark::DoNotOptimize(out);
    }
}

void BM_SetAction_baseline(benchmark::State& state) {
    const app::Autopilot base = recorded(state.range(0));
    for (auto _ : state) {
        const std::string text = base.script;
        benchmark::DoNotOptimize(app::parseInputScript(text));
    }
}

/// A scenario of `steps` steps with input, plan, until, expect and fixtures each.
std::string scenarioText(int64_t steps) {
    std::string text = R"({"version": 1, "name": "bench", "level": "pc-w\\l4_pool.drm", "spawn": [1, 2, 3, 90],
                           "fixtures": [{"weapon": "uzi"}, {"target": [10, 20, 30]}], // set-up
                           "steps": [)";
    for (int64_t i = 0; i < steps; ++i) {
        if (i) text += ",\n";
        text += R"({"step": "s)" + std::to_string(i) + R"(", "duration": 2.5, "note": "step )" + std::to_string(i) + R"(",
                   "input": ["0 forward 1", "0.5 jump", "0.6 jump 0", "2 forward 0"],
                   "plan": ["go 100 200", "face 90", "wait 0.5"],
                   "until": {"probe": "player.pos.z", "min": 500},
                   "expect": [{"visits": ["idle", "run", "jump"]}, {"probe": "step.drop", "near": 60, "tol": 1},
                              {"probe": "object.12.pos.x", "min": -5, "max": 5, "over": "all"},
                              {"probe": "player.state", "in": ["idle", "run"]}],
                   "fixtures": [{"health": 700}, {"teleport": [0, 0, 0, 90]}]})";
    }
    return text + "]}";
}

void BM_LoadScenario(benchmark::State& state) {
    const std::string text = scenarioText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(app::parseScenario(text, "bench.json"));
}

void BM_LoadScenario_baseline(benchmark::State& state) {
    const std::string text = scenarioText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text, nullptr, true, true));
}

} // namespace

BENCHMARK(BM_SetAction)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetAction_baseline)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadScenario)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScenario_baseline)->Arg(500)->Unit(benchmark::kMillisecond);
