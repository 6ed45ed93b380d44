// The tour's tick time: BM_TourTick plays the whole of
// tests/scenarios/tour.json on the sample install in process, as
// `qz-game --self-test tests/scenarios/tour.json --sync-loads --no-audio`
// plays it, without a window: the game program's own start-up, the
// self-test attached and its fixtures applied as the loop does, the units
// loaded at once in the tick (no streamer thread), the saves directory a
// fresh empty one (no profile of the user's), so every run is the same. Each tick is the loop's tick (the self-test's actions, the world
// tick, the self-test's evaluation, the tick's consumers); its time is
// what the game's tick-time list keeps, from just before the world tick
// to the end of the self-test's evaluation. One iteration is one tour,
// started afresh (the start-up is not timed); its manual time is the mean
// tick. The run fails unless every step passed.
//
// BM_TourTick_baseline reports, as manual time, exactly the 1/60 s step
// per tick, so that scripts/bench's ratio reads directly as the mean
// tick's share of the step (the goal is 0.10 or less with all the tour's
// enemies and objects). The counters give the mean and p95 in ms and as
// shares, the script, physics and player steps' means, the mean tick in
// each unit the player was in ("<unit>_ms"), and the tour's final state
// digest as the label (the self-test report's "sim").
#include "app/game/GameProgram.h"
#include "app/game/RunStats.h"
#include "app/selftest/run/SelfTest.h"
#include "game/world/World.h"
#include "settings/CommandLine.h"
#include "support/archive/Archive.h"
#include "support/process/ScopedEnv.h"
#include "support/sample/SampleInstall.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qz;

constexpr double kStepSeconds = 1.0 / 60.0;
/// Ticks past which a tour that has not ended counts as stuck (the tour
/// plays a few thousand).
constexpr size_t kMaxTicks = 200'000;

/// The game program of the tour, started as qz-game starts it from its
/// command line; null with `error` set when the options or the start-up
/// are refused.
std::unique_ptr<app::GameProgram> startTour(std::string& error) {
    const std::string gameDir = testkit::processSampleInstall().string();
    std::vector<std::string> args = {"qz-game",     "--game-dir", gameDir,  "--self-test", QZ_TOUR_SCENARIO,
                                     "--sync-loads", "--no-audio", "--width", "320",         "--height",
                                     "240",          "--no-vsync"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    app::Options options;
    if (!app::parseCommandLine(int(args.size()), argv.data(), options)) {
        error = "the tour's command line was refused";
        return nullptr;
    }
    auto program = std::make_unique<app::GameProgram>(std::move(options), render::RendererFactory{});
    if (const std::optional<int> code = program->startHeadless()) {
        error = "the tour's start-up ended with " + std::to_string(*code);
        return nullptr;
    }
    return program;
}

/// The tick times of the ticks that ended in one unit.
struct UnitTicks {
    double sumMs = 0.0;
    size_t count = 0;
};

/// Plays the started tour to its end, adding each tick's time to the unit
/// the player is in after it; false with `error` set when the run ended
/// early, stuck or with a step that did not pass.
bool playTour(app::GameProgram& program, std::map<std::string, UnitTicks>& units, std::string& error) {
    const app::SelfTest& selfTest = *program.sources.selfTest;
    const std::vector<double>& times = program.loop.tickTimesMs;
    for (size_t ticks = 0; !selfTest.finished(); ++ticks) {
        if (!program.loop.running || ticks == kMaxTicks) {
            error = "the tour stopped before its end";
            return false;
        }
        const size_t before = times.size();
        program.tickHeadless();
        if (times.size() == before || program.world->units().loaded().empty()) continue;
        UnitTicks& unit = units[program.world->units().currentUnit().name];
        unit.sumMs += times.back();
        ++unit.count;
    }
    if (!selfTest.passed()) {
        for (size_t i = 0; i < selfTest.results.size(); ++i)
            if (!selfTest.results[i].passed) {
                error = "tour step '" + selfTest.scenario.steps[i].id + "': " + selfTest.results[i].detail;
                return false;
            }
        error = "the tour did not pass";
        return false;
    }
    return true;
}

void BM_TourTick(benchmark::State& state) {
    app::SampleStats stats;
    app::PhaseMillis phases;
    uint64_t digest = 0;
    size_t steps = 0;
    std::map<std::string, UnitTicks> units;
    for (auto _ : state) {
        const testkit::TempDir data;
        const testkit::ScopedEnv saves("XDG_DATA_HOME", data.path().string());
        std::string error;
        std::unique_ptr<app::GameProgram> program = startTour(error);
        units.clear();
        if (!program || !playTour(*program, units, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        stats = app::sampleStats(program->loop.tickTimesMs);
        const game::World& w = *program->world;
        phases = {w.stepTimes().scriptMillis(), w.stepTimes().objectMillis(), w.stepTimes().playerMillis()};
        digest = program->sources.selfTest->lastDigest;
        steps = program->sources.selfTest->results.size();
        state.SetIterationTime(stats.mean * 1e-3);
    }
    const double stepMs = kStepSeconds * 1e3;
    const double n = double(stats.count);
    state.counters["tick_mean_ms"] = stats.mean;
    state.counters["tick_p95_ms"] = stats.p95;
    state.counters["tick_max_ms"] = stats.max;
    state.counters["mean_share"] = stats.mean / stepMs;
    state.counters["p95_share"] = stats.p95 / stepMs;
    state.counters["script_ms"] = phases.script / n;
    state.counters["physics_ms"] = phases.physics / n;
    state.counters["player_ms"] = phases.player / n;
    state.counters["ticks"] = n;
    state.counters["steps"] = double(steps);
    for (const auto& [name, unit] : units) state.counters[name + "_ms"] = unit.sumMs / double(unit.count);
    char label[32];
    std::snprintf(label, sizeof label, "sim %016" PRIx64, digest);
    state.SetLabel(label);
}
BENCHMARK(BM_TourTick)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The 1/60 s step itself, so that the ratio is the tick's share of it.
void BM_TourTick_baseline(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(kStepSeconds);
}
BENCHMARK(BM_TourTick_baseline)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
