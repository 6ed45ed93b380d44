// The enemies' per-tick pose update for 32 enemies of a 40-bone type, each
// changing its clip every 30 ticks, against the bone matrices of the same
// skeleton alone (the floor of the work). And the enemy set's save and load
// of the same enemies against the JSON library's dump and parse of its text.
#include "formats/anim/BoneMatrices.h"
#include "game/ai/Enemies.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qz;

constexpr int kEnemies = 32;

std::shared_ptr<game::ai::EnemyType> benchType() {
    auto type = std::make_shared<game::ai::EnemyType>();
    for (int b = 0; b < 40; ++b) type->skeleton.bones.push_back({b - 1, glm::vec3(0.0f, 0.0f, b == 0 ? 0.0f : 5.0f)});
    type->idleClip = "idle";
    return type;
}

struct EnemySetBench {
    game::ai::Enemies set;
    EnemySetBench() {
        const auto type = benchType();
        for (int e = 0; e < kEnemies; ++e)
            set.createEnemy(type, e, false, glm::vec3(float(e), 0.0f, 0.0f), 0.0f, glm::vec2(0.0f)).unit = "u";
    }
};

void BM_EnemyUpdatePose(benchmark::State& state) {
    EnemySetBench bench;
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        for (const auto& e : bench.set.enemies) {
            if (tick % 30 == 0) e->playClip(tick % 60 == 0 ? "idle" : "walk", true);
            e->updatePose(false, 1.0f / 60.0f);
        }
        benchmark::DoNotOptimize(bench.set.enemies.back()->bones.data());
    }
}

void BM_EnemyUpdatePose_baseline(benchmark::State& state) {
    const auto type = benchType();
    const anim::Pose rest = anim::restPose(type->skeleton);
    for (auto _ : state)
        for (int e = 0; e < kEnemies; ++e) {
            std::vector<glm::mat4> m = anim::boneMatrices(type->skeleton, rest.data(), rest.size());
            benchmark::DoNotOptimize(m.data());
        }
}

void BM_EnemyStateSaveLoad(benchmark::State& state) {
    EnemySetBench bench;
    for (auto _ : state) {
        const nlohmann::json saved = bench.set.save();
        bench.set.load(saved);
        benchmark::DoNotOptimize(bench.set.parked.size());
    }
}

void BM_EnemyStateSaveLoad_baseline(benchmark::State& state) {
    EnemySetBench bench;
    const std::string text = bench.set.save().dump();
    for (auto _ : state) {
        const nlohmann::json parsed = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(parsed.dump().size());
    }
}

} // namespace

BENCHMARK(BM_EnemyUpdatePose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnemyUpdatePose_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnemyStateSaveLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnemyStateSaveLoad_baseline)->Unit(benchmark::kMicrosecond);
