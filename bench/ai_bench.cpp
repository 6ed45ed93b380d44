// Nav-mesh path search on open grids of 1k and 10k square polygons, from
// one corner region to the opposite one:
// - FindPath: NavMesh::findPath (A* with its distance estimate, then the
//   funnel) against a plain Dijkstra over the same polygon graph and costs,
//   which has to settle most of the grid before it reaches the goal;
// - FindPathLinks: the same with 100 links of the mask's kind between
//   random cells, which the search scans for every polygon it expands.
// Each iteration takes the next of 64 fixed start and goal pairs.
#include "game/ai/Enemies.h"
#include "game/ai/NavMesh.h"

#include "support/ai/NavGrids.h"
#include "support/collision/CollisionMeshes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qz;
using game::ai::NavMesh;

constexpr size_t kPairs = 64;
constexpr float kCell = 100.0f;

struct Fixture {
    NavMesh mesh;
    std::vector<std::pair<glm::vec3, glm::vec3>> pairs;
};

const Fixture& fixture(int polygons, int links) {
    static std::map<std::pair<int, int>, Fixture> fixtures;
    auto [it, fresh] = fixtures.try_emplace({polygons, links});
    if (!fresh) return it->second;
    Fixture& f = it->second;
    const int side = int(std::lround(std::sqrt(double(polygons))));
    f.mesh = testkit::gridMesh(side, side, kCell, [](int, int) { return true; });
    std::mt19937 random(uint32_t(polygons + links));
    for (int k = 0; k < links; ++k) {
        game::ai::NavLink l;
        l.fromPolygon = int32_t(random() % f.mesh.polygons.size());
        l.toPolygon = int32_t(random() % f.mesh.polygons.size());
        const auto& a = f.mesh.polygons[size_t(l.fromPolygon)];
        const auto& b = f.mesh.polygons[size_t(l.toPolygon)];
        l.edgeA = {a.vertices[0], a.vertices[1]};
        l.edgeB = {b.vertices[2], b.vertices[3]};
        l.forward = l.backward = true;
        l.kind = 1;
        l.costFactor = 3.0f;
        f.mesh.links.push_back(l);
    }
    const float extent = float(side) * kCell;
    std::uniform_real_distribution<float> corner(0.05f * extent, 0.25f * extent);
    for (size_t k = 0; k < kPairs; ++k)
        f.pairs.push_back({{corner(random), corner(random), 0.0f}, {extent - corner(random), extent - corner(random), 0.0f}});
    return f;
}

void BM_FindPath(benchmark::State& state) {
    const Fixture& f = fixture(int(state.range(0)), int(state.range(1)));
    size_t k = 0, points = 0;
    for (auto _ : state) {
        const auto& [from, to] = f.pairs[k++ % kPairs];
        const auto path = f.mesh.findPath(1, from, to);
        points += path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["points"] = double(points) / double(state.iterations());
}

void BM_FindPath_baseline(benchmark::State& state) {
    const Fixture& f = fixture(int(state.range(0)), int(state.range(1)));
    size_t k = 0;
    double total = 0.0;
    for (auto _ : state) {
        const auto& [from, to] = f.pairs[k++ % kPairs];
        const int start = f.mesh.polygonAt(glm::vec2(from), from.z), goal = f.mesh.polygonAt(glm::vec2(to), to.z);
        total += testkit::dijkstraCost(f.mesh, 1, start, goal, from);
    }
    benchmark::DoNotOptimize(total);
}

BENCHMARK(BM_FindPath)->Args({1024, 0})->Args({10000, 0})->Args({10000, 100})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPath_baseline)->Args({1024, 0})->Args({10000, 0})->Args({10000, 100})->Unit(benchmark::kMicrosecond);

} // namespace

// Enemies::tick for 50 enemies on a floor under a 32 x 32 grid (1,024
// polygons): half of them chase a player they cannot see across the grid,
// each asking the nav mesh for a path every tick, the other half stand idle.
// Reported with the share of the 1/60 s step it takes ("step_share", goal at
// most 5 %), against the same tick without nav meshes (the chasers head
// straight for the goal): the difference is what the paths cost. Every 90
// ticks the enemies are put back where they started.
namespace {

using game::ai::Enemies;

constexpr int kEnemies = 50;
constexpr int kGridSide = 32;
constexpr int kResetTicks = 90;

std::shared_ptr<game::ai::EnemyType> benchType() {
    auto t = std::make_shared<game::ai::EnemyType>();
    t->idleClip = "idle";
    t->runClip = "run";
    t->radius = 40.0f;
    t->height = 180.0f;
    t->loseTrackTime = 1.0e9f;
    for (game::ai::VisionRecord* v : {&t->calmVision, &t->alertVision}) {
        v->cones = {game::ai::ViewCone{10.0f, 0.5f, 0.5f}, game::ai::ViewCone{}, game::ai::ViewCone{}};
        v->senseRadius = 0.0f;
    }
    for (const char* name : {"idle", "run"}) {
        anim::Clip c;
        c.frameCount = 10;
        c.frameTicks = 100;
        c.tracks.resize(1);
        if (std::string(name) == "run")
            for (int i = 0; i < 10; ++i) c.tracks[0].channels[7].push_back(-20.0f * float(i));
        t->clips[name] = std::move(c);
    }
    return t;
}

struct TickFixture {
    collision::CollisionMesh floor;
    Enemies set;
    std::vector<game::ai::EnemyState> start;
    game::ai::Target target{glm::vec3(-5000.0f, -5000.0f, 0.0f), true, 180.0f, 40.0f, false};
    game::ai::DamageCallback damage = [](float, glm::vec3, int) { return true; };

    explicit TickFixture(bool withNav) {
        const float extent = float(kGridSide) * kCell;
        floor = testkit::meshOf({{glm::vec3(-1000, -1000, 0), glm::vec3(extent + 1000, -1000, 0),
                                  glm::vec3(extent + 1000, extent + 1000, 0)},
                                 {glm::vec3(-1000, -1000, 0), glm::vec3(extent + 1000, extent + 1000, 0),
                                  glm::vec3(-1000, extent + 1000, 0)}});
        if (withNav) {
            set.navByLayer[1] = testkit::gridMesh(kGridSide, kGridSide, kCell, [](int, int) { return true; });
            set.navByLayer[1].radius = 40.0f;
        }
        const auto type = benchType();
        std::mt19937 random(50);
        std::uniform_real_distribution<float> near(0.05f * extent, 0.3f * extent);
        for (int i = 0; i < kEnemies; ++i) {
            game::ai::Enemy& e = set.createEnemy(type, 100 + i, false, glm::vec3(near(random), near(random), 0.0f),
                                                 0.0f, glm::vec2(0.0f));
            e.state.health = 100.0f;
            e.state.path = -1;
            e.state.mode = i % 2 == 0 ? game::ai::kChase : game::ai::kIdle;
            e.state.lastSeen = glm::vec3(extent - near(random), extent - near(random), 0.0f);
            e.playClip(i % 2 == 0 ? "run" : "idle", true);
        }
        for (const auto& e : set.enemies) start.push_back(e->state);
    }
    void reset() {
        for (size_t i = 0; i < start.size(); ++i) set.enemies[i]->state = start[i];
    }
};

void enemiesTick(benchmark::State& state, bool withNav) {
    TickFixture f(withNav);
    int ticks = 0;
    for (auto _ : state) {
        if (++ticks % kResetTicks == 0) {
            state.PauseTiming();
            f.reset();
            state.ResumeTiming();
        }
        f.set.tick(f.floor, {}, f.target, f.damage, 1.0f / 60.0f);
        benchmark::DoNotOptimize(f.set.goals.data());
    }
    state.counters["step_share"] = benchmark::Counter(double(state.iterations()) / 60.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EnemiesTick(benchmark::State& state) { enemiesTick(state, true); }
void BM_EnemiesTick_baseline(benchmark::State& state) { enemiesTick(state, false); }

} // namespace

BENCHMARK(BM_EnemiesTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnemiesTick_baseline)->Unit(benchmark::kMicrosecond);
