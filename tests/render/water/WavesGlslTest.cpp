#include "render/GlRun.h"
#include "render/WaterGlsl.h"
#include "render/Glslang.h"

#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"
#include "render/water/WaterBlock.h"

#include <glm/mat2x2.hpp>
#include <glm/vec2.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace qz::render {
namespace {

constexpr const char* kInclude = "#include \"shaders/waves.glsl\"\n";

// ---------------------------------------------------------------------------
// Compilation

// Calls everything the include offers; dx, dy are the pixel derivatives.
std::string exerciseBody(const char* dx, const char* dy) {
    return std::string(
               "vec4 exercise(vec2 p, mat4 waves) {\n"
               "    vec3 n = qzNoiseD(p) + qzFbm(p, 0.1) + qzLayerA(p, w.eye.w, 2.0) + qzLayerB(p, w.eye.w, 2.0);\n"
               "    float s = qzLattice(p) + qzSea(p, w.eye.w, 6) + qzSeaWavesHeight(waves, p) + kSeaAmp + kSeaNormalAmp;\n"
               "    vec2 sl = qzSeaWavesSlope(waves, p) + kWaterRot * p / (kLambdaA + kLambdaB + kNormalAmp);\n"
               "    vec4 field = qzWaves(p);\n"
               "    float h = qzOceanOn() ? qzOceanHeight(p) + qzOceanTexel(1) : 0.0;\n"
               "    QzOcean o = qzOceanSurface(p, ") +
           dx + ", " + dy +
           ");\n"
           "    vec2 os = qzOceanNormalSlope(o) + qzOceanSlope(2, p) + qzOceanFetch(1, 2, p).xy;\n"
           "    os += qzOceanChopCopy(p, vec2(1.0), vec2(1.0), kOceanChopRot, 3.0, vec2(0.5));\n"
           "    os += qzOceanChopJ(p, vec2(1.0), vec2(1.0), kOceanChopRot, 3.0, vec2(0.5)) + qzOceanCubic(5, p, vec2(0.0), vec2(0.0)).xy;\n"
           "    return vec4(n + vec3(s, sl), h + o.h + o.foam + o.J + o.fineJ) + field + vec4(os, kM, 0.0);\n"
           "}\n";
}

TEST(WavesGlsl, CompilesForBothBackEnds) {
    const std::string_view waves = sharedShaderSource("shaders/waves.glsl");
    EXPECT_EQ(waves.find("#version"), std::string_view::npos);
    EXPECT_EQ(waves.find("#include"), std::string_view::npos);
    struct Case {
        const char* what;
        bool vulkan;
        const char* file;
        int copies;
    };
    const Case cases[] = {
        {"OpenGL fragment", false, "x.frag", 1},
        {"OpenGL fragment, included twice", false, "x.frag", 2},
        {"OpenGL vertex", false, "x.vert", 1},
        {"OpenGL compute", false, "x.comp", 1},
        {"Vulkan fragment", true, "x.frag", 1},
        {"Vulkan fragment, included twice", true, "x.frag", 2},
        {"Vulkan vertex", true, "x.vert", 1},
    };
    for (const Case& c : cases) {
        const std::string file = c.file;
        const bool fragment = file.ends_with(".frag");
        std::string text = "#version 460\n" + test::waterPassDeclarations(c.vulkan);
        for (int i = 0; i < c.copies; ++i) text += kInclude;
        text += fragment ? exerciseBody("dFdx(p)", "dFdy(p)") : exerciseBody("vec2(3.0, 0.0)", "vec2(0.0, 3.0)");
        if (fragment)
            text += "layout(location = 0) in vec2 vP;\nlayout(location = 0) out vec4 oColor;\n"
                    "void main() { oColor = exercise(vP, w.seaWaves); }\n";
        else if (file.ends_with(".vert"))
            text += "layout(location = 0) in vec2 aP;\n"
                    "void main() { gl_Position = exercise(aP, w.seaWaves); }\n";
        else
            text += "layout(local_size_x = 1) in;\n"
                    "layout(std430, binding = 0) buffer Out { vec4 result; };\n"
                    "void main() { result = exercise(w.eye.xy, w.seaWaves); }\n";
        const std::string expanded = expandGlslIncludes(text);
        // -V predefines VULKAN (as 100); a bare -DVULKAN would clash with it.
        const std::string options = c.vulkan ? "-V --target-env vulkan1.3 -o /dev/null" : "";
        const test::GlslangResult r = test::compileGlsl(options, c.file, expanded);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.output;
    }
}

// ---------------------------------------------------------------------------
// CPU references written from the definitions (32-bit unsigned wrap-around,
// the rest in double unless the shader's own float rounding matters).

float latticeRef(double cx, double cy) {
    const uint32_t qx = uint32_t(int32_t(std::floor(cx)));
    const uint32_t qy = uint32_t(int32_t(std::floor(cy)));
    uint32_t n = (qx * 1597334677u) ^ (qy * 3812015801u);
    n = (n ^ (n >> 15)) * 2246822519u;
    return float(n >> 8) / 16777216.0f;
}

std::array<double, 3> noiseRef(double px, double py) {
    const double ix = std::floor(px), iy = std::floor(py);
    const double fx = px - ix, fy = py - iy;
    const double ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    const double dux = 6 * fx * (1 - fx), duy = 6 * fy * (1 - fy);
    const double a = latticeRef(ix, iy), b = latticeRef(ix + 1, iy);
    const double c = latticeRef(ix, iy + 1), d = latticeRef(ix + 1, iy + 1);
    const double k = a - b - c + d;
    return {a + (b - a) * ux + (c - a) * uy + k * ux * uy, dux * (b - a + k * uy), duy * (c - a + k * ux)};
}

double smoothstepRef(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

std::array<double, 3> fbmRef(float x, float y, float px) {
    double h = 0, gx = 0, gy = 0, total = 0;
    float a = 0.5f, f = 1.0f;
    for (int i = 0; i < 4; ++i) {
        const double k = a * (1 - smoothstepRef(0.25, 0.5, double(px * f)));
        if (k > 0) {
            const std::array<double, 3> n = noiseRef(x * f + 17.3f * float(i), y * f + 5.1f * float(i));
            h += k * n[0] + (a - k) * 0.5;
            gx += k * f * n[1];
            gy += k * f * n[2];
        } else {
            h += a * 0.5;
        }
        total += a;
        a *= 0.5f;
        f *= 2.03f;
    }
    return {h / total, gx / total, gy / total};
}

// The sea with the shader's float accumulation of the iteration state
// (the phases grow large, so their float rounding is part of the result).
double seaRef(float px, float py, float t, int iterations) {
    double x0 = double(px) / 290.0, y0 = double(py) / 290.0;
    const double shift = std::hypot(x0, y0) * 0.1;
    float iter = 0.0f, frequency = 1.0f, timeMultiplier = 2.0f, weight = 1.0f;
    double values = 0, weights = 0;
    for (int i = 0; i < iterations; ++i) {
        const double dx = std::sin(double(iter)), dy = std::cos(double(iter));
        const double x = (dx * x0 + dy * y0) * frequency + double(t) * timeMultiplier + shift;
        const double wave = std::exp(std::sin(x) - 1);
        const double drag = wave * std::cos(x);
        x0 += dx * -drag * weight * 0.38;
        y0 += dy * -drag * weight * 0.38;
        values += wave * weight;
        weights += weight;
        weight *= 0.8f;
        frequency *= 1.18f;
        timeMultiplier *= 1.07f;
        iter += 1232.399963f;
    }
    return values / weights;
}

// ---------------------------------------------------------------------------
// Runs on the GL driver

std::string computeHarness(const std::string& body) {
    return expandGlslIncludes("#version 460\nlayout(local_size_x = 64) in;\n" + std::string(test::kGlRunBuffers) +
                              test::waterPassDeclarations(false) + kInclude + body);
}

test::GlUniformBlock waterBlockBytes(const WaterBlock& block) {
    test::GlUniformBlock out;
    out.binding = 4;
    out.bytes.resize(sizeof(WaterBlock));
    std::memcpy(out.bytes.data(), &block, sizeof(WaterBlock));
    return out;
}

// Empty textures at the units the harness declares, so that every sampler
// is complete.
void addDefaultTextures(test::GlRun& run) {
    if (std::none_of(run.textures.begin(), run.textures.end(), [](const test::GlTexture& t) { return t.unit == 7; })) {
        test::GlTexture ripples;
        ripples.unit = 7;
        ripples.data.assign(4, 0.0f);
        run.textures.push_back(ripples);
    }
    if (std::none_of(run.textures.begin(), run.textures.end(), [](const test::GlTexture& t) { return t.unit == 12; })) {
        test::GlTexture ocean;
        ocean.unit = 12;
        ocean.layers = 9;
        ocean.data.assign(4 * 9, 0.0f);
        run.textures.push_back(ocean);
    }
}

uint32_t groupsFor(size_t items) { return uint32_t((items + 63) / 64); }

std::vector<glm::vec2> randomPoints(size_t count, float range, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-range, range);
    std::vector<glm::vec2> out(count);
    for (glm::vec2& p : out) p = glm::vec2(dist(gen), dist(gen));
    return out;
}

TEST(WavesGlsl, LatticeMatchesUnsignedWrapAround) {
    QZ_REQUIRE_GL();
    // Cells near zero, negative cells (through signed ints) and cells whose
    // products wrap many times.
    std::vector<glm::vec2> cells = {{0, 0}, {1, 0}, {0, 1}, {-1, -1}, {-3, 7}, {70000, -123456}, {2147483, 1000003}};
    for (const glm::vec2& p : randomPoints(121, 5.0e6f, 1)) cells.push_back(glm::floor(p));
    test::GlRun run;
    for (const glm::vec2& c : cells) run.input.insert(run.input.end(), {c.x, c.y});
    run.blocks.push_back(waterBlockBytes(WaterBlock{}));
    addDefaultTextures(run);
    const std::vector<float> out = test::runCompute(
        computeHarness("void main() {\n"
                       "    uint i = gl_GlobalInvocationID.x;\n"
                       "    if (i >= " + std::to_string(cells.size()) + "u) return;\n"
                       "    qzOut[i] = qzLattice(vec2(qzIn[2 * i], qzIn[2 * i + 1]));\n"
                       "}\n"),
        run, cells.size(), groupsFor(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(out[i], latticeRef(cells[i].x, cells[i].y)) << "cell " << cells[i].x << ", " << cells[i].y;
}

TEST(WavesGlsl, NoiseAndFbmMatchReference) {
    QZ_REQUIRE_GL();
    // Each case: point, px. px = 0 evaluates every octave; 0.2 and 0.3 fade
    // the finer octaves part way; 0.5 and above fade all of them.
    struct Sample {
        glm::vec2 p;
        float px;
    };
    std::vector<Sample> samples;
    const float pxs[] = {0.0f, 0.2f, 0.3f, 0.13f, 0.5f, 0.75f, 4.0f};
    const std::vector<glm::vec2> points = randomPoints(20, 300.0f, 2);
    for (const glm::vec2& p : points)
        for (const float px : pxs) samples.push_back({p, px});
    test::GlRun run;
    for (const Sample& s : samples) run.input.insert(run.input.end(), {s.p.x, s.p.y, s.px});
    run.blocks.push_back(waterBlockBytes(WaterBlock{}));
    addDefaultTextures(run);
    const std::vector<float> out = test::runCompute(
        computeHarness("void main() {\n"
                       "    uint i = gl_GlobalInvocationID.x;\n"
                       "    if (i >= " + std::to_string(samples.size()) + "u) return;\n"
                       "    vec2 p = vec2(qzIn[3 * i], qzIn[3 * i + 1]);\n"
                       "    vec3 n = qzNoiseD(p);\n"
                       "    vec3 f = qzFbm(p, qzIn[3 * i + 2]);\n"
                       "    for (int k = 0; k < 3; ++k) { qzOut[6 * i + k] = n[k]; qzOut[6 * i + 3 + k] = f[k]; }\n"
                       "}\n"),
        run, 6 * samples.size(), groupsFor(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        const std::array<double, 3> n = noiseRef(s.p.x, s.p.y);
        const std::array<double, 3> f = fbmRef(s.p.x, s.p.y, s.px);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[6 * i + size_t(k)], n[size_t(k)], 2e-5) << "noise " << k << " at " << s.p.x << ", " << s.p.y;
            EXPECT_NEAR(out[6 * i + 3 + size_t(k)], f[size_t(k)], 4e-5)
                << "fbm " << k << " at " << s.p.x << ", " << s.p.y << " px " << s.px;
        }
        if (s.px >= 0.5f) {
            // Every octave faded: exactly the mean with a flat gradient.
            EXPECT_EQ(out[6 * i + 3], 0.5f) << s.px;
            EXPECT_EQ(out[6 * i + 4], 0.0f) << s.px;
            EXPECT_EQ(out[6 * i + 5], 0.0f) << s.px;
        }
    }
    // px = 0 is not the faded mean.
    EXPECT_NE(out[3], 0.5f);
}

TEST(WavesGlsl, LayersAndSeaMatchReference) {
    QZ_REQUIRE_GL();
    struct Sample {
        glm::vec2 p;
        float t;
        int iterations;
    };
    std::vector<Sample> samples;
    const std::vector<glm::vec2> points = randomPoints(12, 3000.0f, 3);
    const int iterations[] = {1, 6, 12, 36};
    for (size_t i = 0; i < points.size(); ++i)
        for (const int n : iterations) samples.push_back({points[i], 0.37f * float(i), n});
    test::GlRun run;
    for (const Sample& s : samples) run.input.insert(run.input.end(), {s.p.x, s.p.y, s.t, float(s.iterations)});
    run.blocks.push_back(waterBlockBytes(WaterBlock{}));
    addDefaultTextures(run);
    const std::vector<float> out = test::runCompute(
        computeHarness("void main() {\n"
                       "    uint i = gl_GlobalInvocationID.x;\n"
                       "    if (i >= " + std::to_string(samples.size()) + "u) return;\n"
                       "    vec2 p = vec2(qzIn[4 * i], qzIn[4 * i + 1]);\n"
                       "    float t = qzIn[4 * i + 2];\n"
                       "    vec3 a = qzLayerA(p, t, 100.0);\n"
                       "    vec3 b = qzLayerB(p, t, 100.0);\n"
                       "    qzOut[7 * i] = qzSea(p, t, int(qzIn[4 * i + 3]));\n"
                       "    for (int k = 0; k < 3; ++k) { qzOut[7 * i + 1 + k] = a[k]; qzOut[7 * i + 4 + k] = b[k]; }\n"
                       "}\n"),
        run, 7 * samples.size(), groupsFor(samples.size()));
    double mean = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        EXPECT_NEAR(out[7 * i], seaRef(s.p.x, s.p.y, s.t, s.iterations), 2e-4)
            << "sea at " << s.p.x << ", " << s.p.y << " t " << s.t << " iterations " << s.iterations;
        mean += out[7 * i] / double(samples.size());
        // Layer A: fBm of p / 580 scrolled by t (0.10, 0.02), its slope
        // scaled to world units by 34.8 / 580.
        const std::array<double, 3> a = fbmRef(s.p.x / 580.0f + s.t * 0.10f, s.p.y / 580.0f + s.t * 0.02f, 100.0f / 580.0f);
        EXPECT_NEAR(out[7 * i + 1], a[0], 4e-5);
        EXPECT_NEAR(out[7 * i + 2], a[1] * 34.8 / 580.0, 4e-6);
        EXPECT_NEAR(out[7 * i + 3], a[2] * 34.8 / 580.0, 4e-6);
        // Layer B: rotated (columns (0.8, 0.6), (-0.6, 0.8)) and rotated back.
        const glm::vec2 q = glm::mat2(0.8f, 0.6f, -0.6f, 0.8f) * s.p / 406.0f + s.t * glm::vec2(-0.04f, 0.12f);
        const std::array<double, 3> b = fbmRef(q.x, q.y, 100.0f / 406.0f);
        const double gx = 0.8 * b[1] + 0.6 * b[2], gy = -0.6 * b[1] + 0.8 * b[2];
        EXPECT_NEAR(out[7 * i + 4], b[0], 4e-5);
        EXPECT_NEAR(out[7 * i + 5], gx * 34.8 / 406.0, 4e-6);
        EXPECT_NEAR(out[7 * i + 6], gy * 34.8 / 406.0, 4e-6);
    }
    EXPECT_NEAR(mean, 0.47, 0.1);
}

TEST(WavesGlsl, SeaWavesHeightAndSlope) {
    QZ_REQUIRE_GL();
    // Two waves, the other two columns empty.
    const float c60[4] = {0.004f, -0.0021f, 0, 0}, c61[4] = {0.0013f, 0.0037f, 0, 0};
    const float c62[4] = {0.3f, 1.9f, 0, 0}, c63[4] = {12.0f, 5.5f, 0, 0};
    WaterBlock block;
    for (int i = 0; i < 4; ++i) {
        block.seaWaves[0][i] = c60[i];
        block.seaWaves[1][i] = c61[i];
        block.seaWaves[2][i] = c62[i];
        block.seaWaves[3][i] = c63[i];
    }
    const std::vector<glm::vec2> points = randomPoints(16, 4000.0f, 4);
    test::GlRun run;
    for (const glm::vec2& p : points) run.input.insert(run.input.end(), {p.x, p.y});
    run.blocks.push_back(waterBlockBytes(block));
    addDefaultTextures(run);
    const std::vector<float> out = test::runCompute(
        computeHarness("void main() {\n"
                       "    uint i = gl_GlobalInvocationID.x;\n"
                       "    if (i >= " + std::to_string(points.size()) + "u) return;\n"
                       "    vec2 p = vec2(qzIn[2 * i], qzIn[2 * i + 1]);\n"
                       "    vec2 s = qzSeaWavesSlope(w.seaWaves, p);\n"
                       "    qzOut[3 * i] = qzSeaWavesHeight(w.seaWaves, p);\n"
                       "    qzOut[3 * i + 1] = s.x; qzOut[3 * i + 2] = s.y;\n"
                       "}\n"),
        run, 3 * points.size(), groupsFor(points.size()));
    for (size_t k = 0; k < points.size(); ++k) {
        const glm::vec2 p = points[k];
        double h = 0, sx = 0, sy = 0;
        for (int i = 0; i < 2; ++i) {
            const double arg = double(p.x) * c60[i] + double(p.y) * c61[i] + c62[i];
            h -= c63[i] * (1 - std::cos(arg));
            sx -= c63[i] * std::sin(arg) * c60[i];
            sy -= c63[i] * std::sin(arg) * c61[i];
        }
        EXPECT_NEAR(out[3 * k], h, 2e-4) << k;
        EXPECT_NEAR(out[3 * k + 1], sx, 1e-6) << k;
        EXPECT_NEAR(out[3 * k + 2], sy, 1e-6) << k;
        EXPECT_LE(out[3 * k], 0.0f);
    }
}

// The wave field: a 16 x 16 height texture over [1000, 1512] x [2000, 2512]
// (cells of 32 units). Points sit on texel centres so every tap, 1.5 cells
// away, falls on a texel edge where bilinear filtering is exact.
TEST(WavesGlsl, WaveFieldGradientHeightLaplacianAndFade) {
    QZ_REQUIRE_GL();
    constexpr int kSize = 16;
    constexpr float kCell = 32.0f;
    const glm::vec2 origin(1000.0f, 2000.0f);
    std::vector<float> heights(kSize * kSize);
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> dist(-40, 40);
    for (float& h : heights) h = float(dist(gen)) * 0.25f;
    auto texel = [&](int x, int y) {
        return heights[size_t(std::clamp(y, 0, kSize - 1) * kSize + std::clamp(x, 0, kSize - 1))];
    };
    // Bilinear with clamp to edge, in texel coordinates (centres at i + 0.5).
    auto bilinear = [&](double u, double v) {
        const double x = u * kSize - 0.5, y = v * kSize - 0.5;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        return (1 - fy) * ((1 - fx) * texel(x0, y0) + fx * texel(x0 + 1, y0)) +
               fy * ((1 - fx) * texel(x0, y0 + 1) + fx * texel(x0 + 1, y0 + 1));
    };
    auto reference = [&](glm::vec2 p) {
        const double inv = 1.0 / (kCell * kSize);
        const double u = (p.x - origin.x) * inv, v = (p.y - origin.y) * inv;
        const double fade = smoothstepRef(0.0, 0.04, std::min({u, v, 1 - u, 1 - v}));
        if (fade <= 0) return std::array<double, 4>{0, 0, 0, 0};
        const double d = 1.5 * kCell, o = d * inv;
        const double h = bilinear(u, v), x0 = bilinear(u - o, v), x1 = bilinear(u + o, v);
        const double y0 = bilinear(u, v - o), y1 = bilinear(u, v + o);
        return std::array<double, 4>{fade * (x1 - x0) / (2 * d), fade * (y1 - y0) / (2 * d), fade * h,
                                     fade * (x0 + x1 + y0 + y1 - 4 * h) / (d * d)};
    };
    struct Sample {
        const char* what;
        glm::vec2 p;
        bool zero;
    };
    std::vector<Sample> samples = {
        {"field corner", origin, true},
        {"low x edge", origin + glm::vec2(0.0f, 200.0f), true},
        {"high x edge", origin + glm::vec2(512.0f, 200.0f), true},
        {"high y edge", origin + glm::vec2(300.0f, 512.0f), true},
        {"outside", origin + glm::vec2(-40.0f, 200.0f), true},
        {"fading first texel", origin + glm::vec2(16.0f, 16.0f * 11), false},
        {"fading last texel", origin + glm::vec2(16.0f * 5, 512.0f - 16.0f), false},
    };
    for (int y = 1; y < kSize - 1; y += 3)
        for (int x = 1; x < kSize - 1; x += 2)
            samples.push_back({"interior", origin + kCell * glm::vec2(x + 0.5f, y + 0.5f), false});

    WaterBlock block;
    block.ripple = glm::vec4(origin, kCell, 0.0f);
    block.rippleInfo = glm::vec4(float(kSize), 1.0f, 0.0f, 0.0f);
    test::GlTexture ripples;
    ripples.unit = 7;
    ripples.width = ripples.height = kSize;
    ripples.linear = true;
    for (const float h : heights) ripples.data.insert(ripples.data.end(), {h, 0.0f, 0.0f, 0.0f});
    const std::string shader = computeHarness("void main() {\n"
                                              "    uint i = gl_GlobalInvocationID.x;\n"
                                              "    if (i >= " + std::to_string(samples.size()) + "u) return;\n"
                                              "    vec4 v = qzWaves(vec2(qzIn[2 * i], qzIn[2 * i + 1]));\n"
                                              "    for (int k = 0; k < 4; ++k) qzOut[4 * i + k] = v[k];\n"
                                              "}\n");
    for (const bool usable : {true, false}) {
        block.rippleInfo.y = usable ? 1.0f : 0.0f;
        test::GlRun run;
        for (const Sample& s : samples) run.input.insert(run.input.end(), {s.p.x, s.p.y});
        run.blocks.push_back(waterBlockBytes(block));
        run.textures.push_back(ripples);
        addDefaultTextures(run);
        const std::vector<float> out = test::runCompute(shader, run, 4 * samples.size(), groupsFor(samples.size()));
        for (size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            const std::array<double, 4> ref = reference(s.p);
            for (size_t k = 0; k < 4; ++k) {
                if (!usable || s.zero) {
                    EXPECT_EQ(out[4 * i + k], 0.0f) << s.what << " component " << k << " usable " << usable;
                } else {
                    const double scale = k == 2 ? 1e-5 : k == 3 ? 1e-8 : 1e-6;
                    EXPECT_NEAR(out[4 * i + k], ref[k], scale) << s.what << " component " << k;
                }
            }
        }
        if (usable) {
            // The fixture is not flat: interior points see slopes and heights.
            float most = 0.0f;
            for (size_t i = 7; i < samples.size(); ++i) most = std::max(most, std::abs(out[4 * i]) + std::abs(out[4 * i + 2]));
            EXPECT_GT(most, 0.1f);
        }
    }
}

// ---------------------------------------------------------------------------
// FFT ocean look-ups over a small 16 x 16 x 9 array texture.

constexpr int kOceanN = 16;

test::GlTexture oceanTexture(const std::vector<glm::vec4>& texels, bool linear) {
    test::GlTexture t;
    t.unit = 12;
    t.width = t.height = kOceanN;
    t.layers = 9;
    t.linear = linear;
    t.repeat = true;
    for (const glm::vec4& v : texels) t.data.insert(t.data.end(), {v.x, v.y, v.z, v.w});
    return t;
}

WaterBlock oceanBlock(glm::vec3 tiles) {
    WaterBlock block;
    block.ocean[0] = glm::vec4(1.0f, 0.0f, float(kOceanN), 0.4f);
    block.ocean[1] = glm::vec4(tiles, 1.0f);
    return block;
}

// Texel sizes 2, 6 and 10 units: p = 15 (2k + 1) is a texel centre of all
// three cascades, so the linear fetches return single texels.
TEST(WavesGlsl, OceanFetchHeightAndSlope) {
    QZ_REQUIRE_GL();
    const glm::vec3 tiles(2.0f * kOceanN, 6.0f * kOceanN, 10.0f * kOceanN);
    std::vector<glm::vec4> texels(size_t(9 * kOceanN * kOceanN));
    std::mt19937 gen(6);
    std::uniform_int_distribution<int> dist(-64, 64);
    for (glm::vec4& v : texels) v = glm::vec4(dist(gen), dist(gen), dist(gen), dist(gen)) / 32.0f;
    auto at = [&](int layer, float p, float q, float tile) {
        auto wrap = [](float u) {
            const int i = int(std::floor(u * kOceanN));
            return ((i % kOceanN) + kOceanN) % kOceanN;
        };
        return texels[size_t((layer * kOceanN + wrap(q / tile)) * kOceanN + wrap(p / tile))];
    };
    std::vector<glm::vec2> points;
    for (const int a : {1, 3, -7, 41, -133})
        for (const int b : {5, -1, 29, 77}) points.push_back(15.0f * glm::vec2(2 * a + 1, 2 * b + 1));
    test::GlRun run;
    for (const glm::vec2& p : points) run.input.insert(run.input.end(), {p.x, p.y});
    run.blocks.push_back(waterBlockBytes(oceanBlock(tiles)));
    run.textures.push_back(oceanTexture(texels, true));
    addDefaultTextures(run);
    const std::vector<float> out = test::runCompute(
        computeHarness("void main() {\n"
                       "    uint i = gl_GlobalInvocationID.x;\n"
                       "    if (i >= " + std::to_string(points.size()) + "u) return;\n"
                       "    vec2 p = vec2(qzIn[2 * i], qzIn[2 * i + 1]);\n"
                       "    vec2 s = qzOceanSlope(2, p);\n"
                       "    vec4 f = qzOceanFetch(1, 2, p);\n"
                       "    float[8] r = float[8](qzOceanHeight(p), s.x, s.y, f.x, f.y, qzOceanTexel(0), qzOceanTexel(2),\n"
                       "                          qzOceanOn() ? 1.0 : 0.0);\n"
                       "    for (int k = 0; k < 8; ++k) qzOut[8 * i + k] = r[k];\n"
                       "}\n"),
        run, 8 * points.size(), groupsFor(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec2 p = points[i];
        const float* r = &out[8 * i];
        EXPECT_FLOAT_EQ(r[0], (at(0, p.x, p.y, tiles[0]).z + at(3, p.x, p.y, tiles[1]).z) * 290.0f) << i;
        EXPECT_EQ(r[1], at(7, p.x, p.y, tiles[2]).x) << i;
        EXPECT_EQ(r[2], at(7, p.x, p.y, tiles[2]).y) << i;
        EXPECT_EQ(r[3], at(5, p.x, p.y, tiles[1]).x) << i;
        EXPECT_EQ(r[4], at(5, p.x, p.y, tiles[1]).y) << i;
        EXPECT_EQ(r[5], 2.0f);
        EXPECT_EQ(r[6], 10.0f);
        EXPECT_EQ(r[7], 1.0f);
    }
}

// With one constant value per layer, every read returns that value, so the
// surface is the sum of cascades and chop copies with their weights and
// fades. Derivative pairs pick the fine-copy fades: both on, the first two
// copies part way (anisotropic footprint), and none.
TEST(WavesGlsl, OceanSurfaceCombinesCascadesAndChopCopies) {
    QZ_REQUIRE_GL();
    std::array<glm::vec4, 9> layer{};
    for (int c = 0; c < 3; ++c) {
        layer[size_t(3 * c)] = glm::vec4(0.5f, -0.25f, 0.1f * float(c + 1), 0.02f * float(c + 1));   // D, h, Jxy
        layer[size_t(3 * c + 1)] = glm::vec4(0.03f * float(c + 1), -0.02f, -0.05f * float(c + 1), 0.04f); // slope, Jxx, Jyy
        layer[size_t(3 * c + 2)] = glm::vec4(0.2f + 0.3f * float(c), 1.5f, 0.0f, 0.0f);             // foam, J
    }
    std::vector<glm::vec4> texels;
    for (const glm::vec4& v : layer) texels.insert(texels.end(), size_t(kOceanN * kOceanN), v);
    const glm::vec3 tiles(240.0f * 290.0f, 28.0f * 290.0f, 11.3f * 290.0f);

    struct Sample {
        glm::vec2 p, dx, dy;
    };
    const Sample samples[] = {
        {{1234.5f, -987.25f}, {10.0f, 0.0f}, {0.0f, 10.0f}},
        {{-40.0f, 77.0f}, {0.0f, 100.0f}, {8016.0f, 0.0f}},
        {{5.0e4f, 3.0e3f}, {1.0e5f, 0.0f}, {0.0f, 1.0e5f}},
    };
    test::GlRun run;
    for (const Sample& s : samples) run.input.insert(run.input.end(), {s.p.x, s.p.y, s.dx.x, s.dx.y, s.dy.x, s.dy.y});
    run.blocks.push_back(waterBlockBytes(oceanBlock(tiles)));
    run.textures.push_back(oceanTexture(texels, true));
    addDefaultTextures(run);
    const std::vector<float> out = test::runCompute(
        computeHarness("void main() {\n"
                       "    uint i = gl_GlobalInvocationID.x;\n"
                       "    if (i >= 3u) return;\n"
                       "    vec2 p = vec2(qzIn[6 * i], qzIn[6 * i + 1]);\n"
                       "    QzOcean o = qzOceanSurface(p, vec2(qzIn[6 * i + 2], qzIn[6 * i + 3]), vec2(qzIn[6 * i + 4], qzIn[6 * i + 5]));\n"
                       "    vec2 n = qzOceanNormalSlope(o);\n"
                       "    float[11] r = float[11](o.slope.x, o.slope.y, o.jxx, o.jyy, o.jxy, o.h, o.foam, o.J, o.fineJ, n.x, n.y);\n"
                       "    for (int k = 0; k < 11; ++k) qzOut[11 * i + k] = r[k];\n"
                       "}\n"),
        run, 11 * std::size(samples));

    for (size_t i = 0; i < std::size(samples); ++i) {
        const Sample& s = samples[i];
        glm::dvec2 slope(0.0);
        double jxx = 0, jyy = 0, jxy = 0, h = 0, foam = 0;
        for (int c = 0; c < 3; ++c) {
            slope += glm::dvec2(layer[size_t(3 * c + 1)]);
            jxx += layer[size_t(3 * c + 1)].z;
            jyy += layer[size_t(3 * c + 1)].w;
            jxy += layer[size_t(3 * c)].w;
            if (c < 2) h += layer[size_t(3 * c)].z;
            foam = std::max(foam, double(layer[size_t(3 * c + 2)].x));
        }
        const glm::dvec2 chop(layer[7]);
        // A copy's slope rotated back by the transposed rotation (columns
        // given as (a, b), (-b, a)).
        auto back = [&](double a, double b) { return glm::dvec2(a * chop.x + b * chop.y, -b * chop.x + a * chop.y); };
        slope += 0.6 * back(0.857, 0.515);
        const double lx = glm::length(glm::dvec2(s.dx)), ly = glm::length(glm::dvec2(s.dy));
        const double px = std::max(std::min(lx, ly), std::max(lx, ly) / 8) / 290.0;
        const double k3 = 1 - smoothstepRef(4, 16, px * kOceanN / 5.53);
        const double k4 = 1 - smoothstepRef(4, 16, px * kOceanN / 1.68);
        double fineJ = layer[8].y;
        if (k3 > 0) {
            slope += 0.534 * k3 * back(0.9205, 0.3907) + 0.483 * k3 * back(0.6561, -0.7547);
            fineJ = std::min(fineJ, 1 + (layer[8].y - 1) * k3);
        }
        if (k4 > 0) {
            slope += 0.42 * k4 * back(0.8572, -0.5150) + 0.42 * k4 * back(0.4848, 0.8746);
            fineJ = std::min(fineJ, 1 + (layer[8].y - 1) * k4);
        }
        const double J = (1 + jxx) * (1 + jyy) - jxy * jxy;
        const double nx = jxy * slope.y - slope.x * (1 + jyy), ny = slope.x * jxy - (1 + jxx) * slope.y;
        const double nz = std::max(J, 0.15);
        const double ref[11] = {slope.x, slope.y, jxx, jyy, jxy, h, foam, J, fineJ, -nx / nz, -ny / nz};
        for (size_t k = 0; k < 11; ++k) EXPECT_NEAR(out[11 * i + k], ref[k], 2e-5) << "sample " << i << " value " << k;
    }
    // The fixture reaches the three fade regimes.
    EXPECT_NEAR(out[8], 1.5f, 1e-6f);          // both fine sets at full weight
    EXPECT_GT(out[11 + 8], 1.0f);              // first set part way
    EXPECT_LT(out[11 + 8], 1.5f);
    EXPECT_NEAR(out[22 + 8], 1.5f, 1e-6f);     // far: the chop's own J
}

// The normal slope of the displaced surface, including a folded one whose
// Jacobian is held at 0.15.
TEST(WavesGlsl, OceanNormalSlope) {
    QZ_REQUIRE_GL();
    struct Sample {
        float sx, sy, jxx, jyy, jxy, J;
    };
    const Sample samples[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},     // flat, undisplaced
        {0.3f, -0.1f, 0.0f, 0.0f, 0.0f, 1.0f},    // no choppiness: the plain slope
        {0.3f, -0.1f, -0.2f, 0.15f, 0.05f, 0.9f}, // squeezed
        {0.25f, 0.4f, -1.1f, -0.4f, 0.3f, -0.3f}, // folded
    };
    test::GlRun run;
    for (const Sample& s : samples) run.input.insert(run.input.end(), {s.sx, s.sy, s.jxx, s.jyy, s.jxy, s.J});
    run.blocks.push_back(waterBlockBytes(WaterBlock{}));
    addDefaultTextures(run);
    const std::vector<float> out = test::runCompute(
        computeHarness("void main() {\n"
                       "    uint i = gl_GlobalInvocationID.x;\n"
                       "    if (i >= " + std::to_string(std::size(samples)) + "u) return;\n"
                       "    QzOcean o;\n"
                       "    o.slope = vec2(qzIn[6 * i], qzIn[6 * i + 1]);\n"
                       "    o.jxx = qzIn[6 * i + 2]; o.jyy = qzIn[6 * i + 3]; o.jxy = qzIn[6 * i + 4]; o.J = qzIn[6 * i + 5];\n"
                       "    o.h = 0.0; o.foam = 0.0; o.fineJ = 1.0;\n"
                       "    vec2 n = qzOceanNormalSlope(o);\n"
                       "    qzOut[2 * i] = n.x; qzOut[2 * i + 1] = n.y;\n"
                       "}\n"),
        run, 2 * std::size(samples));
    for (size_t i = 0; i < std::size(samples); ++i) {
        const Sample& s = samples[i];
        const double nx = double(s.jxy) * s.sy - double(s.sx) * (1 + s.jyy);
        const double ny = double(s.sx) * s.jxy - (1 + double(s.jxx)) * s.sy;
        const double nz = std::max(double(s.J), 0.15);
        EXPECT_NEAR(out[2 * i], -nx / nz, 1e-6) << i;
        EXPECT_NEAR(out[2 * i + 1], -ny / nz, 1e-6) << i;
    }
    EXPECT_NEAR(out[2], 0.3f, 1e-7f);
    EXPECT_NEAR(out[3], -0.1f, 1e-7f);
}

// The cubic B-spline read reproduces a linear ramp and adds the kernel's
// variance, 1/3 texel squared, to a quadratic.
TEST(WavesGlsl, OceanCubicIsACubicBSpline) {
    QZ_REQUIRE_GL();
    std::vector<glm::vec4> texels(size_t(9 * kOceanN * kOceanN), glm::vec4(0.0f));
    for (int y = 0; y < kOceanN; ++y)
        for (int x = 0; x < kOceanN; ++x)
            texels[size_t((5 * kOceanN + y) * kOceanN + x)] =
                glm::vec4(float((x - 8) * (x - 8)), float(y), float(x + 3 * y), 1.0f);
    std::vector<glm::vec2> uvs;
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(4.0f / kOceanN, 12.0f / kOceanN);
    for (int i = 0; i < 24; ++i) uvs.push_back({dist(gen), dist(gen)});
    test::GlRun run;
    for (const glm::vec2& uv : uvs) run.input.insert(run.input.end(), {uv.x, uv.y});
    run.blocks.push_back(waterBlockBytes(oceanBlock(glm::vec3(1.0f))));
    run.textures.push_back(oceanTexture(texels, true));
    addDefaultTextures(run);
    const std::vector<float> out = test::runCompute(
        computeHarness("void main() {\n"
                       "    uint i = gl_GlobalInvocationID.x;\n"
                       "    if (i >= " + std::to_string(uvs.size()) + "u) return;\n"
                       "    vec4 v = qzOceanCubic(5, vec2(qzIn[2 * i], qzIn[2 * i + 1]), vec2(1e-4, 0.0), vec2(0.0, 1e-4));\n"
                       "    for (int k = 0; k < 4; ++k) qzOut[4 * i + k] = v[k];\n"
                       "}\n"),
        run, 4 * uvs.size(), groupsFor(uvs.size()));
    for (size_t i = 0; i < uvs.size(); ++i) {
        const double tx = uvs[i].x * kOceanN - 0.5, ty = uvs[i].y * kOceanN - 0.5;
        EXPECT_NEAR(out[4 * i], (tx - 8) * (tx - 8) + 1.0 / 3.0, 0.02) << i;
        EXPECT_NEAR(out[4 * i + 1], ty, 0.005) << i;
        EXPECT_NEAR(out[4 * i + 2], tx + 3 * ty, 0.01) << i;
        EXPECT_NEAR(out[4 * i + 3], 1.0, 1e-5) << i;
    }
}

} // namespace
} // namespace qz::render
