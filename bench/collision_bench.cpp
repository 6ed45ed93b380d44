// Collision mesh at 1k, 10k and 100k triangles (a random soup of constant
// density, the cube growing with the count):
// - BihBuild: CollisionMesh::buildBih against the same median-split tree
//   built by sorting each range instead of selecting its median;
// - Raycast and SweepCapsule: one hierarchy query against the brute-force
//   loop over every triangle (the test kit's reference), so the growth of
//   both shows;
// - RaycastVsEmbree: the same closest-hit rays against Embree's
//   rtcIntersect1 on the same triangles, the reference for how fast a CPU
//   ray query can be.
// Each query benchmark cycles through 1024 fixed rays or capsules (the test
// kit's soupQueries, which the tests check against Embree), one per
// iteration; the "hits" counter (over all of them) shows that both sides of
// a pair agree.
#include "collision/CollisionMesh.h"

#include "support/collision/CollisionMeshes.h"
#include "support/collision/EmbreeScene.h"

#include <benchmark/benchmark.h>
#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace qz;
using collision::CollisionHit;
using collision::CollisionMesh;

constexpr size_t kQueries = 1024;
constexpr float kReach = 1e4f;

using Ray = testkit::QueryRay;
using Capsule = testkit::QueryCapsule;
using Fixture = testkit::SoupQueries; // hierarchy built

const Fixture& fixture(size_t triangles) {
    static std::map<size_t, std::unique_ptr<Fixture>> cache;
    auto& slot = cache[triangles];
    if (!slot) slot = std::make_unique<Fixture>(testkit::soupQueries(triangles, kQueries));
    return *slot;
}

template <class Query>
void countHits(benchmark::State& state, size_t count, Query query) {
    int hits = 0;
    for (size_t i = 0; i < count; ++i) hits += query(i) ? 1 : 0;
    state.counters["hits"] = hits;
}

// --- hierarchy build ----------------------------------------------------

void BM_BihBuild(benchmark::State& state) {
    CollisionMesh mesh = fixture(size_t(state.range(0))).mesh;
    for (auto _ : state) {
        mesh.buildBih();
        benchmark::DoNotOptimize(mesh.nodes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// The same tree as buildBih, each range fully sorted on the split axis.
void buildBySorting(const CollisionMesh& mesh, std::vector<collision::BihNode>& nodes, std::vector<uint32_t>& order) {
    const uint32_t n = uint32_t(mesh.faces.size());
    order.resize(n);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<glm::vec3> centroids(n);
    for (uint32_t i = 0; i < n; ++i) {
        const collision::CollisionFace& f = mesh.faces[i];
        centroids[i] = (mesh.vertices[f.a] + mesh.vertices[f.b] + mesh.vertices[f.c]) / 3.0f;
    }
    nodes.clear();
    nodes.reserve(n / 2 + 1);
    nodes.push_back({});
    struct Item {
        uint32_t node, first, count;
    };
    std::vector<Item> work{{0, 0, n}};
    while (!work.empty()) {
        const Item item = work.back();
        work.pop_back();
        glm::vec3 lo(INFINITY), hi(-INFINITY), clo(INFINITY), chi(-INFINITY);
        for (uint32_t pos = item.first; pos < item.first + item.count; ++pos) {
            const collision::CollisionFace& f = mesh.faces[order[pos]];
            for (const uint32_t v : {f.a, f.b, f.c}) {
                lo = glm::min(lo, mesh.vertices[v]);
                hi = glm::max(hi, mesh.vertices[v]);
            }
            clo = glm::min(clo, centroids[order[pos]]);
            chi = glm::max(chi, centroids[order[pos]]);
        }
        nodes[item.node] = {lo, hi, item.first, item.count};
        const glm::vec3 e = chi - clo;
        const int axis = e.x >= e.y && e.x >= e.z ? 0 : (e.y >= e.z ? 1 : 2);
        if (item.count <= 4 || !(e[axis] > 0.0f)) continue;
        std::sort(order.begin() + item.first, order.begin() + item.first + item.count,
                  [&](uint32_t x, uint32_t y) { return centroids[x][axis] < centroids[y][axis]; });
        const uint32_t half = item.count / 2;
        const uint32_t left = uint32_t(nodes.size());
        nodes[item.node].first = left;
        nodes[item.node].count = 0;
        nodes.push_back({});
        nodes.push_back({});
        work.push_back({left, item.first, half});
        work.push_back({left + 1, item.first + half, item.count - half});
    }
}

void BM_BihBuild_baseline(benchmark::State& state) {
    const CollisionMesh& mesh = fixture(size_t(state.range(0))).mesh;
    std::vector<collision::BihNode> nodes;
    std::vector<uint32_t> order;
    for (auto _ : state) {
        buildBySorting(mesh, nodes, order);
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// --- rays -------------------------------------------------------------

// The brute-force baselines count hits over the first kCountedBrute
// queries only (a full pass at 100k triangles takes seconds); their pairs
// count over the same queries.
constexpr size_t kCountedBrute = 64;

void raycastHierarchy(benchmark::State& state, size_t counted) {
    const Fixture& f = fixture(size_t(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const Ray& r = f.rays[i++ % kQueries];
        benchmark::DoNotOptimize(f.mesh.raycastStatic(0xFF, r.origin, r.direction, kReach));
    }
    countHits(state, counted, [&](size_t k) {
        return f.mesh.raycastStatic(0xFF, f.rays[k].origin, f.rays[k].direction, kReach).hit;
    });
}

void BM_Raycast(benchmark::State& state) {
    raycastHierarchy(state, kCountedBrute);
}

void BM_Raycast_baseline(benchmark::State& state) {
    const Fixture& f = fixture(size_t(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const Ray& r = f.rays[i++ % kQueries];
        benchmark::DoNotOptimize(testkit::bruteRaycast(f.mesh, 0xFF, r.origin, r.direction, kReach));
    }
    countHits(state, kCountedBrute, [&](size_t k) {
        return testkit::bruteRaycast(f.mesh, 0xFF, f.rays[k].origin, f.rays[k].direction, kReach).hit;
    });
}

// --- capsule sweeps -----------------------------------------------------

void BM_SweepCapsule(benchmark::State& state) {
    const Fixture& f = fixture(size_t(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const Capsule& c = f.capsules[i++ % kQueries];
        benchmark::DoNotOptimize(f.mesh.sweepCapsule(0xFF, c.a, c.b, c.radius, c.motion));
    }
    countHits(state, kCountedBrute, [&](size_t k) {
        const Capsule& c = f.capsules[k];
        return f.mesh.sweepCapsule(0xFF, c.a, c.b, c.radius, c.motion).hit;
    });
}

void BM_SweepCapsule_baseline(benchmark::State& state) {
    const Fixture& f = fixture(size_t(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const Capsule& c = f.capsules[i++ % kQueries];
        benchmark::DoNotOptimize(testkit::bruteSweepCapsule(f.mesh, 0xFF, c.a, c.b, c.radius, c.motion));
    }
    countHits(state, kCountedBrute, [&](size_t k) {
        const Capsule& c = f.capsules[k];
        return testkit::bruteSweepCapsule(f.mesh, 0xFF, c.a, c.b, c.radius, c.motion).hit;
    });
}

// --- Embree ---------------------------------------------------------------

// An Embree scene over the fixture's triangles, built once per size.
const testkit::EmbreeScene& embreeScene(size_t triangles) {
    static std::map<size_t, std::unique_ptr<testkit::EmbreeScene>> cache;
    auto& slot = cache[triangles];
    if (!slot) slot = std::make_unique<testkit::EmbreeScene>(fixture(triangles).mesh);
    return *slot;
}

void BM_RaycastVsEmbree(benchmark::State& state) {
    raycastHierarchy(state, kQueries);
}

void BM_RaycastVsEmbree_baseline(benchmark::State& state) {
    const Fixture& f = fixture(size_t(state.range(0)));
    const testkit::EmbreeScene& scene = embreeScene(size_t(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const Ray& r = f.rays[i++ % kQueries];
        benchmark::DoNotOptimize(scene.intersect(r.origin, r.direction, kReach));
    }
    countHits(state, kQueries, [&](size_t k) { return scene.intersect(f.rays[k].origin, f.rays[k].direction, kReach).hit; });
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000);
}

} // namespace

BENCHMARK(BM_BihBuild)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BihBuild_baseline)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raycast)->Apply(sizes);
BENCHMARK(BM_Raycast_baseline)->Apply(sizes);
BENCHMARK(BM_SweepCapsule)->Apply(sizes);
BENCHMARK(BM_SweepCapsule_baseline)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastVsEmbree)->Apply(sizes);
BENCHMARK(BM_RaycastVsEmbree_baseline)->Apply(sizes);
