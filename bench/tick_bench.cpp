// The world tick against the script step it contains.
// - WorldTick/N: World::tick over N loaded units (1 or 8) holding 320 script
//   objects between them, with the player walking.
// - WorldTick_baseline/N: qz::script::Runtime::tick alone on the same units
//   and objects with the same player input, so the ratio is the cost of
//   everything else the tick does. One tick must fit 8 times into a frame:
//   the counter "of_step" is the tick's time as a share of the 1/60 s step
//   (at most 1/8 = 0.125 for 8 ticks a frame; the report prints it with an
//   SI prefix, 500u being 0.0005); "objects" counts the script objects both
//   sides run.
#include "game/world/World.h"
#include "scene/UnitLevel.h"

#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptModel.h"
#include "support/game/PlayerStep.h"
#include "formats/ObjectList.h"
#include "vrx/ObjectListPath.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qz;
namespace sa = testkit::script;

constexpr int kObjects = 320;

/// An install with an object list, read by a script runtime.
struct BenchInstall {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    BenchInstall() {
        const std::string list = testkit::writeObjectList({{1, "lamp"}, {2, "crate"}});
        testkit::writeArchive(dir / "bigfile.000",
                              {{qz::vrx::kObjectListPath, std::vector<uint8_t>(list.begin(), list.end())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
    }
    std::shared_ptr<const qz::formats::ObjectNames> objectNames; ///< as the unit loader hands it with each unit
};

/// `count` script units placed side by side, sharing the objects.
std::vector<game::LoadedUnit> scriptUnits(int count, const BenchInstall& install) {
    std::vector<game::LoadedUnit> units;
    for (int u = 0; u < count; ++u) {
        sa::ScriptUnit unit;
        sa::ClassDef thing; // objects are made only for intros with a class
        thing.id = 101;
        thing.name = "thing";
        unit.classes = {thing};
        for (int k = 0; k < kObjects / count; ++k) {
            sa::UnitIntro intro;
            intro.record.uid = u * 1000 + k + 1;
            intro.record.objectId = uint16_t(1 + k % 2);
            intro.record.value124 = thing.id;
            intro.record.position = {float(k % 20) * 150.0f, float(k / 20) * 150.0f, 0.0f};
            unit.intros.push_back(intro);
        }
        game::LoadedUnit loaded;
        loaded.name = "unit" + std::to_string(u);
        loaded.offset = {float(u) * 4000.0f, 0.0f, 0.0f};
        loaded.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(sa::writeScriptUnit(unit)));
        loaded.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*loaded.drm));
        loaded.objectNames = install.objectNames;
        units.push_back(std::move(loaded));
    }
    return units;
}

/// The time of one iteration divided by 1/60 s: the inverse of the rate
/// iterations / (60 x seconds).
benchmark::Counter stepShare() {
    return benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

glm::vec3 walk(int64_t k) { return {float(k % 4000), 500.0f, 0.0f}; }

void BM_WorldTick(benchmark::State& state) {
    const BenchInstall install;
    game::World world(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    world.script().loadPlayerScript(install.archive.get());
    world.units().loadedForTest() = scriptUnits(int(state.range(0)), install);
    world.rebuildCollision();
    world.units().setGenerationForTest(world.units().generation() + 1);
    int64_t k = 0;
    testkit::PlayerStepStandIn step;
    step.install(world.player(), [&](const game::Actions&, glm::vec2, float) { world.player().current.position = walk(++k); });
    game::Actions actions;
    actions.forward = 1.0f;
    world.tick(actions, step.handler()); // synchronises the units
    for (auto _ : state) {
        world.tick(actions, step.handler());
        benchmark::DoNotOptimize(world.ticks());
    }
    state.counters["objects"] = double(world.script().objects().size());
    state.counters["of_step"] = stepShare();
}

void BM_WorldTick_baseline(benchmark::State& state) {
    const BenchInstall install;
    script::Runtime runtime;
    runtime.loadPlayerScript(install.archive.get());
    std::vector<script::UnitRef> refs;
    for (const game::LoadedUnit& unit : scriptUnits(int(state.range(0)), install)) {
        script::UnitRef ref;
        ref.name = unit.name;
        ref.drm = unit.drm;
        ref.level = unit.level;
        ref.objectNames = unit.objectNames;
        ref.origin = unit.offset;
        refs.push_back(ref);
    }
    runtime.syncUnits(refs);
    runtime.setTickLength(1.0 / 60.0);
    int64_t k = 0;
    for (auto _ : state) {
        runtime.tick(script::TickInput{walk(++k), false, 0});
        benchmark::DoNotOptimize(runtime.tick());
    }
    state.counters["objects"] = double(runtime.objects().size());
    state.counters["of_step"] = stepShare();
}

} // namespace

BENCHMARK(BM_WorldTick)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldTick_baseline)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
