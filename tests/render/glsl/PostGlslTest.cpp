// The post pass's shared texts on the driver against CPU references: the
// AgX tone mapping ("shaders/tonemap.glsl") and the game's screen filters
// ("shaders/filter.glsl").

#include "render/GlRun.h"
#include "render/Glslang.h"
#include "render/WaterGlsl.h"

#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"
#include "render/water/WaterBlock.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using test::GlRun;
using test::GlTexture;
using test::GlUniformBlock;

std::string text(std::string_view name) { return std::string(sharedShaderSource(name)); }

// ---------------------------------------------------------------------------
// Tone mapping: CPU reference in double precision

using D3 = std::array<double, 3>;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double smoothstep(double e0, double e1, double x) {
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

double srgbToLinear(double c) {
    c = std::max(c, 0.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double linearToSrgb(double c) {
    c = std::max(c, 0.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Columns as given.
D3 times(const std::array<D3, 3>& columns, const D3& v) {
    D3 r{};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) r[k] += columns[c][k] * v[c];
    return r;
}

D3 oklab(const D3& c) {
    D3 lms{0.4122214708 * c[0] + 0.5363325363 * c[1] + 0.0514459929 * c[2],
           0.2119034982 * c[0] + 0.6806995451 * c[1] + 0.1073969566 * c[2],
           0.0883024619 * c[0] + 0.2817188376 * c[1] + 0.6299787005 * c[2]};
    for (double& v : lms) v = std::cbrt(std::max(v, 0.0));
    return {0.2104542553 * lms[0] + 0.7936177850 * lms[1] - 0.0040720468 * lms[2],
            1.9779984951 * lms[0] - 2.4285922050 * lms[1] + 0.4505937099 * lms[2],
            0.0259040371 * lms[0] + 0.7827717662 * lms[1] - 0.8086757660 * lms[2]};
}

D3 oklabToLinear(const D3& lab) {
    D3 lms{lab[0] + 0.3963377774 * lab[1] + 0.2158037573 * lab[2],
           lab[0] - 0.1055613458 * lab[1] - 0.0638541728 * lab[2],
           lab[0] - 0.0894841775 * lab[1] - 1.2914855480 * lab[2]};
    for (double& v : lms) v = v * v * v;
    return {std::max(4.0767416621 * lms[0] - 3.3077115913 * lms[1] + 0.2309699292 * lms[2], 0.0),
            std::max(-1.2684380046 * lms[0] + 2.6097574011 * lms[1] - 0.3413193965 * lms[2], 0.0),
            std::max(-0.0041960863 * lms[0] - 0.7034186147 * lms[1] + 1.7076147010 * lms[2], 0.0)};
}

D3 oklabAgx(const D3& hdr) {
    D3 x;
    for (int k = 0; k < 3; ++k) x[k] = std::max(hdr[k], 0.0) * 1.04;
    const std::array<D3, 3> inset{D3{0.8566, 0.0951, 0.0483}, D3{0.1373, 0.7612, 0.1015}, D3{0.1119, 0.0768, 0.8113}};
    const std::array<D3, 3> outset{D3{1.1969, -0.1322, -0.0647}, D3{-0.1906, 1.3585, -0.1679},
                                   D3{-0.1476, -0.0987, 1.2463}};
    D3 curved = times(inset, x);
    for (double& v : curved) v = clamp01((v * (v + 0.0245786) - 0.000090537) / (v * (0.983729 * v + 0.4329510) + 0.238081));
    D3 mapped = times(outset, curved);
    for (double& v : mapped) v = clamp01(v);

    const D3 labOrig = oklab({std::min(x[0], 8.0), std::min(x[1], 8.0), std::min(x[2], 8.0)});
    const D3 labMap = oklab(mapped);
    const double origChroma = std::hypot(labOrig[1], labOrig[2]);
    const double mapChroma = std::hypot(labMap[1], labMap[2]);
    const double hueA = origChroma > 1e-5 ? labOrig[1] / origChroma : 0.0;
    const double hueB = origChroma > 1e-5 ? labOrig[2] / origChroma : 0.0;
    const double peak = std::max({x[0], x[1], x[2]});
    const double desat = 1.0 / (1.0 + 0.24 * std::max(0.0, peak - 1.25));
    const double vibrance = 1.0 + 0.14 * (1.0 - smoothstep(0.08, 0.56, mapChroma)) * smoothstep(0.04, 0.30, labMap[0]);
    const double a = (labMap[1] + (hueA * mapChroma - labMap[1]) * 0.78) * desat * vibrance;
    const double b = (labMap[2] + (hueB * mapChroma - labMap[2]) * 0.78) * desat * vibrance;
    const double lc = clamp01(labMap[0]);
    const double l = clamp01(lc + 0.022 * std::sin((lc - 0.48) * 3.14159265) * smoothstep(0.02, 0.22, lc) *
                                      (1.0 - smoothstep(0.84, 0.99, lc)));
    D3 out = oklabToLinear({l, a, b});
    for (double& v : out) v = clamp01(v);
    return out;
}

D3 tonemapAgx(const D3& c) {
    D3 lin;
    for (int k = 0; k < 3; ++k) lin[k] = srgbToLinear(c[k]) * 1.372;
    D3 out = oklabAgx(lin);
    for (double& v : out) v = linearToSrgb(v);
    return out;
}

// `expression` of vec3 I(k) (case k of qzIn, three floats) written per case
// into qzOut, three floats each.
std::vector<float> runVec3Cases(const std::string& expression, const std::vector<float>& input) {
    const std::string fs = "#version 460\n" + text("shaders/tonemap.glsl") + test::kGlRunBuffers +
                           "layout(location = 0) out vec4 oColor;\n"
                           "#define I(k) vec3(qzIn[3 * (k)], qzIn[3 * (k) + 1], qzIn[3 * (k) + 2])\n"
                           "void main() {\n"
                           "    int n = qzIn.length() / 3;\n"
                           "    for (int i = 0; i < n; ++i) {\n"
                           "        vec3 r = " + expression + ";\n"
                           "        qzOut[3 * i] = r.x; qzOut[3 * i + 1] = r.y; qzOut[3 * i + 2] = r.z;\n"
                           "    }\n"
                           "    oColor = vec4(0.0);\n"
                           "}\n";
    GlRun run;
    run.input = input;
    std::vector<float> out;
    test::runFragment(fs, run, 1, 1, input.size(), &out);
    return out;
}

const std::vector<D3> kToneCases = {
    {0.0, 0.0, 0.0},    {0.02, 0.03, 0.035}, {0.5, 0.5, 0.5},  {1.0, 1.0, 1.0},   {0.9, 0.1, 0.05},
    {0.1, 0.7, 0.2},    {0.2, 0.3, 0.95},    {2.5, 1.0, 0.2},  {8.0, 8.0, 8.0},   {30.0, 4.0, 0.5},
    {-0.3, 0.4, 0.6},   {0.04, 0.0405, 0.2}, {1.6, 1.6, 1.3},  {0.0, 0.0, 12.0},
};

TEST(PostToneMapping, AgxMatchesTheReference) {
    QZ_REQUIRE_GL();
    std::vector<float> input;
    for (const D3& c : kToneCases) input.insert(input.end(), {float(c[0]), float(c[1]), float(c[2])});
    const std::vector<float> out = runVec3Cases("qzTonemapAgx(I(i))", input);
    ASSERT_EQ(out.size(), input.size());
    for (size_t i = 0; i < kToneCases.size(); ++i) {
        const D3 expected = tonemapAgx(kToneCases[i]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[3 * i + k], expected[k], 2e-4)
                << "case " << i << " (" << kToneCases[i][0] << ", " << kToneCases[i][1] << ", " << kToneCases[i][2]
                << ") channel " << k;
    }
}

TEST(PostToneMapping, SrgbTransferFunctions) {
    QZ_REQUIRE_GL();
    // Both sides of each threshold, 0, 1 and a negative input.
    const std::vector<float> values = {-0.5f, 0.0f, 0.002f, 0.0031308f, 0.004f, 0.04f, 0.04045f, 0.05f, 0.5f, 1.0f, 2.0f, 0.2f};
    const std::vector<float> toLinear = runVec3Cases("qzSrgbToLinear(I(i))", values);
    const std::vector<float> toSrgb = runVec3Cases("qzLinearToSrgb(I(i))", values);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_NEAR(toLinear[i], srgbToLinear(values[i]), 1e-6 + 1e-5 * std::abs(values[i])) << values[i];
        EXPECT_NEAR(toSrgb[i], linearToSrgb(values[i]), 1e-6 + 1e-5 * std::abs(values[i])) << values[i];
    }
}

TEST(PostToneMapping, MidGreyStaysAndGreysStayOrdered) {
    QZ_REQUIRE_GL();
    // Linear 0.18 through the pre-exposed curve.
    const std::vector<float> mid = runVec3Cases("qzOklabAgx(I(i) * 1.372)", {0.18f, 0.18f, 0.18f});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(mid[k], 0.18f, 0.005f);
    // The curve never inverts brightness along the grey axis.
    std::vector<float> greys;
    for (int i = 0; i <= 40; ++i) greys.insert(greys.end(), 3, float(i) * 0.05f);
    const std::vector<float> out = runVec3Cases("qzTonemapAgx(I(i))", greys);
    for (size_t i = 1; i <= 40; ++i) EXPECT_GE(out[3 * i + 1], out[3 * (i - 1) + 1]) << "grey " << greys[3 * i];
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Screen filters

constexpr int kW = 8;
constexpr int kH = 8;

// A deterministic sequence in [0, 1).
struct Sequence {
    uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / 16777216.0;
    }
};

// An RGB image with clamp-to-edge bilinear sampling as the driver filters.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<glm::dvec3> px; // rows bottom first, as uploaded

    glm::dvec3 at(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return px[size_t(y) * width + x];
    }
    glm::dvec3 bilinear(glm::dvec2 uv) const {
        const double x = uv.x * width - 0.5;
        const double y = uv.y * height - 0.5;
        const int x0 = int(std::floor(x));
        const int y0 = int(std::floor(y));
        const double fx = x - x0;
        const double fy = y - y0;
        const glm::dvec3 bottom = glm::mix(at(x0, y0), at(x0 + 1, y0), fx);
        const glm::dvec3 top = glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx);
        return glm::mix(bottom, top, fy);
    }
    // The next level down: 2 x 2 box means.
    Picture half() const {
        Picture p;
        p.width = std::max(width / 2, 1);
        p.height = std::max(height / 2, 1);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                p.px.push_back(0.25 * (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                       at(2 * x + 1, 2 * y + 1)));
        return p;
    }
    static Picture random(int width, int height, Sequence& s) {
        Picture p;
        p.width = width;
        p.height = height;
        for (int i = 0; i < width * height; ++i) p.px.push_back({s.next(), s.next(), s.next()});
        return p;
    }
    std::vector<float> rgba() const {
        std::vector<float> out;
        for (const glm::dvec3& c : px) out.insert(out.end(), {float(c.r), float(c.g), float(c.b), 1.0f});
        return out;
    }
};

// A two-level chain as the frame makes it (the levels below by mipmap
// generation).
struct Chain {
    std::array<Picture, 2> levels;
    explicit Chain(Picture base) : levels{base, base.half()} {}
    glm::dvec3 mipBlur(glm::dvec2 uv, double r) const {
        const int level = int(r);
        EXPECT_EQ(double(level), r) << "the reference samples whole levels only";
        const Picture& p = levels[size_t(std::clamp(level, 0, 1))];
        const glm::dvec2 t = 0.5 * std::exp2(r) / glm::dvec2(levels[0].width, levels[0].height);
        return 0.25 * (p.bilinear(uv + glm::dvec2(-t.x, -t.y)) + p.bilinear(uv + glm::dvec2(t.x, -t.y)) +
                       p.bilinear(uv + glm::dvec2(-t.x, t.y)) + p.bilinear(uv + glm::dvec2(t.x, t.y)));
    }
};

// Everything the filter reads besides the block.
struct FilterScene {
    Picture colour;  // the input colour per pixel
    std::vector<double> depth;
    Chain blur;
    Chain feedback;
    glm::dvec3 eye{0.0};
    glm::dmat4 invViewProj{1.0};
};

// The screen filter's table, ten rows of 256 RGBA8 texels.
using Lut = std::array<uint8_t, 10 * 256 * 4>;

glm::dvec3 lutTexel(const Lut& lut, int row, int x) {
    const size_t i = (size_t(row) * 256 + size_t(x)) * 4;
    return glm::dvec3(lut[i], lut[i + 1], lut[i + 2]) / 255.0;
}

glm::dvec3 lutAt(const Lut& lut, int row, double v) {
    const double x = clamp01(v) * 255.0;
    const int i = std::min(int(std::floor(x)), 254);
    return glm::mix(lutTexel(lut, row, i), lutTexel(lut, row, i + 1), x - i);
}

glm::dvec3 filterMatrix(const Lut& lut, int m, glm::dvec3 c) {
    return lutAt(lut, 3 * m, c.r) + lutAt(lut, 3 * m + 1, c.g) + lutAt(lut, 3 * m + 2, c.b);
}

// In single precision, as the shader computes it.
float noiseHash(float x, float y) {
    const float d = x * 12.9898f + y * 78.233f;
    const float v = std::sin(d) * 43758.5453f;
    return v - std::floor(v);
}

glm::dvec3 screenFilter(const std::array<glm::vec4, 9>& f, const Lut& lut, const FilterScene& s, int px, int py) {
    const glm::dvec2 uv((px + 0.5) / kW, (py + 0.5) / kH);
    glm::dvec3 c = s.colour.at(px, py);
    if (f[0].w > 0.5f) c = filterMatrix(lut, 0, c);
    if (f[0].x > 0.0f) {
        double k = f[0].x;
        if (f[0].z > 0.5f) {
            const glm::dvec4 h = s.invViewProj * glm::dvec4(2.0 * uv - 1.0, 2.0 * s.depth[size_t(py) * kW + px] - 1.0, 1.0);
            const double distance = glm::length(glm::dvec3(h) / h.w - s.eye);
            k *= lutAt(lut, 9, distance * f[2].z + f[2].w).r;
        }
        c = glm::mix(c, filterMatrix(lut, 1, s.blur.mipBlur(uv, f[0].y)) * glm::dvec3(f[1]), k);
    }
    if (f[2].x > 0.0f) {
        const glm::dvec3 b = s.blur.mipBlur(uv, f[2].y);
        c += (f[1].w > 0.5f ? filterMatrix(lut, 2, b) : b) * double(f[2].x);
    }
    if ((f[5].y > 0.0f || f[5].x < 1.0f) && f[7].w > 0.5f) {
        const double sn = std::sin(double(f[6].w));
        const double co = std::cos(double(f[6].w));
        const glm::dvec2 d = (uv - 0.5) / glm::dvec2(std::max(f[5].w, 0.01f), std::max(f[7].x, 0.01f));
        const glm::dvec2 q = glm::clamp(0.5 + glm::dvec2(co * d.x - sn * d.y, sn * d.x + co * d.y), 0.0, 1.0);
        c = c * double(f[5].x) + s.feedback.mipBlur(q, std::min(double(f[5].z), 4.0)) * glm::dvec3(f[6]) * double(f[5].y);
    }
    c += glm::dvec3(f[3]);
    c = glm::mix(c, glm::dvec3(f[4]), double(f[4].w));
    if (f[7].y > 0.0f) {
        const float gx = float(uv.x) * 10.0f;
        const float gy = float(uv.y) * 8.0f;
        const float cx = std::floor(gx);
        const float cy = std::floor(gy);
        const float ox = std::floor(noiseHash(cx + f[8].w, cy + f[8].w) * 4096.0f);
        const float oy = std::floor(noiseHash(cx + f[8].w + 17.0f, cy + f[8].w + 17.0f) * 4096.0f);
        const float cells = std::max(f[7].z, 1.0f);
        const float tx = std::floor((gx - cx) * cells / 64.0f * 256.0f) + ox;
        const float ty = std::floor((gy - cy) * cells / 64.0f * 256.0f) + oy;
        c = glm::mix(c, glm::dvec3(f[8]) * double(noiseHash(tx, ty)), double(f[7].y));
    }
    return c;
}

// The filter text behind what the post pass declares ahead of it (OpenGL
// bindings), with a main that filters the colour texture on unit 0.
std::string filterHarness() {
    return std::string("#version 460\n") + test::waterBlockDeclaration() +
           "layout(binding = 6) uniform sampler2D uDepth;\n"
           "vec3 qzWorld(vec2 uv, float depth, mat4 invViewProj) {\n"
           "    vec4 q = invViewProj * vec4(2.0 * uv - 1.0, 2.0 * depth - 1.0, 1.0);\n"
           "    return q.xyz / q.w;\n"
           "}\n" +
           text("shaders/filter.glsl") +
           "layout(binding = 0) uniform sampler2D uColour;\n"
           "layout(location = 0) out vec4 oColor;\n"
           "void main() {\n"
           "    vec2 uv = gl_FragCoord.xy * w.screen.zw;\n"
           "    vec3 c = texelFetch(uColour, ivec2(gl_FragCoord.xy), 0).rgb;\n"
           "    oColor = vec4(qzScreenFilter(c, uv), 1.0);\n"
           "}\n";
}

GlTexture chainTexture(int unit, const Chain& chain) {
    GlTexture t;
    t.unit = unit;
    t.width = chain.levels[0].width;
    t.height = chain.levels[0].height;
    t.levels = 2;
    t.linear = true;
    t.data = chain.levels[0].rgba();
    return t;
}

struct FilterCase {
    const char* what;
    std::function<void(std::array<glm::vec4, 9>&)> set;
    // The noise hash is sin() of arguments in the hundreds of thousands,
    // which no two sine implementations agree on: its case checks the blend
    // around one hash value per pixel instead of the value itself.
    bool hashed = false;
};

TEST(PostScreenFilter, EveryStepMatchesTheReference) {
    QZ_REQUIRE_GL();
    Sequence seq{12345u};
    FilterScene scene{Picture::random(kW, kH, seq), {}, Chain(Picture::random(kW / 2, kH / 2, seq)),
                      Chain(Picture::random(kW / 2, kH / 2, seq))};
    for (int i = 0; i < kW * kH; ++i) scene.depth.push_back(0.95 + 0.049 * seq.next());
    scene.eye = {100.0, -50.0, 300.0};
    const glm::dmat4 viewProj = glm::perspective(glm::radians(70.0), 1.0, 10.0, 20000.0) *
                                glm::lookAt(scene.eye, scene.eye + glm::dvec3(1.0, 0.3, -0.2), glm::dvec3(0, 0, 1));
    scene.invViewProj = glm::inverse(viewProj);
    double farthest = 0.0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const glm::dvec2 uv((x + 0.5) / kW, (y + 0.5) / kH);
            const glm::dvec4 h = scene.invViewProj * glm::dvec4(2.0 * uv - 1.0, 2.0 * scene.depth[y * kW + x] - 1.0, 1.0);
            farthest = std::max(farthest, glm::length(glm::dvec3(h) / h.w - scene.eye));
        }

    Lut lut;
    for (uint8_t& b : lut) b = uint8_t(seq.next() * 256.0);

    // The neutral parameters of a frame without a filter.
    const auto neutral = [](std::array<glm::vec4, 9>& f) {
        f = {};
        f[5] = {1.0f, 0.0f, 0.0f, 1.0f};
        f[7] = {1.0f, 0.0f, 0.0f, 0.0f};
    };
    const float dofScale = float(0.8 / farthest);
    const FilterCase cases[] = {
        {"no filter", [](auto&) {}},
        {"colour matrix", [](auto& f) { f[0].w = 1.0f; }},
        {"blurred blend, level 0", [](auto& f) { f[0] = {0.6f, 0.0f, 0.0f, 0.0f}; f[1] = {0.9f, 0.8f, 0.7f, 0.0f}; }},
        {"blurred blend, level 1, after the matrix",
         [](auto& f) { f[0] = {0.35f, 1.0f, 0.0f, 1.0f}; f[1] = {1.2f, 0.5f, 1.0f, 0.0f}; }},
        {"blend weighted by the depth curve",
         [&](auto& f) { f[0] = {0.8f, 1.0f, 1.0f, 0.0f}; f[1] = {1.0f, 1.0f, 1.0f, 0.0f}; f[2] = {0.0f, 0.0f, dofScale, 0.1f}; }},
        {"added blur", [](auto& f) { f[2] = {0.5f, 1.0f, 0.0f, 0.0f}; }},
        {"added blur through the finish matrix", [](auto& f) { f[2] = {0.3f, 0.0f, 0.0f, 0.0f}; f[1].w = 1.0f; }},
        {"feedback without a previous image",
         [](auto& f) { f[5] = {0.9f, 0.5f, 1.0f, 1.2f}; f[6] = {1.0f, 0.5f, 0.25f, 0.3f}; f[7] = {0.8f, 0.0f, 0.0f, 0.0f}; }},
        {"feedback", [](auto& f) { f[5] = {0.9f, 0.5f, 1.0f, 1.2f}; f[6] = {1.0f, 0.5f, 0.25f, 0.3f}; f[7] = {0.8f, 0.0f, 0.0f, 1.0f}; }},
        {"feedback, keep only", [](auto& f) { f[5] = {0.5f, 0.0f, 0.0f, 1.0f}; f[7] = {1.0f, 0.0f, 0.0f, 1.0f}; }},
        {"feedback zoomed out to the clamp",
         [](auto& f) { f[5] = {0.0f, 1.0f, 0.0f, 0.0f}; f[6] = {1.0f, 1.0f, 1.0f, -1.0f}; f[7] = {0.3f, 0.0f, 0.0f, 1.0f}; }},
        {"tints", [](auto& f) { f[3] = {0.1f, 0.05f, 0.0f, 0.0f}; f[4] = {0.2f, 0.4f, 0.6f, 0.25f}; }},
        {"noise of alpha 0", [](auto& f) { f[7].z = 3.0f; f[8] = {1.0f, 0.5f, 0.25f, 12.5f}; }},
        {"noise", [](auto& f) { f[7].y = 0.5f; f[7].z = 3.0f; f[8] = {1.0f, 0.5f, 0.25f, 12.5f}; }, true},
    };

    const std::string fs = filterHarness();
    for (const FilterCase& fc : cases) {
        SCOPED_TRACE(fc.what);
        WaterBlock block{};
        block.screen = {float(kW), float(kH), 1.0f / kW, 1.0f / kH};
        block.eye = glm::vec4(glm::vec3(scene.eye), 0.0f);
        block.invViewProj = glm::mat4(scene.invViewProj);
        neutral(block.filters);
        fc.set(block.filters);
        std::memcpy(block.filterLut.data(), lut.data(), lut.size());

        GlRun run;
        run.blocks.push_back({4, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&block),
                                                      reinterpret_cast<const uint8_t*>(&block) + sizeof block)});
        GlTexture colour;
        colour.unit = 0;
        colour.width = kW;
        colour.height = kH;
        colour.data = scene.colour.rgba();
        GlTexture depth;
        depth.unit = 6;
        depth.width = kW;
        depth.height = kH;
        for (double d : scene.depth) depth.data.insert(depth.data.end(), {float(d), float(d), float(d), 1.0f});
        run.textures = {colour, depth, chainTexture(7, scene.blur), chainTexture(11, scene.feedback)};

        const std::vector<float> px = test::runFragment(fs, run, kW, kH);
        ASSERT_EQ(px.size(), size_t(kW * kH * 4));
        std::vector<double> hashes;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const float* got = &px[(y * kW + x) * 4];
                if (!fc.hashed) {
                    const glm::dvec3 expected = screenFilter(block.filters, lut, scene, x, y);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(got[k], expected[k], 4e-3) << "pixel " << x << ", " << y << " channel " << k;
                    continue;
                }
                std::array<glm::vec4, 9> quiet = block.filters;
                quiet[7].y = 0.0f;
                const glm::dvec3 under = screenFilter(quiet, lut, scene, x, y);
                const double a = block.filters[7].y;
                const glm::dvec3 rgb(block.filters[8]);
                const double h = (got[0] - (1.0 - a) * under.r) / (a * rgb.r);
                EXPECT_GE(h, -1e-3) << "pixel " << x << ", " << y;
                EXPECT_LT(h, 1.0 + 1e-3) << "pixel " << x << ", " << y;
                for (int k = 1; k < 3; ++k)
                    EXPECT_NEAR(got[k], (1.0 - a) * under[k] + a * rgb[k] * h, 4e-3) << "pixel " << x << ", " << y;
                hashes.push_back(h);
            }
        if (fc.hashed) {
            std::sort(hashes.begin(), hashes.end());
            EXPECT_GT(hashes.back() - hashes.front(), 0.25) << "the noise does not vary over the screen";
        }
    }
}

// The post includes, joined and expanded as the back ends compile them,
// build for both: OpenGL as the post program embeds them, Vulkan with the
// descriptor-set bindings of the Vulkan post pass (the validator defines
// VULKAN for SPIR-V).
TEST(PostScreenFilter, PostIncludesCompileForBothBackEnds) {
    const std::string includes =
        expandGlslIncludes(text("underwater.glsl") + text("atmosphere.glsl") + text("shaders/filter.glsl"));
    const std::string main = "layout(location = 0) in vec2 vUv;\n"
                             "layout(location = 0) out vec4 oColor;\n"
                             "void main() {\n"
                             "    vec3 c = qzTonemapAgx(vec3(vUv, 0.5));\n"
                             "    c = qzScreenFilter(c, vUv);\n"
                             "    oColor = vec4(qzUnderwater(qzAtmosphere(c, vUv), vUv), 1.0);\n"
                             "}\n";
    const std::string body = text("shaders/tonemap.glsl") + text("sun.glsl") + includes + main;
    const test::GlslangResult gl = test::compileGlsl("", "post.frag", "#version 460\n" + body);
    EXPECT_EQ(gl.status, 0) << gl.output;
    const test::GlslangResult vk = test::compileGlsl("-V --target-env vulkan1.3 -o /dev/null", "post.frag",
                                                     "#version 460\n#define QZ_SHADOW_SET 2\n" + body);
    EXPECT_EQ(vk.status, 0) << vk.output;
}

} // namespace
} // namespace qz::render
