// Nav-mesh path search on open grids of 1k and 10k square polygons, from
// one corner region to the opposite one:
// - FindPath: NavMesh::findPath (A* with its distance estimate, then the
//   funnel) against a plain Dijkstra over the same polygon graph and costs,
//   which has to settle most of the grid before it reaches the goal;
// - FindPathLinks: the same with 100 links of the mask's kind between
//   random cells, which the search scans for every polygon it expands.
// Each iteration takes the next of 64 fixed start and goal pairs.
#include "game/ai/NavMesh.h"

#include "support/ai/NavGrids.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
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
