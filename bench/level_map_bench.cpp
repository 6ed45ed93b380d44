// One render of the level map (menu screen 12) at 640 x 360: a revealed
// terrain of 32,768 triangles seen from above at an angle, against the same
// triangles through the asset tool's software rasteriser into an image of
// about as many pixels (480 x 480). The status lines of one frame.

#include "app/frame/LevelMap.h"
#include "app/frame/StatusLines.h"
#include "tools/asset/Rasteriser.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace qz;

constexpr int kSide = 128; ///< grid cells a side: 2 x 128 x 128 triangles

/// A rolling terrain 12,800 units a side, centred on the origin.
app::MapMesh terrain() {
    app::MapMesh m;
    for (int y = 0; y <= kSide; ++y)
        for (int x = 0; x <= kSide; ++x) {
            const float px = float(x - kSide / 2) * 100.0f, py = float(y - kSide / 2) * 100.0f;
            m.positions.push_back({px, py, 400.0f * std::sin(px * 0.001f) * std::cos(py * 0.0013f)});
        }
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t a = uint32_t(y * (kSide + 1) + x), b = a + 1, c = a + kSide + 1, d = c + 1;
            m.triangles.push_back({a, b, d});
            m.triangles.push_back({a, d, c});
        }
    return m;
}

const app::MapMesh& mesh() {
    static const app::MapMesh m = terrain();
    return m;
}

void BM_LevelMapRender(benchmark::State& state) {
    const std::vector<glm::vec3> visited = {{0, 0, 0}, {-5000, -5000, 0}, {5000, 5000, 0}, {-5000, 5000, 0},
                                            {5000, -5000, 0}};
    const std::vector<app::MapUnit> units = {{"terrain", &mesh(), {0, 0, 0}, &visited}};
    const app::MapViewpoint view{{-9000.0f, 0.0f, 7000.0f}, 0.0f, -0.6f};
    app::MapCanvas canvas;
    for (auto _ : state) {
        app::renderLevelMap(canvas, 640, 360, view, units, {});
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}
BENCHMARK(BM_LevelMapRender)->Unit(benchmark::kMillisecond);

void BM_LevelMapAssetRasteriser(benchmark::State& state) {
    scene::SceneData s;
    scene::Mesh& m = s.meshes.emplace_back();
    for (const glm::vec3& p : mesh().positions) m.vertices.push_back({.position = p});
    for (const auto& t : mesh().triangles) m.indices.insert(m.indices.end(), t.begin(), t.end());
    m.subMeshes.push_back({.firstIndex = 0, .indexCount = uint32_t(m.indices.size())});
    for (auto _ : state) {
        tools::asset::Image image = tools::asset::rasteriseScene(s, "top", 480, false);
        benchmark::DoNotOptimize(image.rgb.data());
    }
}
BENCHMARK(BM_LevelMapAssetRasteriser)->Unit(benchmark::kMillisecond);

void BM_StatusLines(benchmark::State& state) {
    app::StatusValues v;
    v.unitName = "sample_unit";
    v.rendererText = "OpenGL 4.6 (Core Profile) Mesa | llvmpipe";
    v.clip = "ng_idle";
    v.weaponName = "pistols";
    v.clipSize = 12;
    for (int i = 0; i < 8; ++i) v.enemies.push_back({{float(i) * 100.0f, 0.0f, 0.0f}, i, "grunt", "patrol", 100.0f, 200.0f});
    for (std::string& label : v.controlLabels) label = "Left Shift";
    for (auto _ : state) benchmark::DoNotOptimize(app::statusLines(v));
}
BENCHMARK(BM_StatusLines)->Unit(benchmark::kMicrosecond);

} // namespace
