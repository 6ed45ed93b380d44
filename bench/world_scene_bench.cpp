// The world render scene.
// - WorldSceneAddUnit: buildWorldScene of eight units right after a build of
//   the first seven, reusing that scene as `previous`;
//   WorldSceneAddUnit_baseline: the same eight-unit build from an empty
//   previous scene, so the ratio is what moving the unchanged meshes saves
//   over copying them.
// - EnemyPose/N: EnemyMeshes::pose of 32 enemies (two skinned body meshes
//   of 600 vertices each) with N hardware threads; EnemyPose_baseline/N: the
//   same on one thread.
#include "game/scene/SceneState.h"
#include "game/scene/Uids.h"
#include "game/scene/WorldScene.h"
#include "game/world/World.h"
#include "render/NullRenderer.h"
#include "support/archive/Archive.h"
#include "vrx/BigfileSet.h"

#include <glm/gtc/matrix_transform.hpp>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qz;

/// Accepts every vertex update and does nothing else.
class SinkRenderer : public render::fakes::NullRenderer {
public:
    bool updateVertices(size_t, const scene::Vertex* v, size_t) override {
        benchmark::DoNotOptimize(v);
        return true;
    }
};

scene::Mesh benchMesh(const std::string& name, size_t vertices) {
    scene::Mesh m;
    m.name = name;
    m.vertices.resize(vertices);
    for (size_t v = 0; v < vertices; ++v) m.vertices[v].position = glm::vec3(float(v), 1.0f, 2.0f);
    m.indices.resize(vertices);
    m.subMeshes.push_back({0, uint32_t(vertices)});
    return m;
}

std::shared_ptr<const scene::SceneData> benchUnitScene(int unit) {
    scene::SceneData s;
    for (int m = 0; m < 40; ++m) s.meshes.push_back(benchMesh("u" + std::to_string(unit) + " m" + std::to_string(m), 2000));
    s.environment.present = unit == 0;
    app::assignUids(s);
    return std::make_shared<const scene::SceneData>(std::move(s));
}

struct SceneBench {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archives;
    game::World world{collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{}};
    std::vector<std::shared_ptr<const scene::SceneData>> scenes;
    SceneBench() {
        // One unrelated file: an archive of no records does not open.
        testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\unrelated.txt", {0}}});
        archives = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        for (int u = 0; u < 8; ++u) scenes.push_back(benchUnitScene(u));
    }
    void loadUnits(int count) {
        world.units().loadedForTest().clear();
        for (int u = 0; u < count; ++u) {
            game::LoadedUnit unit;
            unit.name = "unit" + std::to_string(u);
            unit.offset = glm::vec3(float(u) * 1000.0f, 0.0f, 0.0f);
            unit.scene = scenes[size_t(u)];
            world.units().loadedForTest().push_back(std::move(unit));
        }
    }
    scene::SceneData build(app::StreamedScene& state, scene::SceneData& previous) {
        std::vector<size_t> player;
        app::EnemyMeshes enemies;
        std::vector<std::string> warnings;
        return app::buildWorldScene(state, *archives, world, player, enemies, warnings, previous, nullptr, 0);
    }
};

/// Times the eight-unit build right after a seven-unit one, with that
/// scene as `previous` (`reuse`) or from an empty previous scene.
void addUnit(benchmark::State& state, bool reuse) {
    SceneBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        app::StreamedScene scene;
        scene::SceneData empty;
        bench.loadUnits(7);
        scene::SceneData previous = bench.build(scene, empty);
        bench.loadUnits(8);
        scene::SceneData none;
        state.ResumeTiming();
        scene::SceneData result = bench.build(scene, reuse ? previous : none);
        benchmark::DoNotOptimize(result.meshes.data());
        state.PauseTiming();
        result = {};
        previous = {};
        state.ResumeTiming();
    }
}

void BM_WorldSceneAddUnit(benchmark::State& state) { addUnit(state, true); }

void BM_WorldSceneAddUnit_baseline(benchmark::State& state) { addUnit(state, false); }

struct PoseBench {
    game::World world{collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{}};
    static constexpr int kEnemies = 32;
    scene::SceneData scene;
    app::EnemyMeshes meshes;
    SinkRenderer renderer;
    PoseBench() {
        auto type = std::make_shared<game::ai::EnemyType>();
        for (int b = 0; b < 20; ++b) type->skeleton.bones.push_back({b - 1, glm::vec3(0.0f, 0.0f, b == 0 ? 0.0f : 5.0f)});
        std::vector<glm::mat4> bones;
        for (int b = 0; b < 20; ++b)
            bones.push_back(glm::rotate(glm::mat4(1.0f), 0.1f * float(b), glm::vec3(1.0f, 0.0f, 0.0f)));
        for (int e = 0; e < kEnemies; ++e) {
            game::ai::Enemy& enemy =
                world.enemies().createEnemy(type, e, false, glm::vec3(100.0f + float(e), 0.0f, 0.0f), 0.0f, glm::vec2(0.0f));
            enemy.bones = enemy.prevBones = bones;
            meshes.bodyMeshes.push_back({});
            meshes.gunMeshes.push_back(-1);
            for (int m = 0; m < 2; ++m) {
                scene::Mesh mesh = benchMesh("body", 600);
                for (size_t v = 0; v < mesh.vertices.size(); ++v)
                    mesh.skinWeights.push_back({{uint16_t(v % 20), uint16_t((v + 1) % 20), 0, 0}, {200, 55, 0, 0}});
                meshes.bodyMeshes.back().push_back(scene.meshes.size());
                scene.meshes.push_back(std::move(mesh));
            }
        }
        meshes.sectionMeshes.resize(kEnemies);
    }
    void pose(unsigned threads) {
        meshes.pose(world, 0.5, scene, renderer, glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), 60.0f, 1.6f, threads);
    }
};

void BM_EnemyPose(benchmark::State& state) {
    PoseBench bench;
    for (auto _ : state) bench.pose(unsigned(state.range(0)));
}

void BM_EnemyPose_baseline(benchmark::State& state) {
    PoseBench bench;
    for (auto _ : state) bench.pose(1);
}

} // namespace

BENCHMARK(BM_WorldSceneAddUnit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldSceneAddUnit_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemyPose)->DenseRange(1, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnemyPose_baseline)->DenseRange(1, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
