#include "render/GlRun.h"
#include "render/WaterGlsl.h"
#include "render/Glslang.h"

#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"
#include "render/shadow/SunShadow.h"
#include "render/water/WaterBlock.h"

#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vector_relational.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using test::GlRun;
using test::GlTexture;
using test::GlUniform;
using test::GlUniformBlock;

constexpr double kSky = std::numeric_limits<double>::infinity();
constexpr float kTime = 3.25f; // seconds

// ---------------------------------------------------------------------------
// Shader texts

// What the atmosphere text takes from the texts ahead of it in the post pass
// (OpenGL bindings). The filtered shadow-map look-up stands in as a constant
// 0.25, so that tests can tell it from a single tap.
std::string harnessHead() {
    return std::string("#version 460\n") + test::waterBlockDeclaration() +
           "layout(std140, binding = 3) uniform QzShadow {\n"
           "    mat4 cascade[3]; vec4 rayBase; vec4 rayU; vec4 rayV; vec4 sun; vec4 eye; vec4 screen;\n"
           "    uvec4 lights;\n"
           "} qzShadow;\n"
           "layout(binding = 16) uniform sampler2DShadow qzShadowMap;\n"
           "layout(binding = 6) uniform sampler2D uDepth;\n"
           "float qzShadowMapVisibility(vec3 p) { return 0.25; }\n"
           "vec3 qzWorld(vec2 uv, float depth, mat4 invViewProj) {\n"
           "    vec4 h = invViewProj * vec4(2.0 * uv - 1.0, 2.0 * depth - 1.0, 1.0);\n"
           "    return h.xyz / h.w;\n"
           "}\n";
}

// The atmosphere text in the harness, followed by `body` (the test's main).
std::string harness(const std::string& body) {
    return expandGlslIncludes(harnessHead() + std::string(sharedShaderSource("atmosphere.glsl"))) + body;
}

// A main writing qzAtmosphere of the colour texture (unit 0) per pixel.
const std::string kAtmosphereMain =
    "layout(binding = 0) uniform sampler2D uColour;\n"
    "layout(location = 0) out vec4 oColor;\n"
    "void main() {\n"
    "    vec2 uv = gl_FragCoord.xy * w.screen.zw;\n"
    "    vec3 c = texelFetch(uColour, ivec2(gl_FragCoord.xy), 0).rgb;\n"
    "    oColor = vec4(qzAtmosphere(c, uv), 1.0);\n"
    "}\n";

// A one-pixel main that evaluates `expression` for every case of qzIn, each
// `stride` floats long (A(k) is float k of the case), into qzOut.
std::string casesMain(const std::string& expression, int stride) {
    return std::string(test::kGlRunBuffers) + "layout(location = 0) out vec4 oColor;\n" +
           "#define A(k) qzIn[i * " + std::to_string(stride) + " + (k)]\n" +
           "void main() {\n"
           "    int n = qzIn.length() / " + std::to_string(stride) + ";\n"
           "    for (int i = 0; i < n; ++i) qzOut[i] = " + expression + ";\n"
           "    oColor = vec4(0.0);\n"
           "}\n";
}

// The post pass's composition: sun visibility, then the expanded
// under-water and atmosphere texts (no screen-filter include), then a main
// that runs the atmosphere and then the under-water view.
std::string postPass(const std::string& head) {
    return head + std::string(sharedShaderSource("sun.glsl")) +
           expandGlslIncludes(std::string(sharedShaderSource("underwater.glsl")) +
                              std::string(sharedShaderSource("atmosphere.glsl"))) +
           "layout(binding = 0) uniform sampler2D uColour;\n"
           "layout(location = 0) out vec4 oColor;\n"
           "void main() {\n"
           "    vec2 uv = gl_FragCoord.xy * w.screen.zw;\n"
           "    vec3 c = texelFetch(uColour, ivec2(gl_FragCoord.xy), 0).rgb;\n"
           "    oColor = vec4(qzUnderwater(qzAtmosphere(c, uv), uv), 1.0);\n"
           "}\n";
}

// ---------------------------------------------------------------------------
// Scenes and CPU references (double precision, from the formulas)

// A camera and its render target, OpenGL conventions (uv from the bottom
// left, depth 0..1 mapped to NDC -1..1).
struct Shot {
    int width = 16;
    int height = 16;
    glm::dvec3 eye{0.0};
    glm::dmat4 viewProj{1.0};
    glm::dmat4 invViewProj{1.0};

    static Shot looking(glm::dvec3 eye, glm::dvec3 forward, glm::dvec3 up, double fovDeg, int width,
                        int height) {
        Shot s;
        s.width = width;
        s.height = height;
        s.eye = eye;
        s.viewProj = glm::perspective(glm::radians(fovDeg), double(width) / height, 10.0, 100000.0) *
                     glm::lookAt(eye, eye + forward, up);
        s.invViewProj = glm::inverse(s.viewProj);
        return s;
    }
    glm::dvec2 uv(int i, int j) const { return {(i + 0.5) / width, (j + 0.5) / height}; }
    glm::dvec3 world(glm::dvec2 uv, double depth) const {
        const glm::dvec4 h = invViewProj * glm::dvec4(2.0 * uv - 1.0, 2.0 * depth - 1.0, 1.0);
        return glm::dvec3(h) / h.w;
    }
    double depthOf(glm::dvec3 p) const {
        const glm::dvec4 c = viewProj * glm::dvec4(p, 1.0);
        return 0.5 * c.z / c.w + 0.5;
    }
    glm::dvec3 ray(int i, int j) const { return glm::normalize(world(uv(i, j), 1.0) - eye); }
    size_t pixels() const { return size_t(width) * height; }
};

// RGBA depth texture data: the depth of eye + ray × distanceAlong(ray), or
// 1 (sky) for an infinite distance.
std::vector<float> depthImage(const Shot& s, const std::function<double(glm::dvec3)>& distanceAlong) {
    std::vector<float> out;
    for (int j = 0; j < s.height; ++j)
        for (int i = 0; i < s.width; ++i) {
            const glm::dvec3 dir = s.ray(i, j);
            const double t = distanceAlong(dir);
            const float d = std::isinf(t) ? 1.0f : float(s.depthOf(s.eye + dir * t));
            out.insert(out.end(), {d, d, d, 1.0f});
        }
    return out;
}

// Distance along dir from the eye to the plane through `at` with normal n
// (infinite when the plane is behind or parallel).
std::function<double(glm::dvec3)> plane(glm::dvec3 eye, glm::dvec3 at, glm::dvec3 n) {
    return [=](glm::dvec3 dir) {
        const double den = glm::dot(dir, n);
        const double t = den != 0.0 ? glm::dot(at - eye, n) / den : -1.0;
        return t > 0.0 ? t : kSky;
    };
}

// Input colours, different per pixel.
std::vector<float> colours(const Shot& s) {
    std::vector<float> out;
    for (size_t k = 0; k < s.pixels(); ++k) {
        const double x = double(k);
        out.insert(out.end(), {float(0.1 + 0.8 * std::fmod(x * 0.618034, 1.0)),
                               float(0.1 + 0.8 * std::fmod(x * 0.414214 + 0.3, 1.0)),
                               float(0.1 + 0.8 * std::fmod(x * 0.732051 + 0.6, 1.0)), 1.0f});
    }
    return out;
}

double hashCell(float x, float y, float k) {
    const uint32_t ik = uint32_t(int32_t(k));
    const uint32_t qx = uint32_t(int32_t(std::floor(x))) + ik * 7919u;
    const uint32_t qy = uint32_t(int32_t(std::floor(y))) + ik * 104729u;
    uint32_t n = (qx * 1597334677u) ^ (qy * 3812015801u);
    n = (n ^ (n >> 15)) * 2246822519u;
    return double(n >> 8) / 16777216.0;
}

double phase(double cosT, double g) {
    return (1.0 - g * g) / (12.566371 * std::pow(std::max(1.0 + g * g - 2.0 * g * cosT, 1e-4), 1.5));
}

// Optical depth by numerical integration of the layer's density along the
// path (constant below the base height, exponential above).
double layerDepthIntegral(glm::dvec4 m, double z0, double z1, double len) {
    const int steps = 20000;
    double sum = 0.0;
    for (int k = 0; k < steps; ++k) {
        const double z = z0 + (z1 - z0) * (k + 0.5) / steps;
        sum += m.x * (z < m.z ? 1.0 : std::exp(-(z - m.z) * m.y));
    }
    return sum * len / steps;
}

// The ray's distance to the nearest water-volume top below it (1e30: none).
double waterSurfaceT(const WaterBlock& w, glm::dvec3 o, glm::dvec3 dir) {
    double t = 1e30;
    for (int i = 0; i < int(w.detail.w); ++i) {
        const glm::dvec3 lo(w.volumes[2 * i]), hi(w.volumes[2 * i + 1]);
        if (o.z <= hi.z || dir.z > -1e-5) continue;
        const double s = (hi.z - o.z) / dir.z;
        const glm::dvec2 at = glm::dvec2(o) + glm::dvec2(dir) * s;
        if (at.x >= lo.x && at.x <= hi.x && at.y >= lo.y && at.y <= hi.y) t = std::min(t, s);
    }
    return t;
}

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// ---------------------------------------------------------------------------
// Blocks and runs

template <class T> std::vector<uint8_t> bytesOf(const T& value) {
    std::vector<uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}

// The water block of a shot with the sun, fog colour and time set and the
// atmosphere and weather off.
WaterBlock waterBlock(const Shot& s) {
    WaterBlock b;
    b.viewProj = glm::mat4(s.viewProj);
    b.invViewProj = glm::mat4(s.invViewProj);
    b.eye = glm::vec4(glm::vec3(s.eye), kTime);
    b.screen = glm::vec4(float(s.width), float(s.height), 1.0f / float(s.width), 1.0f / float(s.height));
    b.sunDir = glm::vec4(glm::normalize(glm::vec3(0.3f, -0.4f, 0.6f)), 1.0f);
    b.sunColor = glm::vec4(1.0f, 0.9f, 0.75f, 0.8f);
    b.fogColor = glm::vec4(0.45f, 0.5f, 0.58f, 0.0f);
    b.fogRange = glm::vec4(1000.0f, 30000.0f, 1.0f, 1.0f);
    return b;
}

void setAtmosphere(WaterBlock& b, float level, float mistMode, float base) {
    b.haze = glm::vec4(1.0f / 60000.0f, 1.0f / 2200.0f, base, level);
    b.mist = glm::vec4(1.0f / 30000.0f, 1.0f / 300.0f, base, mistMode);
}

void addVolume(WaterBlock& b, glm::vec3 lo, glm::vec3 hi) {
    const int i = int(b.detail.w);
    b.volumes[2 * i] = glm::vec4(lo, 0.0f);
    b.volumes[2 * i + 1] = glm::vec4(hi, 0.0f);
    b.detail.w = float(i + 1);
}

// The shadow block with sun shadows `on` and cascade 0 covering the cube of
// ±20000 units around the origin (the other cascades cover nothing).
SunShadowBlock shadowBlock(bool on) {
    SunShadowBlock b;
    b.cascade[0] = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                   glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / 40000.0f));
    b.sun = glm::vec4(glm::normalize(glm::vec3(0.3f, -0.4f, 0.6f)), on ? 1.0f : 0.0f);
    return b;
}

// Everything a run of the harness binds: the blocks, the depth copy (unit
// 6), the input colours (unit 0) and a three-tile shadow atlas of one texel
// per tile (unit 16) holding `atlas` as depths.
struct Inputs {
    WaterBlock water;
    SunShadowBlock shadow = shadowBlock(false);
    std::vector<float> depth;
    std::vector<float> colour;
    std::array<float, 3> atlas{1.0f, 1.0f, 1.0f};
    std::vector<GlUniform> uniforms;
    std::vector<float> input;
};

GlRun glRun(const Inputs& in, int width, int height) {
    GlRun run;
    run.input = in.input;
    run.uniforms = in.uniforms;
    run.blocks.push_back(GlUniformBlock{4, bytesOf(in.water)});
    run.blocks.push_back(GlUniformBlock{3, bytesOf(in.shadow)});
    GlTexture depth;
    depth.unit = 6;
    depth.width = width;
    depth.height = height;
    depth.data = in.depth.empty() ? std::vector<float>(size_t(width) * height * 4, 1.0f) : in.depth;
    run.textures.push_back(depth);
    GlTexture colour;
    colour.unit = 0;
    colour.width = width;
    colour.height = height;
    colour.data = in.colour.empty() ? std::vector<float>(size_t(width) * height * 4, 0.5f) : in.colour;
    run.textures.push_back(colour);
    GlTexture atlas;
    atlas.unit = 16;
    atlas.width = 3;
    atlas.height = 1;
    atlas.depthCompare = true;
    atlas.data.assign(in.atlas.begin(), in.atlas.end());
    run.textures.push_back(atlas);
    return run;
}

std::vector<float> renderAtmosphere(const Shot& s, const Inputs& in) {
    return test::runFragment(harness(kAtmosphereMain), glRun(in, s.width, s.height), s.width, s.height);
}

// Evaluates `expression` (see casesMain) for each case of `input`.
std::vector<float> runCases(const std::string& expression, int stride, std::vector<float> input,
                            const Inputs& base = {}) {
    Inputs in = base;
    in.input = std::move(input);
    const size_t n = in.input.size() / size_t(stride);
    std::vector<float> out;
    test::runFragment(harness(casesMain(expression, stride)), glRun(in, 1, 1), 1, 1, n, &out);
    return out;
}

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// How many pixels' rgb differ in any bit from the input colours.
int changedPixels(const std::vector<float>& out, const std::vector<float>& in) {
    int n = 0;
    for (size_t k = 0; k + 3 < in.size(); k += 4)
        if (!sameBits(out[k], in[k]) || !sameBits(out[k + 1], in[k + 1]) || !sameBits(out[k + 2], in[k + 2])) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// The post pass's texts together

TEST(AtmosphereGlsl, PostPassCompilesForBothBackEnds) {
    const std::string gl = postPass("#version 460\n");
    const test::GlslangResult r = test::compileGlsl("", "post.frag", gl);
    EXPECT_EQ(r.status, 0) << r.output;
    // The Vulkan post pass puts the sun shadow resources in set 0 (its water
    // resources are in set 1).
    const std::string vk = postPass("#version 460\n#define QZ_SHADOW_SET 0\n");
    const test::GlslangResult v =
        test::compileGlsl("-V --target-env vulkan1.3 -DVULKAN=100 -o /dev/null", "post.frag", vk);
    EXPECT_EQ(v.status, 0) << v.output;
    // The atmosphere text itself carries no version line and no include.
    const std::string_view text = sharedShaderSource("atmosphere.glsl");
    EXPECT_EQ(text.find("#version"), std::string_view::npos);
    EXPECT_EQ(text.find("#include"), std::string_view::npos);
}

TEST(AtmosphereGlsl, PostPassAboveWaterWithEverythingOffKeepsTheColour) {
    QZ_REQUIRE_GL();
    const Shot s = Shot::looking({0, 0, 300}, {1, 0, -0.2}, {0, 0, 1}, 50.0, 8, 8);
    Inputs in;
    in.water = waterBlock(s);
    in.shadow = shadowBlock(true);
    in.depth = depthImage(s, plane(s.eye, {0, 0, 0}, {0, 0, 1}));
    in.colour = colours(s);
    const std::vector<float> out = test::runFragment(postPass("#version 460\n"), glRun(in, s.width, s.height),
                                                     s.width, s.height);
    EXPECT_EQ(changedPixels(out, in.colour), 0);
}

// ---------------------------------------------------------------------------
// Helpers against references

TEST(AtmosphereGlsl, HashCellMatchesReference) {
    QZ_REQUIRE_GL();
    const float cases[][3] = {
        {0, 0, 0},         {1, 0, 0},        {0, 1, 0},          {-1, -1, 0},   {-3.5f, 2.25f, 3},
        {0.999f, 0.5f, 5}, {34, -17, 31},    {123456, -98765, 57}, {1e6f, 3, 1}, {-2e6f, -7, 3.9f},
        {12, 12, 1000},    {7.5f, -0.25f, 33},
    };
    std::vector<float> input;
    for (const auto& c : cases) input.insert(input.end(), {c[0], c[1], c[2]});
    const std::vector<float> out = runCases("qzHashCell(vec2(A(0), A(1)), A(2))", 3, input);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const double expected = hashCell(cases[i][0], cases[i][1], cases[i][2]);
        EXPECT_EQ(double(out[i]), expected) << "case " << i;
        EXPECT_GE(out[i], 0.0f);
        EXPECT_LT(out[i], 1.0f);
    }
}

TEST(AtmosphereGlsl, PhaseMatchesReferenceAndIsNormalised) {
    QZ_REQUIRE_GL();
    const float gs[] = {0.0f, 0.3f, 0.6f, 0.7f};
    const int samples = 401; // cosθ from -1 to 1
    std::vector<float> input;
    for (float g : gs)
        for (int k = 0; k < samples; ++k) input.insert(input.end(), {float(-1.0 + 2.0 * k / (samples - 1)), g});
    const std::vector<float> out = runCases("qzPhase(A(0), A(1))", 2, input);
    for (size_t gi = 0; gi < std::size(gs); ++gi) {
        double integral = 0.0; // Simpson over cosθ, times 2π for the azimuth
        for (int k = 0; k < samples; ++k) {
            const size_t at = gi * samples + size_t(k);
            EXPECT_NEAR(out[at], phase(input[2 * at], gs[gi]), 2e-5 * phase(input[2 * at], gs[gi]));
            const double weight = (k == 0 || k == samples - 1) ? 1.0 : (k % 2 ? 4.0 : 2.0);
            integral += weight * out[at];
        }
        integral *= 2.0 / (samples - 1) / 3.0 * 2.0 * 3.14159265358979;
        EXPECT_NEAR(integral, 1.0, 2e-3) << "g = " << gs[gi];
    }
}

TEST(AtmosphereGlsl, LayerDepthMatchesTheDensityIntegral) {
    QZ_REQUIRE_GL();
    struct Case {
        const char* what;
        glm::vec4 m; // density, falloff, base height
        float z0, z1, len;
    };
    const glm::vec4 haze(1.0f / 60000.0f, 1.0f / 2200.0f, 100.0f, 1.0f);
    const glm::vec4 mist(1.0f / 30000.0f, 1.0f / 300.0f, 0.0f, 1.0f);
    const Case cases[] = {
        {"level ray above the base", haze, 400, 400, 60000},
        {"level ray, nearly flat", mist, 10, 10.005f, 500},
        {"down through the base", haze, 400, -2000, 5000},
        {"up from below the base", mist, -300, 900, 1500},
        {"wholly below the base (a pit)", haze, 50, 30, 100},
        {"far above the base", haze, 3000, 10000, 20000},
        {"no falloff: constant density", glm::vec4(0.001f, 0.0f, 0.0f, 0.0f), 100, 300, 400},
        {"no layer", glm::vec4(0.0f), 100, 300, 400},
    };
    std::vector<float> input;
    for (const Case& c : cases) input.insert(input.end(), {c.m.x, c.m.y, c.m.z, c.m.w, c.z0, c.z1, c.len});
    const std::vector<float> out =
        runCases("qzLayerDepth(vec4(A(0), A(1), A(2), A(3)), A(4), A(5), A(6))", 7, input);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const double expected = layerDepthIntegral(glm::dvec4(c.m), c.z0, c.z1, c.len);
        ASSERT_TRUE(std::isfinite(out[i])) << c.what;
        EXPECT_NEAR(out[i], expected, 1e-4 * expected + 1e-9) << c.what;
    }
}

TEST(AtmosphereGlsl, WaterSurfaceTFindsTheNearestTopBelowTheRay) {
    QZ_REQUIRE_GL();
    Inputs two;
    addVolume(two.water, {0, 0, -100}, {100, 100, 0});
    addVolume(two.water, {50, 0, -50}, {300, 50, 20});
    Inputs one;
    addVolume(one.water, {0, 0, -100}, {100, 100, 0});
    const glm::vec3 down(0, 0, -1);
    const glm::vec3 slant = glm::normalize(glm::vec3(0.6f, 0.0f, -0.8f));
    struct Case {
        const char* what;
        glm::vec3 o, dir;
    };
    const Case cases[] = {
        {"over both: the higher top", {60, 25, 100}, down},
        {"over the first only", {10, 50, 100}, down},
        {"on the inclusive y edge", {10, 100, 100}, down},
        {"just past the edge", {10, 100.01f, 100}, down},
        {"eye below the top", {10, 50, -10}, down},
        {"eye exactly at the top", {10, 50, 0}, down},
        {"looking up", {10, 50, 100}, -down},
        {"almost level", {10, 50, 100}, glm::normalize(glm::vec3(1.0f, 0.0f, -1e-6f))},
        {"slanted into the second", {-20, 25, 120}, slant},
        {"slanted past both", {-400, 25, 120}, slant},
    };
    std::vector<float> input;
    for (const Case& c : cases) input.insert(input.end(), {c.o.x, c.o.y, c.o.z, c.dir.x, c.dir.y, c.dir.z});
    const std::string call = "qzWaterSurfaceT(vec3(A(0), A(1), A(2)), vec3(A(3), A(4), A(5)))";
    for (const Inputs* in : {&two, &one}) {
        const std::vector<float> out = runCases(call, 6, input, *in);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const double expected = waterSurfaceT(in->water, glm::dvec3(cases[i].o), glm::dvec3(cases[i].dir));
            if (expected >= 1e30)
                EXPECT_GE(out[i], 1e29f) << cases[i].what << " with " << in->water.detail.w << " volumes";
            else
                EXPECT_NEAR(out[i], expected, 1e-4 * expected) << cases[i].what << " with " << in->water.detail.w;
        }
    }
}

TEST(AtmosphereGlsl, SunTapsReadTheFirstCascadeHoldingThePoint) {
    QZ_REQUIRE_GL();
    // Cascade c maps x, y by a scale of 1, 1/4 and 1/64 and keeps z; the
    // one-texel tiles hold depths 0 (shadow), 1 (lit) and 0.
    Inputs in;
    const float scales[3] = {1.0f, 0.25f, 1.0f / 64.0f};
    for (int c = 0; c < 3; ++c)
        in.shadow.cascade[c] = glm::scale(glm::mat4(1.0f), glm::vec3(scales[c], scales[c], 1.0f));
    in.atlas = {0.0f, 1.0f, 0.0f};
    struct Case {
        const char* what;
        glm::vec3 p;
        float tap; // qzSunTap
    };
    const Case cases[] = {
        {"inside cascade 0", {0.5f, 0.5f, 0.5f}, 0.0f},
        {"on cascade 0's border: not held", {0.002f, 0.5f, 0.5f}, 1.0f},
        {"cascade 1", {2.0f, 0.5f, 0.5f}, 1.0f},
        {"cascade 2", {20.0f, 0.5f, 0.5f}, 0.0f},
        {"outside every cascade", {100.0f, 0.5f, 0.5f}, 1.0f},
        {"depth 1 is outside", {0.5f, 0.5f, 1.0f}, 1.0f},
    };
    std::vector<float> input;
    for (const Case& c : cases) input.insert(input.end(), {c.p.x, c.p.y, c.p.z});
    const std::string p = "vec3(A(0), A(1), A(2))";
    for (bool on : {false, true}) {
        in.shadow.sun.w = on ? 1.0f : 0.0f;
        const std::vector<float> tap = runCases("qzSunTap(" + p + ")", 3, input, in);
        const std::vector<float> tapVis = runCases("qzSunTapVisibility(" + p + ")", 3, input, in);
        const std::vector<float> filtered = runCases("qzSunShadowVisibility(" + p + ")", 3, input, in);
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(tap[i], cases[i].tap) << cases[i].what;
            EXPECT_EQ(tapVis[i], on ? cases[i].tap : 1.0f) << cases[i].what << (on ? "" : " with the sun off");
            // The filtered look-up of the sun visibility text (0.25 here).
            EXPECT_EQ(filtered[i], on ? 0.25f : 1.0f) << cases[i].what;
        }
    }
}

// ---------------------------------------------------------------------------
// qzAtmosphere

TEST(AtmosphereGlsl, OffOrSubmergedLeavesTheColourBitIdentical) {
    QZ_REQUIRE_GL();
    const Shot s = Shot::looking({0, 0, 300}, {1, 0.2, -0.3}, {0, 0, 1}, 60.0, 8, 8);
    struct Case {
        const char* what;
        float level, mistMode, weather, submerged;
    };
    const Case cases[] = {
        {"atmosphere and weather off (mist values left set)", 0.0f, 2.0f, 0.0f, 0.0f},
        {"levels just below the switches", 0.49f, 2.0f, 0.49f, 0.0f},
        {"submerged with fog, shafts and rain", 3.0f, 2.0f, 1.0f, 1.0f},
        {"submerged with snow", 0.0f, 0.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Inputs in;
        in.water = waterBlock(s);
        setAtmosphere(in.water, c.level, c.mistMode, 50.0f);
        in.water.weather = glm::vec4(c.weather, 1.0f, 0.3f, 0.1f);
        in.water.fogColor.w = c.submerged;
        in.shadow = shadowBlock(true);
        in.depth = depthImage(s, plane(s.eye, {0, 0, 0}, {0, 0, 1}));
        in.colour = colours(s);
        EXPECT_EQ(changedPixels(renderAtmosphere(s, in), in.colour), 0) << c.what;
    }
}

// Fog of one pixel from the formulas: the air ends at the scene, at a water
// surface below the ray, or after 60000 units.
glm::dvec3 fogReference(const Shot& s, const WaterBlock& w, int i, int j, float depth, glm::dvec3 c) {
    const bool sky = depth >= 0.999999f;
    const glm::dvec3 p = s.world(s.uv(i, j), depth);
    const glm::dvec3 dir = sky ? s.ray(i, j) : glm::normalize(p - s.eye);
    const double sceneT = sky ? 1e30 : glm::length(p - s.eye);
    const double airT = std::min(sceneT, waterSurfaceT(w, s.eye, dir));
    const double len = std::min(airT, 60000.0);
    const double z1 = s.eye.z + dir.z * len;
    const double od = layerDepthIntegral(glm::dvec4(w.haze), s.eye.z, z1, len) +
                      layerDepthIntegral(glm::dvec4(w.mist), s.eye.z, z1, len);
    const double trans = std::exp(-std::min(od, 12.0));
    glm::dvec3 scatter(w.fogColor);
    if (w.mist.w > 0.5f)
        scatter += glm::dvec3(w.sunColor) * phase(glm::dot(dir, glm::dvec3(w.sunDir)), 0.6) * 1.6;
    return c * trans + scatter * (1.0 - trans);
}

TEST(AtmosphereGlsl, FogMatchesReferenceOverSkyWaterAndScene) {
    QZ_REQUIRE_GL();
    // Pitched down over a ground plane at z = 0 whose right half is sky; a
    // water volume with its top at 100 covers part of the ground.
    const Shot s = Shot::looking({0, 0, 400}, {1, 0.1, -0.25}, {0, 0, 1}, 50.0, 16, 12);
    for (float mistMode : {0.0f, 1.0f}) {
        Inputs in;
        in.water = waterBlock(s);
        setAtmosphere(in.water, 1.0f, mistMode, 100.0f);
        addVolume(in.water, {1500, -10000, -500}, {10000, 10000, 100});
        const auto ground = plane(s.eye, {0, 0, 0}, {0, 0, 1});
        in.depth = depthImage(s, [&](glm::dvec3 dir) { return dir.y > 0.1 ? kSky : ground(dir); });
        in.colour = colours(s);
        const std::vector<float> out = renderAtmosphere(s, in);
        int sky = 0, water = 0;
        for (int j = 0; j < s.height; ++j)
            for (int i = 0; i < s.width; ++i) {
                const size_t k = 4 * (size_t(j) * s.width + i);
                const float d = in.depth[k];
                const glm::dvec3 c(in.colour[k], in.colour[k + 1], in.colour[k + 2]);
                const glm::dvec3 e = fogReference(s, in.water, i, j, d, c);
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(out[k + ch], e[ch], 2e-4) << "pixel " << i << "," << j << " mist " << mistMode;
                sky += d >= 0.999999f;
                water += waterSurfaceT(in.water, s.eye, s.ray(i, j)) < 1e30;
            }
        EXPECT_GT(sky, 0);
        EXPECT_GT(water, 0);
    }
}

TEST(AtmosphereGlsl, SunShaftsNeedTheShaftModeAndTheSun) {
    QZ_REQUIRE_GL();
    const Shot s = Shot::looking({0, 0, 400}, {1, -0.5, 0.3}, {0, 0, 1}, 60.0, 8, 8);
    struct Config {
        float mistMode;
        bool sun;
        float atlas; // depth of every shadow-map texel: 1 lit, 0 shadowed
    };
    const auto render = [&](Config c) {
        Inputs in;
        in.water = waterBlock(s);
        setAtmosphere(in.water, 1.0f, c.mistMode, 100.0f);
        in.shadow = shadowBlock(c.sun);
        in.atlas = {c.atlas, c.atlas, c.atlas};
        // A wall 6000 units ahead, 2500 high, with sky above it.
        const auto wall = plane(s.eye, {6000, 0, 0}, {-1, 0, 0});
        in.depth = depthImage(s, [&](glm::dvec3 dir) {
            const double t = wall(dir);
            return s.eye.z + dir.z * t > 2500.0 ? kSky : t;
        });
        in.colour = colours(s);
        return std::pair(renderAtmosphere(s, in), in);
    };
    const auto [fog, in] = render({2.0f, false, 1.0f});
    EXPECT_EQ(changedPixels(fog, in.colour), int(s.pixels())) << "with the sun off the fog still applies";
    // Without shafts, in shadow, or with in-scatter only, nothing is added.
    for (Config c : {Config{2.0f, true, 0.0f}, Config{1.0f, true, 1.0f}, Config{1.0f, false, 1.0f}})
        EXPECT_EQ(changedPixels(render(c).first, fog), 0) << c.mistMode << " " << c.sun << " " << c.atlas;
    // With shafts in full sun every tap is lit: the added light is the air's
    // share times the phase.
    const std::vector<float> lit = render({2.0f, true, 1.0f}).first;
    for (int j = 0; j < s.height; ++j)
        for (int i = 0; i < s.width; ++i) {
            const size_t k = 4 * (size_t(j) * s.width + i);
            const bool sky = in.depth[k] >= 0.999999f;
            const glm::dvec3 p = s.world(s.uv(i, j), in.depth[k]);
            const glm::dvec3 dir = sky ? s.ray(i, j) : glm::normalize(p - s.eye);
            const double march = std::min(sky ? 1e30 : glm::length(p - s.eye), 9000.0);
            const double cosSun = glm::dot(dir, glm::dvec3(in.water.sunDir));
            const double gain = (1.0 - std::exp(-march / 7000.0)) * phase(cosSun, 0.7) * 0.3;
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(lit[k + ch] - fog[k + ch], in.water.sunColor[ch] * gain, 1e-4) << i << "," << j;
        }
}

TEST(AtmosphereGlsl, RainRingsOnlyOnNearUpwardSurfaces) {
    QZ_REQUIRE_GL();
    // Looking straight down (or up) with a narrow view: every ray is too steep for
    // the precipitation layers, so only the rain on surfaces can show.
    struct Case {
        const char* what;
        double height;    // of the eye over the surface point below it; below 0: under it, looking up
        double tiltDeg;   // of the surface from horizontal
        double waterTop;  // of a water volume over the surface; NaN = none
        bool wet;
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"flat ground at 1000", 1000, 0, none, true},
        {"gentle slope (normal z 0.94)", 1000, 20, none, true},
        {"ceiling seen from below", -1000, 0, none, false},
        {"steep slope (normal z 0.5)", 1000, 60, none, false},
        {"flat ground at 3000", 3000, 0, none, false},
        {"water over a steep bed", 1000, 60, 400, true},
        {"water beyond 2500 over a steep bed", 3000, 60, 400, false},
    };
    const float amount = 0.5f; // rings in the cells whose hash is at most 0.25 + 0.6 × 0.5
    int ringed = 0;
    for (const Case& c : cases) {
        const Shot s = Shot::looking({0, 0, c.height}, {0, 0, c.height > 0 ? -1 : 1}, {1, 0, 0}, 8.0, 16, 16);
        const double tilt = glm::radians(c.tiltDeg);
        const glm::dvec3 n(std::sin(tilt), 0.0, std::cos(tilt));
        Inputs in;
        in.water = waterBlock(s);
        in.water.weather = glm::vec4(1.0f, amount, 0.0f, 0.0f);
        if (!std::isnan(c.waterTop)) addVolume(in.water, {-1e5f, -1e5f, -1e4f}, {1e5f, 1e5f, float(c.waterTop)});
        in.depth = depthImage(s, plane(s.eye, {0, 0, 0}, n));
        in.colour = colours(s);
        const std::vector<float> out = renderAtmosphere(s, in);
        if (!c.wet) {
            EXPECT_EQ(changedPixels(out, in.colour), 0) << c.what;
            continue;
        }
        // Every pixel is darkened by the wetness; rings only add light, and
        // only in the cells the amount lets ring.
        int darkenedOnly = 0;
        for (int j = 0; j < s.height; ++j)
            for (int i = 0; i < s.width; ++i) {
                const size_t k = 4 * (size_t(j) * s.width + i);
                const glm::dvec3 dir = s.ray(i, j);
                const double waterT = waterSurfaceT(in.water, s.eye, dir);
                const double sceneT = glm::length(s.world(s.uv(i, j), in.depth[k]) - s.eye);
                const double nz = waterT < sceneT ? 1.0 : std::abs(n.z);
                const double airT = std::min(waterT, sceneT);
                const double up = smoothstep(0.7, 0.9, nz) * (1.0 - airT / 2500.0);
                const glm::dvec2 cell = glm::dvec2(s.eye + dir * airT) / 34.0;
                const glm::dvec2 inCell = cell - glm::floor(cell);
                const bool nearEdge = glm::any(glm::lessThan(glm::min(inCell, 1.0 - inCell), glm::dvec2(0.02)));
                const double r0 = hashCell(float(std::floor(cell.x)), float(std::floor(cell.y)), 3.0f);
                const bool mayRing = nearEdge || r0 <= 0.25 + 0.6 * amount;
                bool exact = true, brighter = false;
                for (int ch = 0; ch < 3; ++ch) {
                    const double dark = in.colour[k + ch] * (1.0 - 0.14 * amount * up);
                    EXPECT_GE(out[k + ch], dark - 1e-4) << c.what << " at " << i << "," << j;
                    exact = exact && std::abs(out[k + ch] - dark) < 1e-4;
                    brighter = brighter || out[k + ch] > dark + 1e-3;
                }
                if (!mayRing) {
                    EXPECT_TRUE(exact) << c.what << ": a ring in a cell without one at " << i << "," << j;
                }
                darkenedOnly += exact;
                ringed += brighter;
            }
        EXPECT_GT(darkenedOnly, int(s.pixels()) / 2) << c.what;
        EXPECT_EQ(changedPixels(out, in.colour), int(s.pixels())) << c.what;
    }
    EXPECT_GT(ringed, 0);
}

// ---------------------------------------------------------------------------
// Precipitation

// Per pixel of a level camera: the coverage of each of the four layers
// (rgba = layers 0..3), or with uWhole the whole precipitation.
const std::string kLayersMain =
    "layout(location = 0) uniform float uSceneT;\n"
    "layout(location = 1) uniform int uSnow;\n"
    "layout(location = 2) uniform float uAmount;\n"
    "layout(location = 3) uniform int uWhole;\n"
    "layout(location = 0) out vec4 oColor;\n"
    "void main() {\n"
    "    vec2 uv = gl_FragCoord.xy * w.screen.zw;\n"
    "    vec3 dir = normalize(qzWorld(uv, 1.0, w.invViewProj) - w.eye.xyz);\n"
    "    if (uWhole != 0) { oColor = qzPrecipitation(dir, uSceneT, uSnow != 0, uAmount); return; }\n"
    "    const float radii[4] = float[4](110.0, 240.0, 500.0, 1000.0);\n"
    "    for (int i = 0; i < 4; ++i)\n"
    "        oColor[i] = qzPrecipLayer(dir, uSceneT, radii[i], float(i), uSnow != 0, uAmount).a;\n"
    "}\n";

// A level camera with a 60° vertical view: every ray is within 30° of
// level, so the layer of radius r lies between r and 1.155 r away.
Shot levelShot() { return Shot::looking({0, 0, 500}, {1, 0, 0}, {0, 0, 1}, 60.0, 64, 32); }

std::vector<float> renderLayers(const Shot& s, const WaterBlock& w, float sceneT, bool snow, float amount,
                                bool whole) {
    Inputs in;
    in.water = w;
    in.uniforms = {GlUniform{0, {sceneT}, {}}, GlUniform{1, {}, {snow ? 1 : 0}}, GlUniform{2, {amount}, {}},
                   GlUniform{3, {}, {whole ? 1 : 0}}};
    return test::runFragment(harness(kLayersMain), glRun(in, s.width, s.height), s.width, s.height);
}

TEST(AtmosphereGlsl, LevelRaysSeeOnlyTheLayersInFrontOfTheScene) {
    QZ_REQUIRE_GL();
    const Shot s = levelShot();
    WaterBlock w = waterBlock(s);
    w.weather = glm::vec4(1.0f, 1.0f, 0.4f, -0.2f);
    struct Case {
        float sceneT;
        std::array<bool, 4> drawn;
    };
    const Case cases[] = {
        {100.0f, {false, false, false, false}},
        {300.0f, {true, true, false, false}},
        {1e30f, {true, true, true, true}}, // sky
    };
    for (bool snow : {false, true})
        for (const Case& c : cases) {
            const std::vector<float> out = renderLayers(s, w, c.sceneT, snow, 1.0f, false);
            for (int layer = 0; layer < 4; ++layer) {
                float most = 0.0f;
                for (size_t k = 0; k < s.pixels(); ++k) most = std::max(most, out[4 * k + layer]);
                if (c.drawn[layer])
                    EXPECT_GT(most, 0.0f) << "layer " << layer << " scene at " << c.sceneT << " snow " << snow;
                else
                    EXPECT_EQ(most, 0.0f) << "layer " << layer << " scene at " << c.sceneT << " snow " << snow;
            }
        }
    // Through qzAtmosphere with a 20° view (rays within 10° of level): a
    // wall 100 units ahead (at most 108 along a ray) keeps every pixel, in
    // rain (the wall faces the camera, so it gets no rings either) and in
    // snow; at 300 the near layers show.
    const Shot narrow = Shot::looking({0, 0, 500}, {1, 0, 0}, {0, 0, 1}, 20.0, 64, 32);
    struct Wall {
        double distance;
        float kind;
        bool changed;
    };
    for (Wall c : {Wall{100.0, 1.0f, false}, Wall{100.0, 2.0f, false}, Wall{300.0, 2.0f, true}}) {
        Inputs in;
        in.water = waterBlock(narrow);
        in.water.weather = glm::vec4(c.kind, 1.0f, 0.4f, -0.2f);
        in.depth = depthImage(narrow, plane(narrow.eye, narrow.eye + glm::dvec3(c.distance, 0, 0), {-1, 0, 0}));
        in.colour = colours(narrow);
        const int changed = changedPixels(renderAtmosphere(narrow, in), in.colour);
        if (c.changed)
            EXPECT_GT(changed, 0) << "wall at " << c.distance;
        else
            EXPECT_EQ(changed, 0) << "wall at " << c.distance << " kind " << c.kind;
    }
}

TEST(AtmosphereGlsl, PrecipitationCompositesTheLayersFrontToBack) {
    QZ_REQUIRE_GL();
    const Shot s = levelShot();
    WaterBlock w = waterBlock(s);
    w.fogColor = glm::vec4(0.2f, 0.3f, 0.4f, 0.0f);
    const double light = 0.55 + 0.45 * std::clamp((0.3 * 0.2f + 0.59 * 0.3f + 0.11 * 0.4f) * 2.0, 0.0, 1.0);
    struct Case {
        bool snow;
        float amount;
        double density;   // the share of cells the layers are given
        glm::dvec3 colour; // of a streak or flake
    };
    const Case cases[] = {
        {false, 0.5f, 0.25 + 0.55 * 0.5, {0.70, 0.75, 0.80}},
        {true, 0.8f, 0.12 + 0.4 * 0.8, {0.92, 0.95, 1.0}},
    };
    for (const Case& c : cases) {
        w.weather = glm::vec4(c.snow ? 2.0f : 1.0f, c.amount, 0.3f, 0.0f);
        const std::vector<float> layers = renderLayers(s, w, 1e30f, c.snow, float(c.density), false);
        const std::vector<float> whole = renderLayers(s, w, 1e30f, c.snow, c.amount, true);
        double coverage = 0.0;
        for (size_t k = 0; k < s.pixels(); ++k) {
            glm::dvec4 acc(0.0);
            for (int i = 0; i < 4; ++i) {
                const double a = layers[4 * k + i];
                acc += glm::dvec4(c.colour * a, a) * (1.0 - acc.a);
            }
            const glm::dvec4 expected(glm::dvec3(acc) * light, acc.a);
            for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(whole[4 * k + ch], expected[ch], 1e-5) << k;
            coverage += acc.a;
        }
        EXPECT_GT(coverage, 0.0) << "snow " << c.snow;
    }
}

TEST(AtmosphereGlsl, SnowStaysSharpWhereTheAzimuthWraps) {
    QZ_REQUIRE_GL();
    // Rays fanned around the -x axis; the azimuth jumps from -π to π
    // between columns 32 and 33, inside one 2 × 2 quad.
    const int width = 64, height = 32;
    const std::string main =
        "layout(location = 0) out vec4 oColor;\n"
        "void main() {\n"
        "    vec2 q = gl_FragCoord.xy - vec2(33.0, 16.0);\n"
        "    vec3 dir = normalize(vec3(-1.0, q * 0.01));\n"
        "    oColor = qzPrecipitation(dir, 1e30, true, 1.0);\n"
        "}\n";
    Inputs in;
    in.water.eye = glm::vec4(0.0f, 0.0f, 500.0f, kTime);
    in.water.weather = glm::vec4(2.0f, 1.0f, 0.0f, 0.0f);
    const std::vector<float> out = test::runFragment(harness(main), glRun(in, width, height), width, height);
    std::vector<double> column(width, 0.0);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) column[i] += out[4 * (size_t(j) * width + i) + 3] / height;
    double others = 0.0;
    for (int i = 0; i < width; ++i)
        if (i != 32 && i != 33) others += column[i] / (width - 2);
    EXPECT_GT(others, 0.0);
    EXPECT_LT(column[32], 3.0 * others + 0.02);
    EXPECT_LT(column[33], 3.0 * others + 0.02);
}

} // namespace
} // namespace qz::render
