// The shared render code's per-frame work: the portal walk on a cell graph
// with high fan-out against a walk with a visited set, the light table and
// the light sets of 64 lights, and the irradiance entries of 500 meshes,
// each against a plain loop doing the bare work.
#include "render/camera/Camera.h"
#include "render/camera/PortalCuller.h"
#include "render/translated/IrradianceTable.h"
#include "render/translated/ShaderBlocks.h"
#include "render/translated/TranslatedLights.h"
#include "scene/model/Environment.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qz;

// ---------------------------------------------------------------------------
// Portal walk

constexpr glm::vec4 kEmptyRect(1.0f, 1.0f, -1.0f, -1.0f);

render::Camera portalCamera() {
    render::Camera cam;
    cam.fovDeg = 90.0f;
    cam.zNear = 1.0f;
    cam.zFar = 10000.0f;
    return cam;
}

/// `cells` cells, each with `fanOut` portals to the following cells: large
/// quads in front of the camera facing it, each a little narrower than the
/// last, so that most rectangles stay open along long paths.
std::vector<render::PortalCell> portalGraph(int cells, int fanOut) {
    std::vector<render::PortalCell> graph(static_cast<size_t>(cells));
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < fanOut; ++j) {
            render::Portal p;
            p.neighbour = uint64_t((i + 1 + j) % cells);
            const float shrink = float((i * 7 + j * 3) % 11);
            const float y0 = -180.0f + 4.0f * shrink, y1 = 180.0f - 3.0f * shrink;
            const float z0 = -150.0f + 2.0f * shrink, z1 = 150.0f - 5.0f * shrink;
            p.corners = {glm::vec3(200, y0, z0), glm::vec3(200, y1, z0), glm::vec3(200, y1, z1),
                         glm::vec3(200, y0, z1)};
            p.normal = glm::vec3(-1, 0, 0);
            graph[size_t(i)].portals.push_back(p);
        }
    }
    return graph;
}

void BM_PortalCullerVisit(benchmark::State& state) {
    const std::vector<render::PortalCell> cells = portalGraph(int(state.range(0)), int(state.range(1)));
    std::vector<glm::vec4> rects(cells.size());
    const render::Camera cam = portalCamera();
    render::PortalCuller culler;
    culler.rects = rects;
    culler.cells = cells;
    culler.eye = cam.position;
    culler.margin = 2.0f * cam.zNear;
    culler.viewProj = cam.projection(1.0f) * cam.view();
    for (auto _ : state) {
        std::fill(rects.begin(), rects.end(), kEmptyRect);
        culler.visit(0, 0, glm::vec2(-1.0f), glm::vec2(1.0f));
        benchmark::DoNotOptimize(rects.data());
    }
}
BENCHMARK(BM_PortalCullerVisit)
    ->Args({4, 3})->Args({6, 3})->Args({8, 3})->Args({5, 5})->Args({6, 5})->Args({12, 5})
    ->Unit(benchmark::kMicrosecond);

/// The NDC box of a quad wholly in front of the camera.
glm::vec4 plainProjection(const render::Portal& p, const glm::mat4& viewProj) {
    glm::vec4 box(1e30f, 1e30f, -1e30f, -1e30f);
    for (const glm::vec3& corner : p.corners) {
        const glm::vec4 c = viewProj * glm::vec4(corner, 1.0f);
        const float x = c.x / c.w, y = c.y / c.w;
        box = glm::vec4(std::min(box.x, x), std::min(box.y, y), std::max(box.z, x), std::max(box.w, y));
    }
    return box;
}

/// Visits every cell once, breadth first, each seen through the first
/// portal that reaches it.
void BM_PortalCullerVisit_baseline(benchmark::State& state) {
    const std::vector<render::PortalCell> cells = portalGraph(int(state.range(0)), int(state.range(1)));
    std::vector<glm::vec4> rects(cells.size());
    std::vector<uint8_t> visited(cells.size());
    std::vector<size_t> queue;
    queue.reserve(cells.size());
    const render::Camera cam = portalCamera();
    const glm::mat4 viewProj = cam.projection(1.0f) * cam.view();
    for (auto _ : state) {
        std::fill(rects.begin(), rects.end(), kEmptyRect);
        std::fill(visited.begin(), visited.end(), 0);
        queue.clear();
        rects[0] = glm::vec4(-1.0f, -1.0f, 1.0f, 1.0f);
        visited[0] = 1;
        queue.push_back(0);
        for (size_t head = 0; head < queue.size(); ++head) {
            const glm::vec4 parent = rects[queue[head]];
            for (const render::Portal& p : cells[queue[head]].portals) {
                if (visited[p.neighbour]) continue;
                const glm::vec4 box = plainProjection(p, viewProj);
                const glm::vec4 r(std::max(box.x, parent.x), std::max(box.y, parent.y),
                                  std::min(box.z, parent.z), std::min(box.w, parent.w));
                if (r.x >= r.z || r.y >= r.w) continue;
                rects[p.neighbour] = r;
                visited[p.neighbour] = 1;
                queue.push_back(p.neighbour);
            }
        }
        benchmark::DoNotOptimize(rects.data());
    }
}
BENCHMARK(BM_PortalCullerVisit_baseline)
    ->Args({4, 3})->Args({6, 3})->Args({8, 3})->Args({5, 5})->Args({6, 5})->Args({12, 5})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Lights

/// 64 lights spread over a 4000-unit square: every fourth a spot with a
/// cookie, every third with a flicker curve, every fifth with a fade zone.
scene::Environment lightScene(int count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-2000.0f, 2000.0f);
    scene::Environment env;
    env.present = true;
    for (int i = 0; i < count; ++i) {
        scene::Light l;
        l.kind = i % 4 == 0 ? 1 : 0;
        l.shadow = i % 7 == 0;
        l.position = glm::vec3(spread(random), spread(random), spread(random) * 0.1f);
        l.axisZ = glm::normalize(glm::vec3(0.2f, 0.1f, -1.0f));
        l.colour = glm::vec3(1.0f, 0.9f, 0.7f);
        l.radius = 300.0f + float(i % 5) * 100.0f;
        l.params = {0.6f, 1.0f, 20.0f};
        l.ramp.assign(256, uint8_t(i));
        if (i % 3 == 0) {
            l.rampScale = 1.5f;
            l.curve.assign(256, 0.8f);
        }
        if (i % 4 == 0) l.cookie = uint32_t(100 + i % 16);
        if (i % 5 == 0) {
            l.zoneInner = 1500.0f;
            l.zoneFade = 400.0f;
        }
        env.lights.push_back(l);
    }
    return env;
}

std::vector<uint32_t> cookieIds(const scene::Environment& env) {
    std::vector<uint32_t> ids;
    for (const scene::Light& l : env.lights)
        if (l.cookie && std::find(ids.begin(), ids.end(), l.cookie) == ids.end()) ids.push_back(l.cookie);
    return ids;
}

void BM_FillLights(benchmark::State& state) {
    const scene::Environment env = lightScene(int(state.range(0)));
    const std::vector<int32_t> rows(env.lights.size(), 3);
    const std::vector<uint32_t> cookies = cookieIds(env);
    auto block = std::make_unique<render::QzFrame>();
    float time = 0.0f;
    for (auto _ : state) {
        render::original::fillLights(*block, env, glm::vec3(100, 200, 50), time, rows, cookies);
        time += 1.0f / 60.0f;
        benchmark::DoNotOptimize(block->lights.data());
    }
}
BENCHMARK(BM_FillLights)->Arg(64);

/// Writes nine rows a light from its stored values, with no cone, fade,
/// flicker or cookie maths.
void BM_FillLights_baseline(benchmark::State& state) {
    const scene::Environment env = lightScene(int(state.range(0)));
    auto block = std::make_unique<render::QzFrame>();
    for (auto _ : state) {
        block->lights.fill(glm::vec4(0.0f));
        for (size_t i = 0; i < env.lights.size() && i < render::kMaxLights; ++i) {
            const scene::Light& l = env.lights[i];
            glm::vec4* r = &block->lights[i * render::kLightRows];
            r[0] = glm::vec4(l.position, 1.0f);
            r[1] = glm::vec4(l.axisZ, 0.0f);
            r[2] = glm::vec4(1.0f / std::max(1.0f, l.radius), 0.0f, 0.0f, 0.0f);
            r[3] = glm::vec4(0.0f, 1.0f, -l.radius - 1.0f, 0.0f);
            r[4] = glm::vec4(l.colour, 0.0f);
            r[7] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
            r[8] = glm::vec4(-1.0f, 0.0f, 0.0f, 0.0f);
        }
        benchmark::DoNotOptimize(block->lights.data());
    }
}
BENCHMARK(BM_FillLights_baseline)->Arg(64);

std::vector<glm::vec3> meshCentres(int count) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-2000.0f, 2000.0f);
    std::vector<glm::vec3> centres;
    for (int i = 0; i < count; ++i) centres.emplace_back(spread(random), spread(random), 0.0f);
    return centres;
}

void BM_LightSets(benchmark::State& state) {
    const scene::Environment env = lightScene(64);
    const std::vector<glm::vec3> centres = meshCentres(int(state.range(0)));
    std::vector<uint64_t> sets(centres.size());
    const glm::vec3 camera(100, 200, 50);
    for (auto _ : state) {
        for (size_t m = 0; m < centres.size(); ++m)
            sets[m] = render::original::lightSet(env, 1u, centres[m], 80.0f, camera);
        benchmark::DoNotOptimize(sets.data());
    }
}
BENCHMARK(BM_LightSets)->Arg(500);

/// The first six lights in reach of each mesh, in light order.
void BM_LightSets_baseline(benchmark::State& state) {
    const scene::Environment env = lightScene(64);
    const std::vector<glm::vec3> centres = meshCentres(int(state.range(0)));
    std::vector<uint64_t> sets(centres.size());
    for (auto _ : state) {
        for (size_t m = 0; m < centres.size(); ++m) {
            uint64_t set = ~uint64_t(0);
            int taken = 0;
            for (size_t i = 0; i < env.lights.size() && taken < 6; ++i) {
                const scene::Light& l = env.lights[i];
                if (l.radius <= glm::distance(l.position, centres[m]) - 80.0f) continue;
                set = (set & ~(uint64_t(0xFF) << (8 * taken))) | (uint64_t(i) << (8 * taken));
                ++taken;
            }
            sets[m] = set;
        }
        benchmark::DoNotOptimize(sets.data());
    }
}
BENCHMARK(BM_LightSets_baseline)->Arg(500);

// ---------------------------------------------------------------------------
// Irradiance

/// A 20 x 20 x 2 grid of probes 400 units apart, each linked to its grid
/// neighbours, in one region.
scene::Environment probeScene() {
    scene::Environment env;
    constexpr int kSide = 20, kLayers = 2;
    auto index = [](int x, int y, int z) { return uint32_t((z * kSide + y) * kSide + x); };
    for (int z = 0; z < kLayers; ++z) {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                formats::IrradianceProbe p;
                p.position = glm::vec3(-4000.0f + 400.0f * float(x), -4000.0f + 400.0f * float(y),
                                       -200.0f + 400.0f * float(z));
                for (int i = 0; i < 27; ++i) p.coefficients[i] = float((x * 3 + y * 5 + z + i) % 17) / 17.0f;
                if (x > 0) p.neighbours.push_back(index(x - 1, y, z));
                if (x + 1 < kSide) p.neighbours.push_back(index(x + 1, y, z));
                if (y > 0) p.neighbours.push_back(index(x, y - 1, z));
                if (y + 1 < kSide) p.neighbours.push_back(index(x, y + 1, z));
                p.neighbours.push_back(index(x, y, 1 - z));
                env.probes.push_back(p);
            }
        }
    }
    env.regions.push_back(formats::IrradianceRegion{});
    return env;
}

/// range(0) meshes; with range(1) set every mesh moves every frame, else
/// only the cached entries are shared.
void BM_IrradianceTable(benchmark::State& state) {
    const scene::Environment env = probeScene();
    std::vector<glm::vec3> centres = meshCentres(int(state.range(0)));
    const bool moving = state.range(1) != 0;
    render::IrradianceTable table;
    auto block = std::make_unique<render::QzFrame>();
    for (auto _ : state) {
        table.reset(centres.size());
        for (size_t m = 0; m < centres.size(); ++m) {
            if (moving) centres[m].x += 0.5f;
            table.slots()[m] = table.slotFor(env, m, centres[m]);
        }
        table.writeTo(*block);
        benchmark::DoNotOptimize(block->irradiance.data());
    }
}
BENCHMARK(BM_IrradianceTable)->Args({500, 0})->Args({500, 1})->Unit(benchmark::kMicrosecond);

/// Static meshes: the cached rows of each mesh copied into the block.
/// Moving meshes: a linear search for the nearest probe and a copy of its
/// coefficients.
void BM_IrradianceTable_baseline(benchmark::State& state) {
    const scene::Environment env = probeScene();
    std::vector<glm::vec3> centres = meshCentres(int(state.range(0)));
    const bool moving = state.range(1) != 0;
    std::vector<std::array<glm::vec4, 7>> cached(centres.size());
    auto block = std::make_unique<render::QzFrame>();
    for (auto _ : state) {
        for (size_t m = 0; m < centres.size(); ++m) {
            if (moving) {
                centres[m].x += 0.5f;
                size_t best = 0;
                float bestD = 1e30f;
                for (size_t p = 0; p < env.probes.size(); ++p) {
                    const glm::vec3 d = env.probes[p].position - centres[m];
                    const float d2 = glm::dot(d, d);
                    if (d2 < bestD) {
                        bestD = d2;
                        best = p;
                    }
                }
                const auto& c = env.probes[best].coefficients;
                for (size_t r = 0; r < 7; ++r)
                    cached[m][r] = glm::vec4(c[4 * r], c[4 * r + 1], c[4 * r + 2], r < 6 ? c[4 * r + 3] : 0.0f);
            }
            const size_t slot = 1 + m % render::IrradianceTable::kMaxEntries;
            std::copy(cached[m].begin(), cached[m].end(), &block->irradiance[slot * render::kIrradianceRows]);
        }
        benchmark::DoNotOptimize(block->irradiance.data());
    }
}
BENCHMARK(BM_IrradianceTable_baseline)->Args({500, 0})->Args({500, 1})->Unit(benchmark::kMicrosecond);

} // namespace
