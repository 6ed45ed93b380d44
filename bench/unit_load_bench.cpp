// A level unit's load for both of its users, the world and the render scene,
// as the unit streamer's worker runs it.
// - StreamedUnitLoad/N: loadStreamedUnit (the unit's game data and its render
//   scene, no shader warm-up) of the sample install's unit N: 0 the sample
//   unit, 1 its neighbour.
// - StreamedUnitLoad_baseline/N: reading and parsing that unit's section file
//   once, the part of the load no reader of the unit can skip.
#include "game/scene/StreamedUnits.h"
#include "support/sample/SampleInstall.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

using namespace qz;

/// The unit names of the benchmark's argument.
constexpr const char* kUnits[] = {"sample_unit", "sample_next"};

const vrx::BigfileSet& sampleArchives() {
    static const vrx::BigfileSet archives(testkit::processSampleInstall(), 1u);
    return archives;
}

void BM_StreamedUnitLoad(benchmark::State& state) {
    const vrx::BigfileSet& archives = sampleArchives();
    const std::string unit = kUnits[state.range(0)];
    const std::atomic<int> mode{app::kWarmNone};
    const auto decoded = std::make_shared<app::StreamedScene::Decoded>();
    for (auto _ : state) {
        game::UnitData data = app::loadStreamedUnit(archives, mode, decoded, unit);
        benchmark::DoNotOptimize(data.scene.get());
        decoded->scenes.clear();
    }
}
BENCHMARK(BM_StreamedUnitLoad)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

void BM_StreamedUnitLoad_baseline(benchmark::State& state) {
    const vrx::BigfileSet& archives = sampleArchives();
    const std::string path = std::string("pc-w\\") + kUnits[state.range(0)] + ".drm";
    for (auto _ : state) {
        const vrx::Drm drm = vrx::parseDrm(*archives.read(path));
        benchmark::DoNotOptimize(drm.sections.data());
    }
}
BENCHMARK(BM_StreamedUnitLoad_baseline)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

} // namespace
