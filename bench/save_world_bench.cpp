// Saving a World in play: 8 loaded units, 300 script objects, 50 enemies.
// - SaveWorld: capture, the body and its text (what a quick save does before
//   the write); SaveWorld_baseline: the JSON library's dump(1) of the same
//   body alone, so the ratio is gathering the world's state against writing
//   it out.
// - WorldSnapshot: World::snapshot, the checkpoint taken at the end of a
//   tick; its counter "step" is its time as a share of the 1/60 s step.
#include "game/world/World.h"
#include "scene/UnitLevel.h"
#include "save/Capture.h"
#include "save/SaveBody.h"
#include "support/ai/EnemyRoster.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/ObjectListPath.h"
#include "formats/ObjectList.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qz;
namespace sa = testkit::script;

constexpr int kUnits = 8;
constexpr int kObjects = 300;
constexpr int kEnemies = 50;

struct SaveWorld {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    std::unique_ptr<game::World> world;
    nlohmann::json body;

    SaveWorld() {
        const std::string list = testkit::writeObjectList({{1, "crate"}});
        sa::ClassDef player;
        player.id = 205;
        player.name = "player";
        testkit::writeArchive(dir / "bigfile.000",
                              {{qz::vrx::kObjectListPath, std::vector<uint8_t>(list.begin(), list.end())},
                               {"pc-w\\vessra.drm", sa::assembleBytes({player})}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);

        world = std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
        game::World& w = *world;
        for (int u = 0; u < kUnits; ++u) {
            game::LoadedUnit unit;
            unit.name = "l4_bench_" + std::to_string(u);
            unit.offset = {float(u) * 8000.0f, 0.0f, 0.0f};
            unit.collision.markups.resize(20);
            w.units().loadedForTest().push_back(std::move(unit));
        }
        w.rebuildCollision();

        // The script objects: crates of one class, each with its own fields.
        sa::ClassDef crate;
        crate.id = 101;
        crate.name = "crate";
        sa::ScriptUnit unit;
        unit.classes = {crate};
        for (int i = 0; i < kObjects; ++i) {
            sa::UnitIntro in;
            in.record.uid = i + 1;
            in.record.objectId = 1;
            in.record.value124 = 101;
            in.record.position = {float(i % 20) * 100.0f, float(i / 20) * 100.0f, 0.0f};
            unit.intros.push_back(in);
        }
        script::UnitRef ref;
        ref.name = w.units().loaded()[0].name;
        ref.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(sa::writeScriptUnit(unit)));
        ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
        ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
        w.script().loadPlayerScript(archive.get());
        w.script().syncUnits({ref});

        const auto type = testkit::plainEnemyType();
        for (int i = 0; i < kEnemies; ++i)
            testkit::addEnemy(w.enemies(), type, 2000 + i, {float(i) * 150.0f, 500.0f, 0.0f}, 100.0f);
        std::map<std::string, std::vector<glm::vec3>> reveal;
        for (int u = 0; u < kUnits; ++u)
            for (int p = 0; p < 40; ++p) reveal[w.units().loaded()[size_t(u)].name].push_back({float(p) * 1000.0f, 0.0f, 0.0f});
        w.progress().restoreReveal(std::move(reveal));
        w.progress().holdSnapshot(w.snapshot());
        body = save::bodyJson(save::capture(w));
        if (w.script().objects().size() != std::size_t(kObjects)) throw std::logic_error("the crates were not made");
    }
};

SaveWorld& saveWorld() {
    static SaveWorld world;
    return world;
}

void BM_SaveWorld(benchmark::State& state) {
    const game::World& w = *saveWorld().world;
    for (auto _ : state) benchmark::DoNotOptimize(save::bodyText(save::bodyJson(save::capture(w))));
}

void BM_SaveWorld_baseline(benchmark::State& state) {
    const nlohmann::json& body = saveWorld().body;
    for (auto _ : state) benchmark::DoNotOptimize(body.dump(1));
}

void BM_WorldSnapshot(benchmark::State& state) {
    const game::World& w = *saveWorld().world;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(w.snapshot());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["step"] = seconds / double(state.iterations()) / (1.0 / 60.0);
}

BENCHMARK(BM_SaveWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveWorld_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldSnapshot)->Unit(benchmark::kMicrosecond);

} // namespace
