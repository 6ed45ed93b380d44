// The world's "runtime" snapshot part, on a World in play with a player of
// 128 bones, 40 hair points and 8 animation layers, and a spline camera.
// - SaveRuntime: World::saveRuntime; SaveRuntime_baseline: the JSON
//   library's dump of the same object alone, so the ratio is building the
//   object against writing it out.
// - LoadRuntime: World::loadRuntime of that object (read, checked, then
//   applied); LoadRuntime_baseline: the JSON library's parse of the object's
//   text alone.
#include "support/game/RuntimeWorld.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace qz;

struct BenchWorld {
    testkit::RuntimeWorld r;
    nlohmann::json saved;
    std::string text;
    BenchWorld() {
        game::World& w = *r.world;
        w.pose().playerBonesForTest().resize(128, w.pose().playerBonesForTest()[1]);
        w.pose().previousPlayerBonesForTest() = w.pose().playerBonesForTest();
        w.pose().hairForTest().positions.resize(40, glm::vec3(1.5f, -2.25f, 3.0f));
        w.pose().hairForTest().previousPositions.resize(40, glm::vec3(0.1f));
        w.pose().hairForTest().previousTargets.resize(40, glm::vec3(0.2f));
        std::vector<anim::BlendQueue::Entry>& layers = w.pose().playerAnimForTest().entries;
        for (int i = 0; i < 6; ++i) layers.push_back(layers[size_t(i % 2)]);
        saved = w.saveRuntime();
        text = saved.dump();
    }
};

BenchWorld& benchWorld() {
    static BenchWorld world;
    return world;
}

void BM_SaveRuntime(benchmark::State& state) {
    const game::World& w = *benchWorld().r.world;
    for (auto _ : state) benchmark::DoNotOptimize(w.saveRuntime());
}

void BM_SaveRuntime_baseline(benchmark::State& state) {
    const nlohmann::json& saved = benchWorld().saved;
    for (auto _ : state) benchmark::DoNotOptimize(saved.dump());
}

void BM_LoadRuntime(benchmark::State& state) {
    BenchWorld& b = benchWorld();
    for (auto _ : state) {
        auto refused = b.r.world->loadRuntime(b.saved);
        if (refused) state.SkipWithError(refused->c_str());
        benchmark::DoNotOptimize(refused);
    }
}

void BM_LoadRuntime_baseline(benchmark::State& state) {
    const std::string& text = benchWorld().text;
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}

} // namespace

BENCHMARK(BM_SaveRuntime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRuntime_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadRuntime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadRuntime_baseline)->Unit(benchmark::kMicrosecond);
