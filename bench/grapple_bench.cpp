// The grapple point the player is offered, as every frame's HUD asks it.
// - GrappleOffer: World::offeredGrappleTarget over 4 loaded units of 100
//   grapple points each, scattered over 20,000 x 20,000 units round the
//   player, above a floor with 200 boxes in the sight lines.
// - GrappleOfferRays: a sight ray alone for every one of the same points
//   (the static mesh, then the attached pieces): the choice's cost were it
//   to cast one for each; the choice casts only for points some pass could
//   take (in range, or within 2,880).
// The counter "of_frame" is one call's time as a share of the 1/60 s frame
// (goal: at most 1 %, 10m as the report prints it).
#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace qz;

constexpr float kSpan = 20000.0f;
constexpr int kUnits = 4;
constexpr int kPointsPerUnit = 100;

struct Lcg {
    uint32_t seed = 12345;
    float next() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    }
};

/// Two triangles of the box side or top a, b, c, d.
void quad(collision::CollisionMesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    const uint32_t base = uint32_t(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {a, b, c, d});
    m.faces.push_back({base, base + 1, base + 2, 0, 0x4C, 0, 0, 0});
    m.faces.push_back({base, base + 2, base + 3, 0, 0x4C, 0, 0, 0});
}

collision::CollisionMesh level(Lcg& rng) {
    collision::CollisionMesh m;
    const float h = kSpan / 2.0f;
    quad(m, {-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0});
    for (int i = 0; i < 200; ++i) {
        const glm::vec3 lo((rng.next() - 0.5f) * kSpan, (rng.next() - 0.5f) * kSpan, 0.0f);
        const glm::vec3 hi = lo + glm::vec3(300.0f, 300.0f, 200.0f + 1500.0f * rng.next());
        quad(m, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z});
        quad(m, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});
        quad(m, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z});
        quad(m, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});
        quad(m, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});
    }
    m.buildBih();
    return m;
}

struct Scene {
    game::AnimLibrary library;
    std::unique_ptr<game::World> world;
    Scene() {
        Lcg rng;
        world = std::make_unique<game::World>(level(rng), &library, game::Spawn{}, game::PlayerTuning{});
        world->player().current.position = {0, 0, 0};
        world->player().current.yaw = 0.0f;
        world->cameras().cameraForTest().position = {-600, 0, 500};
        world->cameras().cameraForTest().target = {0, 0, 400};
        for (int u = 0; u < kUnits; ++u) {
            game::LoadedUnit unit;
            unit.offset = {float(u) * 100.0f, 0.0f, 0.0f};
            for (int i = 0; i < kPointsPerUnit; ++i)
                unit.grapplePoints.push_back({.uid = 1000 * u + i,
                                              .position = {(rng.next() - 0.5f) * kSpan, (rng.next() - 0.5f) * kSpan,
                                                           500.0f + 2500.0f * rng.next()}});
            world->units().loadedForTest().push_back(std::move(unit));
        }
    }
};

void GrappleOffer(benchmark::State& state) {
    const Scene scene;
    for (auto _ : state) benchmark::DoNotOptimize(scene.world->offeredGrappleTarget());
    state.counters["of_frame"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void GrappleOfferRays(benchmark::State& state) {
    const Scene scene;
    const game::World& w = *scene.world;
    const glm::vec3 eye = w.player().current.position + glm::vec3(0.0f, 0.0f, game::kGrappleSightHeight);
    for (auto _ : state) {
        int hits = 0;
        for (const game::LoadedUnit& unit : w.units().loaded())
            for (const auto& g : unit.grapplePoints) {
                const glm::vec3 d = g.position + unit.offset - eye;
                const float l = glm::length(d);
                collision::CollisionHit h = w.units().collision().raycastStatic(0x4C, eye, d / l, l - 60.0f);
                h = w.units().collision().raycastPieces(0x4C, eye, d / l, l - 60.0f, h);
                hits += h.hit;
            }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["of_frame"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(GrappleOffer);
BENCHMARK(GrappleOfferRays);
