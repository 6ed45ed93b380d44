// The ledge catch search of a jump over many ledges.
// - LedgeGrab/N: findLedgeGrab for a running jump over a floor with N
//   ledges (100, 1,000, 10,000) scattered over 40,000 x 40,000 units, a few
//   of them in reach of the arc.
// - LedgeGrabNoCull/N: the same search examining every ledge segment
//   (no culling box); the ratio of the two is what the box saves.
// The counter "of_step" is one search's time as a share of the 1/60 s step
// (goal: at most 1 % at 1,000 ledges, 10m as the report prints it).
#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/LedgeGrabSearch.h"
#include "game/world/player/Player.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace qz;

constexpr float kSpan = 40000.0f;

/// A floor over the span and `count` ledges 600 up, 400 long, at spots of
/// a fixed sequence, the first few ahead of the jump at the origin.
collision::CollisionMesh ledgeField(int count) {
    collision::CollisionMesh m;
    const float h = kSpan / 2.0f;
    m.vertices = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    m.faces = {{0, 1, 2, 0, 0x01, 0, 0, 0}, {0, 2, 3, 0, 0x01, 0, 0, 0}};
    m.buildBih();
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        formats::MarkupItem item;
        item.kind = 1;
        const glm::vec3 a = i < 4 ? glm::vec3(400.0f + 300.0f * float(i), 200.0f, 400.0f + 100.0f * float(i))
                                  : glm::vec3((next() - 0.5f) * kSpan, (next() - 0.5f) * kSpan, 600.0f);
        item.points = {a, a + glm::vec3(0.0f, -400.0f, 0.0f)};
        m.markups.push_back(std::move(item));
    }
    return m;
}

game::LedgeGrabQuery runningJump() {
    game::LedgeGrabQuery q;
    q.start = {0, 0, 300};
    q.grab1 = {0, 0, 505.69f};
    q.grab2 = {0, 0, 0};
    q.vel = {90.25f, 0, 42.54f};
    q.ref = {0, 0, 0};
    q.dir = {1, 0};
    q.horizon = 40.0f;
    q.minT = 1.0f;
    q.angle = 1.5707964f;
    q.dist = 20.0f;
    q.classOn = true;
    q.mode = 1;
    q.minZ = 158.0f;
    return q;
}

void search(benchmark::State& state, bool cull) {
    const collision::CollisionMesh mesh = ledgeField(int(state.range(0)));
    const game::AnimLibrary library;
    const game::Player player(&mesh, &library, game::PlayerTuning{});
    const game::LedgeGrabQuery q = runningJump();
    for (auto _ : state) benchmark::DoNotOptimize(game::searchLedgeGrab(player, q, cull));
    state.counters["of_step"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void LedgeGrab(benchmark::State& state) { search(state, true); }
void LedgeGrabNoCull(benchmark::State& state) { search(state, false); }

} // namespace

BENCHMARK(LedgeGrab)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(LedgeGrabNoCull)->Arg(100)->Arg(1000)->Arg(10000);
