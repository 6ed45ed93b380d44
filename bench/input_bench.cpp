// Input scripts: a whole run of scripted ticks through the incremental
// cursor, against calling scriptedActions at every tick (which applies every
// step up to the tick again: steps x ticks).
#include "input/InputScript.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <random>
#include <string>

namespace {

using namespace qz;

/// `count` steps spread evenly over `ticks` ticks, words and values mixed.
std::vector<app::ScriptStep> benchScript(int64_t count, int64_t ticks) {
    const char* words[] = {"forward", "right", "fire", "jump", "lookx", "sprint", "aim", "interact"};
    std::mt19937 random(11);
    std::string text;
    for (int64_t i = 0; i < count; ++i) {
        const double seconds = double(i * ticks / count) / 60.0;
        text += std::to_string(seconds) + " " + words[random() % std::size(words)] + " " +
                std::to_string(int(random() % 3) - 1) + "\n";
    }
    return app::parseInputScript(text);
}

void BM_ScriptRun(benchmark::State& state) {
    const auto steps = benchScript(state.range(0), state.range(1));
    for (auto _ : state) {
        app::ScriptCursor cursor(steps);
        for (int64_t t = 0; t < state.range(1); ++t) benchmark::DoNotOptimize(cursor.at(uint64_t(t)));
    }
}

void BM_ScriptRun_baseline(benchmark::State& state) {
    const auto steps = benchScript(state.range(0), state.range(1));
    for (auto _ : state)
        for (int64_t t = 0; t < state.range(1); ++t) benchmark::DoNotOptimize(app::scriptedActions(steps, uint64_t(t)));
}

} // namespace

BENCHMARK(BM_ScriptRun)->Args({1000, 10000})->Args({10000, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptRun_baseline)->Args({1000, 10000})->Args({10000, 100000})->Iterations(1)->Unit(benchmark::kMillisecond);
