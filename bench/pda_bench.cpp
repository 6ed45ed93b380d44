// The PDA's preview rasteriser.
// - RenderMapImage: renderMapImage of a 5,000-triangle textured preview (a
//   rippled 50 x 50 quad sheet with a 64 x 64 texture, a quarter of its
//   texels cut out) into a 256 x 256 rectangle; "of_frame" is the time as a
//   share of a 60 Hz frame.
// - ReferenceRasteriser: the baseline, a plain rasteriser doing the same
//   projection and per-pixel depth test over the same triangles, flat grey,
//   without near clipping or texturing.
#include "app/front/MapModels.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace qz;

constexpr int kSide = 256;
constexpr int kGrid = 50; // 50 x 50 quads: 5,000 triangles

app::MapModel previewModel() {
    app::MapModel m;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            const float x = float(i) * 4.0f - 100.0f, y = float(j) * 4.0f - 100.0f;
            const glm::vec3 p(x, y, 10.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f));
            m.positions.push_back(p);
            m.uvs.push_back({float(i) / kGrid, float(j) / kGrid});
            m.boundsMin = glm::min(m.boundsMin, p);
            m.boundsMax = glm::max(m.boundsMax, p);
        }
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const uint32_t a = uint32_t(j * (kGrid + 1) + i), b = a + 1, c = a + kGrid + 1, d = c + 1;
            m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
        }
    app::MapModel::Texture t;
    t.width = t.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            t.rgba.insert(t.rgba.end(), {uint8_t(x * 4), uint8_t(y * 4), 90, uint8_t((x / 8 + y / 8) % 4 == 0 ? 0 : 255)});
    m.textures.push_back(std::move(t));
    m.draws.push_back({0, uint32_t(m.indices.size()), 0});
    return m;
}

formats::RawImage canvas() {
    formats::RawImage c;
    c.width = c.height = kSide;
    c.pixels.assign(size_t(kSide) * kSide * 4, 0);
    return c;
}

void BM_RenderMapImage(benchmark::State& state) {
    const app::MapModel model = previewModel();
    formats::RawImage image = canvas();
    for (auto _ : state) {
        app::renderMapImage(image, 0, 0, kSide, kSide, model);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["of_frame"] =
        benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderMapImage)->Unit(benchmark::kMicrosecond);

void BM_ReferenceRasteriser(benchmark::State& state) {
    const app::MapModel model = previewModel();
    formats::RawImage image = canvas();
    const glm::vec3 dir(-0.6963642f, -0.6963642f, 0.17364818f);
    const glm::vec3 c = (model.boundsMin + model.boundsMax) / 2.0f;
    const float d = 200.0f / 0.88f / 0.08748866f;
    const glm::mat4 mvp = glm::perspective(2.0f * std::atan(0.08748866f), 1.0f, 0.2f * d, 3.0f * d) *
                          glm::lookAt(c + d * dir, c, glm::vec3(0, 0, 1));
    std::vector<float> depth(size_t(kSide) * kSide);
    std::vector<glm::vec3> screen(model.positions.size());
    for (auto _ : state) {
        std::fill(depth.begin(), depth.end(), 2.0f);
        for (size_t i = 0; i < model.positions.size(); ++i) {
            const glm::vec4 k = mvp * glm::vec4(model.positions[i], 1.0f);
            screen[i] = {(k.x / k.w * 0.5f + 0.5f) * kSide, (0.5f - k.y / k.w * 0.5f) * kSide, k.z / k.w};
        }
        for (size_t i = 0; i + 2 < model.indices.size(); i += 3) {
            const glm::vec3 a = screen[model.indices[i]], b = screen[model.indices[i + 1]], e = screen[model.indices[i + 2]];
            const float area = (b.x - a.x) * (e.y - a.y) - (b.y - a.y) * (e.x - a.x);
            if (std::fabs(area) < 1e-8f) continue;
            const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, e.x}))));
            const int x1 = std::min(kSide - 1, int(std::ceil(std::max({a.x, b.x, e.x}))));
            const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, e.y}))));
            const int y1 = std::min(kSide - 1, int(std::ceil(std::max({a.y, b.y, e.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float X = float(x) + 0.5f, Y = float(y) + 0.5f;
                    const float w0 = ((b.x - X) * (e.y - Y) - (e.x - X) * (b.y - Y)) / area;
                    const float w1 = ((e.x - X) * (a.y - Y) - (a.x - X) * (e.y - Y)) / area;
                    const float w2 = 1.0f - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    const float z = w0 * a.z + w1 * b.z + w2 * e.z;
                    float& stored = depth[size_t(y) * kSide + size_t(x)];
                    if (z >= stored) continue;
                    stored = z;
                    uint8_t* p = image.pixels.data() + (size_t(y) * kSide + size_t(x)) * 4;
                    p[0] = p[1] = p[2] = 140;
                    p[3] = 255;
                }
        }
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["of_frame"] =
        benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReferenceRasteriser)->Unit(benchmark::kMicrosecond);

} // namespace
