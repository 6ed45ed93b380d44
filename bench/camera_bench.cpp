// The cameras.
// - OrbitTick/0 and /1: one orbit camera tick (with look input, the player
//   moving) in open space over a floor (0) and in a dense corridor of small
//   triangles with walls, floor and ceiling (1); OrbitTick_baseline: one
//   camera-mask raycast from the focus along the camera's line on the same
//   mesh, so the ratio counts the tick in rays.
// - NearestPathPoint: the nearest point of a markup camera path to a focus
//   (65 samples and seven refinements); NearestPathPoint_baseline: a
//   brute-force scan of 10,000 samples of the same path.
#include "game/camera/MarkupPath.h"
#include "game/camera/Probes.h"
#include "game/world/World.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>

#include <array>

#include <cmath>
#include <memory>

namespace {

using namespace qz;

/// A rectangle corner .. corner + u + v cut into nu x nv cells of two triangles.
void grid(collision::CollisionMesh& mesh, glm::vec3 corner, glm::vec3 u, glm::vec3 v, int nu, int nv) {
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const glm::vec3 a = corner + u * (float(i) / nu) + v * (float(j) / nv);
            const glm::vec3 b = a + u / float(nu), c = a + u / float(nu) + v / float(nv), d = a + v / float(nv);
            for (const std::array<glm::vec3, 3>& t : {std::array{a, b, c}, std::array{a, c, d}}) {
                const uint32_t first = uint32_t(mesh.vertices.size());
                mesh.vertices.insert(mesh.vertices.end(), t.begin(), t.end());
                mesh.faces.push_back({first, first + 1, first + 2, 0, 0xFF, 0, 0, 0});
            }
        }
}

collision::CollisionMesh room(bool corridor) {
    collision::CollisionMesh mesh;
    grid(mesh, {-3000, -3000, -100}, {6000, 0, 0}, {0, 6000, 0}, 60, 60);
    if (corridor) {
        grid(mesh, {-3000, -250, -100}, {6000, 0, 0}, {0, 0, 1000}, 120, 20);
        grid(mesh, {-3000, 250, -100}, {6000, 0, 0}, {0, 0, 1000}, 120, 20);
        grid(mesh, {-3000, -250, 900}, {6000, 0, 0}, {0, 500, 0}, 120, 10);
    }
    mesh.buildBih();
    return mesh;
}

struct OrbitRig {
    std::unique_ptr<game::World> world =
        std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    int tick = 0;

    explicit OrbitRig(bool corridor) {
        game::LoadedUnit unit;
        unit.name = "bench";
        unit.collision = room(corridor);
        unit.collision.groupEnabled = {true};
        unit.collision.groupTable = {0};
        world->units().loadedForTest() = {unit};
        world->rebuildCollision();
        game::PlayerState s;
        world->setPlayerState(s, 0.5f, -0.0225f);
    }
    void step() {
        ++tick;
        world->player().current.position = {std::sin(tick * 0.01f) * 1500.0f, std::cos(tick * 0.013f) * 120.0f, 0.0f};
        game::Actions a;
        a.lookX = (tick / 90) % 2 ? 1.0f : 0.0f;
        a.forward = 1.0f;
        world->cameras().keepPreviousCamera();
        world->cameras().tickOrbitCamera(a, 1.0f / 60.0f, world->cameraViews().orbit);
    }
};

void BM_OrbitTick(benchmark::State& state) {
    OrbitRig rig(state.range(0) != 0);
    for (auto _ : state) {
        rig.step();
        benchmark::DoNotOptimize(rig.world->cameras().camera().position);
    }
}

void BM_OrbitTick_baseline(benchmark::State& state) {
    OrbitRig rig(state.range(0) != 0);
    rig.step();
    const glm::vec3 from = rig.world->cameras().camera().target;
    const glm::vec3 towards = glm::normalize(rig.world->cameras().camera().position - from);
    for (auto _ : state) {
        const collision::CollisionHit hit = rig.world->units().collision().raycast(game::kCameraMask, from, towards,
                                                                                   1264.22f);
        benchmark::DoNotOptimize(hit);
    }
}

formats::MarkupCamera path() {
    formats::MarkupCamera c;
    for (int i = 0; i < 6; ++i) {
        c.firstPoints.push_back({float(i) * 300.0f, std::sin(float(i)) * 200.0f, float(i % 2) * 80.0f});
        c.secondPoints.push_back({300.0f, std::cos(float(i)) * 200.0f, 0.0f});
    }
    return c;
}

void BM_NearestPathPoint(benchmark::State& state) {
    const formats::MarkupCamera c = path();
    float x = 0.0f;
    for (auto _ : state) {
        x = std::fmod(x + 37.0f, 1500.0f);
        benchmark::DoNotOptimize(game::nearestPathParameter(c, {x, 150.0f, 200.0f}));
    }
}

void BM_NearestPathPoint_baseline(benchmark::State& state) {
    const formats::MarkupCamera c = path();
    float x = 0.0f;
    for (auto _ : state) {
        x = std::fmod(x + 37.0f, 1500.0f);
        const glm::vec3 focus(x, 150.0f, 200.0f);
        float best = 1e30f, bestT = 0.0f;
        for (int i = 0; i <= 10000; ++i) {
            const float t = float(i) / 10000.0f;
            const float d = glm::length(game::evaluateCameraPath(c, t) - focus);
            if (d < best) best = d, bestT = t;
        }
        benchmark::DoNotOptimize(bestT);
    }
}

} // namespace

BENCHMARK(BM_OrbitTick)->Arg(0)->Arg(1);
BENCHMARK(BM_OrbitTick_baseline)->Arg(0)->Arg(1);
BENCHMARK(BM_NearestPathPoint);
BENCHMARK(BM_NearestPathPoint_baseline);
