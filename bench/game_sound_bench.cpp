// Game sound's tick over 8 units of 256 sfx markers with 4 refs each (the
// player walking through them), against a plain loop that only measures the
// distance of every ref. The "step" counter is the tick's share of the
// 1/60 s game step.
#include "app/sound/GameSound.h"
#include "game/world/World.h"

#include "support/archive/Archive.h"
#include "support/audio/AudioPlex.h"
#include "support/audio/SfxMarkerFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace qz;

constexpr int kUnits = 8;
constexpr int kMarkers = 256;
constexpr int kRefs = 4;

testkit::DrmFile unitFile(int unit) {
    std::vector<testkit::SfxMarkerSpec> markers;
    for (int m = 0; m < kMarkers; ++m) {
        testkit::SfxMarkerSpec s;
        s.position = {float(m % 16) * 250.0f, float(m / 16) * 250.0f + float(unit), 0.0f};
        s.id = uint32_t(m);
        s.sounds = {[](testkit::PlexBuilder& b) { return b.silence(0.5f); }};
        s.refs = {{.mode = 1, .action = 0, .radius = 200, .repeat = true, .indices = {0}},
                  {.mode = 2, .action = 1, .radius = 200, .repeat = true, .indices = {0}},
                  {.mode = 3, .action = 3, .radius = 150, .repeat = true, .musicVar = uint8_t(m), .musicValue = 1},
                  {.mode = 1, .action = 4, .radius = 100, .repeat = true, .musicVar = uint8_t(m), .musicValue = 1}};
        markers.push_back(std::move(s));
    }
    return testkit::sfxMarkerFile(markers);
}

struct Rig {
    Rig() {
        testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\placeholder.txt", {1}}});
        bigfiles = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        sound = std::make_unique<app::GameSound>(*bigfiles, mixer, [](const std::string&) {});
        world = std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
        for (int u = 0; u < kUnits; ++u) {
            game::LoadedUnit unit;
            unit.name = "unit" + std::to_string(u);
            unit.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(testkit::writeDrm(unitFile(u))));
            world->units().loadedForTest().push_back(std::move(unit));
        }
        world->units().setGenerationForTest(1);
    }
    /// The player's position at tick `t`: a walk across the marker grid.
    static glm::vec3 walk(uint64_t t) {
        const float s = float(t % 600) * 8.0f;
        return {s, 2000.0f + 1500.0f * std::sin(0.01f * float(t)), 0.0f};
    }

    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> bigfiles;
    audio::Mixer mixer;
    std::unique_ptr<app::GameSound> sound;
    std::unique_ptr<game::World> world;
};

void reportStep(benchmark::State& state) {
    // seconds / (iterations / 60): the time of one tick over 1/60 s.
    state.counters["step"] = benchmark::Counter(double(state.iterations()) / 60.0,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["refs"] = benchmark::Counter(double(kUnits * kMarkers * kRefs) * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

void BM_GameSoundTick(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.world->setTicks(rig.world->ticks() + 1);
        rig.world->player().current.position = Rig::walk(rig.world->ticks());
        rig.sound->tick(*rig.world);
    }
    reportStep(state);
}
BENCHMARK(BM_GameSoundTick)->Unit(benchmark::kMicrosecond);

/// The floor: every ref's distance to the player, nothing else.
void BM_PlainMarkerDistances(benchmark::State& state) {
    std::vector<glm::vec4> refs; // position, radius
    for (int u = 0; u < kUnits; ++u)
        for (int m = 0; m < kMarkers; ++m)
            for (int r = 0; r < kRefs; ++r)
                refs.push_back({float(m % 16) * 250.0f, float(m / 16) * 250.0f + float(u), 0.0f, 200.0f - 30.0f * r});
    uint64_t t = 0;
    for (auto _ : state) {
        const glm::vec3 p = Rig::walk(++t);
        int inside = 0;
        for (const glm::vec4& r : refs) {
            const glm::vec3 d = glm::vec3(r) - p;
            inside += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= r.w;
        }
        benchmark::DoNotOptimize(inside);
    }
    reportStep(state);
}
BENCHMARK(BM_PlainMarkerDistances)->Unit(benchmark::kMicrosecond);

} // namespace
