#include "render/GlRun.h"
#include "render/WaterGlsl.h"
#include "render/Glslang.h"

#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"
#include "render/water/WaterBlock.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qz::render {
namespace {

// What the post pass's atmosphere text defines for the under-water text.
constexpr const char* kPhase =
    "float qzPhase(float cosT, float g) {\n"
    "    return (1.0 - g * g) / (12.566371 * pow(max(1.0 + g * g - 2.0 * g * cosT, 1e-4), 1.5));\n"
    "}\n";

// -V predefines VULKAN.
constexpr const char* kVulkanOptions = "-V --target-env vulkan1.3 -o /dev/null";

std::string underwaterText() {
    return expandGlslIncludes(std::string(sharedShaderSource("underwater.glsl")));
}

std::vector<uint8_t> bytesOf(const WaterBlock& block) {
    std::vector<uint8_t> bytes(sizeof(WaterBlock));
    std::memcpy(bytes.data(), &block, sizeof(WaterBlock));
    return bytes;
}

// ---------------------------------------------------------------------------
// Sources and compilation

TEST(CausticsGlsl, SourcesHaveTheSharedShape) {
    const std::string_view caustics = sharedShaderSource("shaders/caustics.glsl");
    const std::string_view underwater = sharedShaderSource("underwater.glsl");
    for (std::string_view text : {caustics, underwater}) EXPECT_EQ(text.find("#version"), std::string_view::npos);
    EXPECT_NE(caustics.find("#include \"shaders/waves.glsl\"\n"), std::string_view::npos);
    EXPECT_NE(caustics.find("float qzSunShadowVisibility(vec3 p);"), std::string_view::npos);
    EXPECT_NE(underwater.find("#include \"shaders/caustics.glsl\"\n"), std::string_view::npos);
    EXPECT_NE(underwater.find("float qzPhase(float cosT, float g);"), std::string_view::npos);
    const std::string clipMacros =
        "#ifndef QZ_CLIP_MACROS\n#define QZ_CLIP_MACROS\n#ifdef VULKAN\n"
        "#define QZ_NDC_Y(uv) (1.0 - 2.0 * (uv).y)\n#define QZ_NDC_Z(d) (d)\n"
        "#define QZ_UV_Y(y) (0.5 - 0.5 * (y))\n#define QZ_VERTEX_ID gl_VertexIndex\n#else\n"
        "#define QZ_NDC_Y(uv) (2.0 * (uv).y - 1.0)\n#define QZ_NDC_Z(d) (2.0 * (d) - 1.0)\n"
        "#define QZ_UV_Y(y) (0.5 + 0.5 * (y))\n#define QZ_VERTEX_ID gl_VertexID\n#endif\n#endif\n";
    EXPECT_NE(underwater.find(clipMacros), std::string_view::npos);
    // The water block from its one source, in the post pass's set.
    EXPECT_NE(underwater.find("#define QZ_WATER_SET 1\n#include \"shaders/water_block.glsl\"\n"),
              std::string_view::npos);
    // Expanded, nothing is left to include and the waves come in once.
    const std::string expanded = underwaterText();
    EXPECT_EQ(expanded.find("#include"), std::string::npos);
    EXPECT_NE(expanded.find("#define QZ_WAVES_GLSL"), std::string::npos);
}

TEST(CausticsGlsl, CompilesForBothBackEnds) {
    // The water pass's use: every caustics function from a fragment shader.
    const std::string causticsMain =
        "float qzSunShadowVisibility(vec3 p) { return p.z > 0.0 ? 1.0 : 0.5; }\n"
        "layout(location = 0) in vec3 vP;\n"
        "layout(location = 0) out vec4 oColor;\n"
        "void main() {\n"
        "    float t = w.eye.w;\n"
        "    bool fft = qzCausticOcean();\n"
        "    vec2 g = qzCausticSlope(vP.xy, t, 4.0, 6) + qzCausticSlopeBase(vP.xy, t, 4.0, 6, fft);\n"
        "    mat2 H = qzCausticHessian(vP.xy, g, t, 4.0, 6);\n"
        "    vec3 r = qzCausticRipples(vP.xy) + kIorRgb + kOceanCaustic;\n"
        "    float f = qzFocus(H, qzFocusLength(vP.z), 0.1) + kCausticChop + kCausticSwell;\n"
        "    vec3 k = qzFocusRgb(H, qzFocusLengths(vP.z), 0.1) + qzCausticFocus(vP.xy, vP.z, 8.0, 1);\n"
        "    vec3 l = qzCausticLight(vP, cross(dFdx(vP), dFdy(vP)), vP.z, 2.0) * qzCausticDownwelling(vP.z);\n"
        "    oColor = vec4(r + k + l + vec3(f, g), 1.0);\n"
        "}\n";
    // The post pass's use: the entry point and every helper.
    const std::string underwaterMain =
        std::string("float qzSunShadowVisibility(vec3 p) { return p.z > 0.0 ? 1.0 : 0.5; }\n") + kPhase +
        "layout(location = 0) out vec4 oColor;\n"
        "void main() {\n"
        "    vec2 uv = gl_FragCoord.xy * w.screen.zw;\n"
        "    vec3 c = vec3(0.25, 0.5, 0.75);\n"
        "    vec3 r = qzUnderwater(c, uv) + qzCaustics(c, uv) + qzWaterPass(c, uv) + qzShafts(c, uv) + qzRays(c, uv);\n"
        "    r += qzPresetHue(c) + qzWorld(uv, 0.5, w.invViewProj) + qzQuadMean(c);\n"
        "    oColor = vec4(r, qzShaftGroups(uv, w.eye.w) + qzRayTexel(ivec2(uv * 50.0)));\n"
        "}\n";
    struct Case {
        const char* what;
        bool vulkan;
        std::string text;
    };
    const std::string caustics = "#include \"shaders/caustics.glsl\"\n";
    const Case cases[] = {
        {"caustics, OpenGL", false, "#version 460\n" + test::waterPassDeclarations(false) + caustics + causticsMain},
        {"caustics, Vulkan", true, "#version 460\n" + test::waterPassDeclarations(true) + caustics + causticsMain},
        {"underwater, OpenGL", false, "#version 460\n" + underwaterText() + underwaterMain},
        {"underwater, Vulkan", true, "#version 460\n" + underwaterText() + underwaterMain},
    };
    for (const Case& c : cases) {
        const std::string text = expandGlslIncludes(c.text);
        const test::GlslangResult r = test::compileGlsl(c.vulkan ? kVulkanOptions : "", "x.frag", text);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.output;
    }
}

// ---------------------------------------------------------------------------
// qzFocus

double focusRef(double h00, double h01, double h11, double c, double e) {
    const double det = (1.0 + c * h00) * (1.0 + c * h11) - c * c * h01 * h01;
    const double i = std::sqrt((1.0 + e * e) / (det * det + e * e));
    return i * (4.0 / 3.0) / (1.0 + i / 3.0);
}

// A compute run of the caustics with the water pass's bindings; `body`
// runs once per invocation i with qzIn, qzOut and the uniform uShadow (the
// sun visibility the caustics see).
std::string causticsCompute(const std::string& body) {
    return "#version 460\nlayout(local_size_x = 1) in;\n" + std::string(test::kGlRunBuffers) +
           test::waterPassDeclarations(false) + "layout(location = 0) uniform float uShadow;\n" +
           expandGlslIncludes("#include \"shaders/caustics.glsl\"\n") +
           "float qzSunShadowVisibility(vec3 p) { return uShadow; }\n"
           "void main() {\n    int i = int(gl_GlobalInvocationID.x);\n" +
           body + "}\n";
}

test::GlRun causticsRun(const WaterBlock& block, float shadow) {
    test::GlRun run;
    run.blocks.push_back({4, bytesOf(block)});
    test::GlTexture ripples;
    ripples.unit = 7;
    ripples.data.assign(4, 0.0f);
    test::GlTexture ocean;
    ocean.unit = 12;
    ocean.layers = 9;
    ocean.data.assign(4 * 9, 0.0f);
    run.textures = {ripples, ocean};
    run.uniforms.push_back({0, {shadow}, {}});
    return run;
}

TEST(CausticsGlsl, FocusKeepsFlatLightAndSaturatesTowardFour) {
    QZ_REQUIRE_GL();
    struct Case {
        const char* what;
        float h00, h01, h11, c, e;
    };
    const Case cases[] = {
        {"flat, short focus", 0.0f, 0.0f, 0.0f, 10.0f, 0.025f},
        {"flat, long focus", 0.0f, 0.0f, 0.0f, 1000.0f, 0.5f},
        {"flat, no softening", 0.0f, 0.0f, 0.0f, 250.0f, 0.0f},
        {"converging trough", -5e-4f, 1e-4f, -3e-4f, 800.0f, 0.15f},
        {"diverging crest", 4e-4f, 0.0f, 6e-4f, 800.0f, 0.15f},
        {"near the fold", -1e-3f, 0.0f, 0.0f, 999.0f, 0.025f},
        {"at the fold, little softening", -1e-3f, 0.0f, 0.0f, 1000.0f, 1e-4f},
        {"saddle", 6e-4f, 2e-4f, -6e-4f, 1000.0f, 0.3f},
    };
    test::GlRun run = causticsRun(WaterBlock{}, 1.0f);
    for (const Case& c : cases) run.input.insert(run.input.end(), {c.h00, c.h01, c.h11, c.c, c.e});
    const std::string shader = causticsCompute(
        "    int b = 5 * i;\n"
        "    mat2 H = mat2(qzIn[b], qzIn[b + 1], qzIn[b + 1], qzIn[b + 2]);\n"
        "    qzOut[i] = qzFocus(H, qzIn[b + 3], qzIn[b + 4]);\n");
    const std::vector<float> out = test::runCompute(shader, run, std::size(cases), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const double ref = focusRef(c.h00, c.h01, c.h11, c.c, c.e);
        EXPECT_NEAR(out[i], ref, 1e-5 * ref) << c.what;
        EXPECT_GT(out[i], 0.0f) << c.what;
        EXPECT_LE(out[i], 4.0f) << c.what;
        if (c.h00 == 0.0f && c.h01 == 0.0f && c.h11 == 0.0f) {
            EXPECT_EQ(out[i], 1.0f) << c.what;
        }
    }
    EXPECT_GT(out[6], 3.99f) << "a fold saturates toward 4";
    EXPECT_LT(out[4], 1.0f) << "a crest spreads the light";
    EXPECT_GT(out[3], 1.0f) << "a trough gathers it";
}

// ---------------------------------------------------------------------------
// qzCausticLight against a double-precision reference. On a sea drawn with
// an FFT ocean whose cascades are all zero, the caustic slope is the game's
// sea waves alone (times kCausticSwell), so the whole light follows from
// the definitions in closed form.

struct LightCase {
    glm::vec3 p;
    glm::vec3 n;
    float h;
    float footprint;
};

const std::array<LightCase, 6> kLightCases{{
    {{500.0f, 300.0f, -800.0f}, {0.0f, 0.0f, 1.0f}, 800.0f, 2.0f},
    {{-1200.0f, 2500.0f, -3000.0f}, {0.2f, -0.1f, 1.0f}, 3000.0f, 10.0f},
    {{4000.0f, -700.0f, -150.0f}, {0.0f, 0.0f, -3.0f}, 150.0f, 0.5f}, // faces away: turned to the eye
    {{250.0f, 250.0f, -20000.0f}, {0.0f, 0.0f, 5.0f}, 20000.0f, 30.0f}, // footprint fade
    {{-3000.0f, -3000.0f, -6000.0f}, {0.6f, 0.5f, 1.0f}, 6000.0f, 1.0f}, // grazing the refracted sun
    {{1800.0f, -2400.0f, -1500.0f}, {-0.1f, 0.1f, 1.0f}, 1500.0f, 4.0f},
}};

WaterBlock seaBlock(glm::vec3 towardSun, bool preset) {
    WaterBlock b; // tall, long waves that focus visibly
    b.eye = {100.0f, -200.0f, 1000.0f, 3.5f};
    b.sunDir = glm::vec4(glm::normalize(towardSun), 1.0f);
    b.sunColor = {1.0f, 0.9f, 0.7f, 0.8f};
    b.fogRange = {1000.0f, 30000.0f, 1.0f, 1.0f};
    b.seaWaves = glm::mat4(glm::vec4(0.0021f, 0.0011f, 0.0f, 0.0f), glm::vec4(0.0013f, -0.0029f, 0.0f, 0.0f),
                           glm::vec4(0.3f, 1.7f, 0.0f, 0.0f), glm::vec4(900.0f, 300.0f, 0.0f, 0.0f));
    b.ocean[0] = {1.0f, 0.0f, 128.0f, 1.0f};
    b.ocean[1] = {69600.0f, 8120.0f, 3277.0f, 1.0f};
    if (preset) {
        // The "clear" preset's extinction and downwelling.
        b.optics[0] = {0.00034f, 0.0000565f, 0.0000092f, 1.0f};
        b.optics[2] = glm::vec4(0.34f * 0.22f, 0.0565f * 0.34f, 0.0092f * 0.48f, 0.0f) / 1160.0f;
    }
    return b;
}

double smooth(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

glm::dvec2 seaSlopeRef(const WaterBlock& b, glm::dvec2 q) {
    glm::dvec2 s(0.0);
    for (int i = 0; i < 4; ++i) {
        const double arg = q.x * b.seaWaves[0][i] + q.y * b.seaWaves[1][i] + b.seaWaves[2][i];
        const double a = b.seaWaves[3][i] * std::sin(arg);
        s -= glm::dvec2(a * b.seaWaves[0][i], a * b.seaWaves[1][i]);
    }
    return 0.3 * s; // kCausticSwell
}

glm::dvec3 causticLightRef(const WaterBlock& b, const LightCase& c, double shadow) {
    const glm::dvec3 sun = glm::dvec3(b.sunDir);
    // Snell's law: the horizontal part shrinks by the index, the rest is up.
    const glm::dvec2 lxy = glm::dvec2(sun) / 1.334;
    const glm::dvec3 l(lxy, std::sqrt(1.0 - glm::dot(lxy, lxy)));
    glm::dvec3 n = glm::normalize(glm::dvec3(c.n));
    if (glm::dot(n, glm::dvec3(b.eye) - glm::dvec3(c.p)) < 0.0) n = -n;
    const double h = c.h;
    const double path = h / l.z;
    const double deep = 1.0 - std::exp(-h / 8000.0);
    double amount = b.sunColor.w * (1.0 + (0.6 - 1.0) * deep) * smooth(0.15, 0.7, glm::dot(n, l)) *
                    (1.0 - smooth(25.0, 60.0, c.footprint));
    if (amount <= 0.002) return glm::dvec3(1.0);
    amount *= shadow;
    const double focal = 0.25 * std::min(path, 4000.0);
    const double e = 0.025 + 0.5 * deep;
    const double blur = std::max({0.005 * path, 1.5 * c.footprint, 4.0});
    const glm::dvec2 entry = glm::dvec2(c.p) + lxy * path;
    const glm::dvec2 s = entry - focal * seaSlopeRef(b, entry);
    const glm::dvec2 g = seaSlopeRef(b, s);
    const glm::dvec2 gx = (seaSlopeRef(b, s + glm::dvec2(blur, 0.0)) - g) / blur;
    const glm::dvec2 gy = (seaSlopeRef(b, s + glm::dvec2(0.0, blur)) - g) / blur;
    const double h01 = 0.5 * (gx.y + gy.x);
    const glm::dvec3 ior(1.331, 1.334, 1.339);
    const glm::dvec3 tint = glm::dvec3(b.sunColor) / std::max({double(b.sunColor.r), double(b.sunColor.g),
                                                               double(b.sunColor.b), 1e-3});
    glm::dvec3 out;
    for (int ch = 0; ch < 3; ++ch) {
        double k = focusRef(gx.x, h01, gy.y, (1.0 - 1.0 / ior[ch]) * std::min(path, 4000.0), e);
        k = std::max(k, 0.5 + 0.5 * k);
        const double down = b.optics[0].w > 0.5 ? std::exp(-b.optics[2][ch] * std::min(path, 1e5)) : 1.0;
        out[ch] = 1.0 + 0.35 * amount * tint[ch] * down * (k - 1.0);
    }
    return out;
}

// qzCausticLight of every case, three floats each.
std::vector<float> causticLight(const WaterBlock& block, float shadow, std::span<const LightCase> cases) {
    test::GlRun run = causticsRun(block, shadow);
    for (const LightCase& c : cases)
        run.input.insert(run.input.end(), {c.p.x, c.p.y, c.p.z, c.n.x, c.n.y, c.n.z, c.h, c.footprint});
    const std::string shader = causticsCompute(
        "    int b = 8 * i;\n"
        "    vec3 p = vec3(qzIn[b], qzIn[b + 1], qzIn[b + 2]);\n"
        "    vec3 n = vec3(qzIn[b + 3], qzIn[b + 4], qzIn[b + 5]);\n"
        "    vec3 k = qzCausticLight(p, n, qzIn[b + 6], qzIn[b + 7]);\n"
        "    qzOut[3 * i] = k.r; qzOut[3 * i + 1] = k.g; qzOut[3 * i + 2] = k.b;\n");
    return test::runCompute(shader, run, 3 * cases.size(), uint32_t(cases.size()));
}

TEST(CausticsGlsl, LightMatchesReferenceOnSeaWaves) {
    QZ_REQUIRE_GL();
    struct Sun {
        const char* what;
        glm::vec3 toward;
        bool preset;
    };
    const Sun suns[] = {
        {"overhead sun: path = h, entry straight above", {0.0f, 0.0f, 1.0f}, false},
        {"overhead sun with a preset", {0.0f, 0.0f, 1.0f}, true},
        {"sun from the south-east", {0.3f, -0.2f, 0.93f}, false},
        {"low sun from the west with a preset", {-0.6f, 0.1f, 0.45f}, true},
    };
    double largest = 0.0;
    for (const Sun& sun : suns) {
        const WaterBlock block = seaBlock(sun.toward, sun.preset);
        const std::vector<float> out = causticLight(block, 1.0f, kLightCases);
        for (size_t i = 0; i < kLightCases.size(); ++i) {
            const glm::dvec3 ref = causticLightRef(block, kLightCases[i], 1.0);
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_NEAR(out[3 * i + ch], ref[ch], 5e-6 + 1e-3 * std::abs(ref[ch] - 1.0))
                    << sun.what << ", case " << i << ", channel " << ch;
                largest = std::max(largest, std::abs(ref[ch] - 1.0));
            }
        }
    }
    EXPECT_GT(largest, 0.05) << "the cases should focus visibly";
}

TEST(CausticsGlsl, LightIsExactlyOneWithoutCaustics) {
    QZ_REQUIRE_GL();
    struct Case {
        const char* what;
        WaterBlock block;
        LightCase at;
    };
    const LightCase lit = kLightCases[0];
    WaterBlock sunOff = seaBlock({0.3f, -0.2f, 0.93f}, false);
    sunOff.sunColor = {1.0f, 1.0f, 1.0f, 0.0f};
    const WaterBlock sunLow = seaBlock({0.9f, 0.0f, 0.04f}, false);
    // No sea, no FFT ocean, no wave field: only the detail layers, which a
    // point this deep sees fully filtered away.
    WaterBlock flat = seaBlock({0.3f, -0.2f, 0.93f}, true);
    flat.seaWaves = glm::mat4(0.0f);
    flat.ocean = {};
    const WaterBlock sea = seaBlock({0.3f, -0.2f, 0.93f}, false);
    const Case cases[] = {
        {"sun off", sunOff, lit},
        {"sun below 0.05", sunLow, lit},
        {"flat water", flat, {{700.0f, -300.0f, -60000.0f}, {0.0f, 0.0f, 1.0f}, 60000.0f, 3.0f}},
        {"flat water, overhead sun",
         [&] {
             WaterBlock b = flat;
             b.sunDir = {0.0f, 0.0f, 1.0f, 1.0f};
             return b;
         }(),
         {{-900.0f, 100.0f, -58500.0f}, {0.1f, 0.0f, 1.0f}, 58500.0f, 1.0f}},
        {"at the surface", sea, {lit.p, lit.n, 0.0f, lit.footprint}},
        {"above the water", sea, {lit.p, lit.n, -25.0f, lit.footprint}},
        {"no normal", sea, {lit.p, {0.0f, 0.0f, 0.0f}, lit.h, lit.footprint}},
        {"pixel footprint too wide", sea, {lit.p, lit.n, lit.h, 60.0f}},
        {"facing away from the sun", sea, {lit.p, {-1.0f, 0.0f, 0.05f}, lit.h, lit.footprint}},
    };
    for (const Case& c : cases) {
        const std::vector<float> out = causticLight(c.block, 1.0f, std::span(&c.at, 1));
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(out[size_t(ch)], 1.0f) << c.what << ", channel " << ch;
    }
    // The same sea lights the point of the first cases.
    const std::vector<float> control = causticLight(sea, 1.0f, std::span(&lit, 1));
    EXPECT_NE(control[0], 1.0f);
}

TEST(CausticsGlsl, ShadowTakesTheCausticsAway) {
    QZ_REQUIRE_GL();
    const WaterBlock block = seaBlock({0.3f, -0.2f, 0.93f}, false);
    const std::vector<float> full = causticLight(block, 1.0f, kLightCases);
    const std::vector<float> shadowed = causticLight(block, 0.0f, kLightCases);
    const std::vector<float> half = causticLight(block, 0.5f, kLightCases);
    bool anyLit = false;
    for (size_t i = 0; i < full.size(); ++i) {
        EXPECT_EQ(shadowed[i], 1.0f) << i;
        EXPECT_NEAR(half[i], 1.0f + 0.5f * (full[i] - 1.0f), 1e-5f) << i;
        anyLit = anyLit || std::abs(full[i] - 1.0f) > 0.01f;
    }
    EXPECT_TRUE(anyLit);
}

// ---------------------------------------------------------------------------
// underwater.glsl on the post pass's bindings

// A post-pass fragment shader around the under-water text: `body` runs per
// pixel with uv; uShadow is the sun visibility the caustics and shafts see.
std::string postShader(const std::string& body) {
    return "#version 460\n" + std::string(test::kGlRunBuffers) + underwaterText() +
           "layout(location = 0) uniform float uShadow;\n"
           "float qzSunShadowVisibility(vec3 p) { return uShadow; }\n" +
           kPhase +
           "layout(location = 0) out vec4 oColor;\n"
           "void main() {\n"
           "    vec2 uv = gl_FragCoord.xy * w.screen.zw;\n"
           "    int pixel = int(gl_FragCoord.y) * int(w.screen.x) + int(gl_FragCoord.x);\n" +
           body + "}\n";
}

test::GlRun postRun(const WaterBlock& block, float shadow, const std::vector<float>& depth, int width, int height) {
    test::GlRun run;
    run.blocks.push_back({4, bytesOf(block)});
    test::GlTexture depthTexture;
    depthTexture.unit = 6;
    depthTexture.width = width;
    depthTexture.height = height;
    for (float d : depth) depthTexture.data.insert(depthTexture.data.end(), {d, 0.0f, 0.0f, 1.0f});
    test::GlTexture ripples;
    ripples.unit = 9;
    ripples.data.assign(4, 0.0f);
    test::GlTexture ocean;
    ocean.unit = 12;
    ocean.layers = 9;
    ocean.data.assign(4 * 9, 0.0f);
    run.textures = {depthTexture, ripples, ocean};
    run.uniforms.push_back({0, {shadow}, {}});
    return run;
}

// A camera `depth` units under a surface at z = 0, looking along +x
// slightly upward, with the matrices the post pass reads.
WaterBlock submergedView(int width, int height, float depth = 600.0f) {
    Camera cam;
    cam.position = {0.0f, 0.0f, -depth};
    cam.pitch = 0.2f;
    cam.yaw = 0.3f;
    cam.fovDeg = 70.0f;
    cam.zNear = 10.0f;
    cam.zFar = 40000.0f;
    WaterBlock b;
    b.viewProj = cam.projection(float(width) / float(height)) * cam.view();
    b.invViewProj = glm::inverse(b.viewProj);
    b.eye = glm::vec4(cam.position, 7.25f);
    b.screen = {float(width), float(height), 1.0f / float(width), 1.0f / float(height)};
    b.sunDir = glm::vec4(glm::normalize(glm::vec3(0.3f, -0.2f, 0.93f)), 1.0f);
    b.sunColor = {1.0f, 0.95f, 0.85f, 0.8f};
    b.fogColor = {0.1f, 0.3f, 0.35f, 1.0f};
    b.fogRange = {1000.0f, 30000.0f, 1.0f, 1.0f};
    b.detail = {0.0f, 0.0f, 34.8f, 1.0f};
    b.volumes[0] = {-50000.0f, -50000.0f, -20000.0f, 0.0f};
    b.volumes[1] = {50000.0f, 50000.0f, 0.0f, 0.0f};
    b.seaWaves = glm::mat4(glm::vec4(0.0021f, 0.0011f, 0.0f, 0.0f), glm::vec4(0.0013f, -0.0029f, 0.0f, 0.0f),
                           glm::vec4(0.3f, 1.7f, 0.0f, 0.0f), glm::vec4(60.0f, 25.0f, 0.0f, 0.0f));
    b.waterPass[0] = {0.3f, 0.6f, 0.65f, 0.35f};
    b.waterPass[1] = {0.05f, 0.2f, 0.25f, 9000.0f};
    b.waterPass[2] = {0.8f, 0.6f, 0.0f, 0.0f};
    for (size_t i = 0; i < b.rays.size(); ++i) b.rays[i] = glm::uvec4(0x80402010u + uint32_t(i) * 0x01030507u);
    return b;
}

// Depth-buffer values of a scene: a mix of sky, near and far surfaces.
std::vector<float> sceneDepths(int width, int height) {
    const float values[] = {0.93f, 0.999999f, 0.985f, 0.9995f, 0.97f, 1.0f, 0.9992f};
    std::vector<float> d(size_t(width) * size_t(height));
    for (size_t i = 0; i < d.size(); ++i) d[i] = values[(i * 5 + i / size_t(width)) % std::size(values)];
    return d;
}

TEST(UnderwaterGlsl, LeavesTheColourBitForBitWhenNothingIsUnderWater) {
    QZ_REQUIRE_GL();
    constexpr int kW = 16, kH = 12;
    WaterBlock above = submergedView(kW, kH);
    above.fogColor.w = 0.0f;
    above.waterPass[2] = glm::vec4(0.0f);
    WaterBlock calm = submergedView(kW, kH);
    calm.sunColor = {1.0f, 1.0f, 1.0f, 0.0f};
    calm.waterPass[2] = glm::vec4(0.0f);
    calm.detail.w = 0.0f;
    struct Case {
        const char* what;
        WaterBlock block;
        bool unchanged;
    };
    const Case cases[] = {
        {"camera above water, no water pass", above, true},
        {"submerged without sun, volumes or water pass", calm, true},
        {"submerged with the water pass (control)", submergedView(kW, kH), false},
    };
    // An arbitrary colour per pixel, every mantissa bit in use.
    const std::string shader = postShader(
        "    vec3 c = fract(sin(vec3(gl_FragCoord.xy, 1.0).xyx * vec3(12.9898, 78.233, 37.719)) * 43758.5453);\n"
        "    qzOut[3 * pixel] = c.r; qzOut[3 * pixel + 1] = c.g; qzOut[3 * pixel + 2] = c.b;\n"
        "    oColor = vec4(qzUnderwater(c, uv), 1.0);\n");
    for (const Case& c : cases) {
        std::vector<float> in;
        const std::vector<float> pixels =
            test::runFragment(shader, postRun(c.block, 1.0f, sceneDepths(kW, kH), kW, kH), kW, kH, 3 * kW * kH, &in);
        size_t same = 0;
        for (size_t i = 0; i < size_t(kW * kH); ++i)
            same += std::memcmp(&pixels[4 * i], &in[3 * i], 3 * sizeof(float)) == 0 ? 1 : 0;
        EXPECT_EQ(same, c.unchanged ? size_t(kW * kH) : 0u) << c.what;
    }
}

TEST(UnderwaterGlsl, RaysAreTheImageFilteredTopDown) {
    QZ_REQUIRE_GL();
    constexpr int kW = 100, kH = 80;
    WaterBlock block = submergedView(kW, kH);
    std::array<uint8_t, 2500> image{};
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t((i * 37 + (i / 50) * 11) & 255);
    block.rays = {};
    for (size_t i = 0; i < image.size(); ++i) block.rays[i >> 4][(i >> 2) & 3] |= uint32_t(image[i]) << (8 * (i & 3));
    block.waterPass[2].y = 0.75f;
    const std::vector<float> pixels = test::runFragment(
        postShader("    oColor = vec4(qzRays(vec3(0.125, 0.25, 0.5), uv), 1.0);\n"),
        postRun(block, 1.0f, std::vector<float>(kW * kH, 1.0f), kW, kH), kW, kH);
    const auto texel = [&](int x, int y) {
        return image[size_t(std::clamp(y, 0, 49) * 50 + std::clamp(x, 0, 49))] / 255.0;
    };
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Rows read back bottom first; image rows run top-down.
            const double u = (x + 0.5) / kW, v = 1.0 - (y + 0.5) / kH;
            const double px = u * 50.0 - 0.5, py = v * 50.0 - 0.5;
            const int ix = int(std::floor(px)), iy = int(std::floor(py));
            const double fx = px - ix, fy = py - iy;
            const double value = (texel(ix, iy) * (1 - fx) + texel(ix + 1, iy) * fx) * (1 - fy) +
                                 (texel(ix, iy + 1) * (1 - fx) + texel(ix + 1, iy + 1) * fx) * fy;
            const float* p = &pixels[4 * size_t(y * kW + x)];
            ASSERT_NEAR(p[0], 0.125 + 0.75 * value, 1e-4) << x << ", " << y;
            ASSERT_NEAR(p[2] - p[0], 0.375, 1e-5) << "the same light on every channel";
        }
    }
}

TEST(UnderwaterGlsl, QuadMeanAveragesTheTwoByTwoQuad) {
    QZ_REQUIRE_GL();
    constexpr int kW = 8, kH = 6;
    const std::vector<float> pixels = test::runFragment(
        postShader("    vec2 f = floor(gl_FragCoord.xy);\n"
                   "    oColor = vec4(qzQuadMean(vec3(3.0 * f.x + 17.0 * f.y, f.x * f.x, f.x * f.y)), 1.0);\n"),
        postRun(submergedView(kW, kH), 1.0f, std::vector<float>(kW * kH, 1.0f), kW, kH), kW, kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            glm::dvec3 mean(0.0);
            for (int qy = y & ~1; qy <= (y | 1); ++qy)
                for (int qx = x & ~1; qx <= (x | 1); ++qx)
                    mean += glm::dvec3(3.0 * qx + 17.0 * qy, qx * qx, qx * qy) / 4.0;
            const float* p = &pixels[4 * size_t(y * kW + x)];
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[ch], mean[ch], 1e-4) << x << ", " << y << ", " << ch;
        }
    }
}

// The water pass from its definition, in double precision.
glm::dvec3 waterPassRef(const WaterBlock& b, glm::dvec3 c, glm::dvec2 uv, double depth) {
    const glm::dmat4 inv(b.invViewProj);
    const auto world = [&](double d) {
        const glm::dvec4 q = inv * glm::dvec4(2.0 * uv.x - 1.0, 2.0 * uv.y - 1.0, 2.0 * d - 1.0, 1.0);
        return glm::dvec3(q) / q.w;
    };
    const glm::dvec3 eye(b.eye);
    const double up = std::clamp(0.5 + 0.5 * glm::normalize(world(1.0) - eye).z, 0.0, 1.0);
    const glm::dvec3 col = glm::mix(glm::dvec3(b.waterPass[1]), glm::dvec3(b.waterPass[0]), up);
    glm::dvec3 q = world(depth);
    const double surf = b.volumes[1].z;
    if (b.fogColor.w > 0.5 && b.detail.w > 0.5 && eye.z < surf && q.z > surf)
        q = eye + (q - eye) * ((surf - eye.z) / (q.z - eye.z));
    const double viewZ = (glm::dmat4(b.viewProj) * glm::dvec4(q, 1.0)).w;
    if (b.optics[0].w > 0.5) {
        const double lum = glm::dot(glm::pow(col, glm::dvec3(2.2)), glm::dvec3(0.2126, 0.7152, 0.0722));
        const glm::dvec3 hue = glm::pow(glm::dvec3(b.optics[1]) * lum, glm::dvec3(1.0 / 2.2));
        glm::dvec3 out;
        for (int ch = 0; ch < 3; ++ch) {
            const double a = 1.0 - (1.0 - b.waterPass[0].w) * std::exp(-b.optics[0][ch] * std::min(viewZ, 1e5));
            out[ch] = glm::mix(c[ch], hue[ch], std::clamp(a * b.waterPass[2].x, 0.0, 1.0));
        }
        return out;
    }
    const double a = glm::mix(double(b.waterPass[0].w), 1.0, std::clamp(viewZ / b.waterPass[1].w, 0.0, 1.0)) *
                     b.waterPass[2].x;
    return glm::mix(c, col, std::clamp(a, 0.0, 1.0));
}

TEST(UnderwaterGlsl, WaterPassMatchesReference) {
    QZ_REQUIRE_GL();
    constexpr int kW = 16, kH = 12;
    WaterBlock plain = submergedView(kW, kH);
    WaterBlock preset = plain;
    preset.optics[0] = {0.00034f, 0.0000565f, 0.0000092f, 1.0f};
    preset.optics[1] = {0.08f, 1.05f, 1.2f, 0.0f};
    WaterBlock noVolumes = plain;
    noVolumes.detail.w = 0.0f; // fogged all the way, not only up to the surface
    const WaterBlock* blocks[] = {&plain, &preset, &noVolumes};
    const std::vector<float> depth = sceneDepths(kW, kH);
    const glm::dvec3 c(0.6, 0.4, 0.2);
    for (const WaterBlock* b : blocks) {
        const std::vector<float> pixels = test::runFragment(
            postShader("    oColor = vec4(qzWaterPass(vec3(0.6, 0.4, 0.2), uv), 1.0);\n"),
            postRun(*b, 1.0f, depth, kW, kH), kW, kH);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const size_t i = size_t(y * kW + x);
                const glm::dvec3 ref = waterPassRef(*b, c, {(x + 0.5) / kW, (y + 0.5) / kH}, depth[i]);
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(pixels[4 * i + size_t(ch)], ref[ch], 1e-4) << x << ", " << y << ", " << ch;
            }
        }
    }
}

TEST(UnderwaterGlsl, ShaftsNeedSunlitWater) {
    QZ_REQUIRE_GL();
    constexpr int kW = 16, kH = 12;
    // Deep down under tall waves the surface focuses the sun into shafts.
    WaterBlock block = submergedView(kW, kH, 2500.0f);
    block.seaWaves[3] = {400.0f, 150.0f, 0.0f, 0.0f};
    const std::string shader = postShader("    oColor = vec4(qzShafts(vec3(0.2, 0.3, 0.4), uv), 1.0);\n");
    const std::vector<float> depth = sceneDepths(kW, kH);
    const std::vector<float> shadowed = test::runFragment(shader, postRun(block, 0.0f, depth, kW, kH), kW, kH);
    const std::vector<float> lit = test::runFragment(shader, postRun(block, 1.0f, depth, kW, kH), kW, kH);
    const float base[3] = {0.2f, 0.3f, 0.4f};
    size_t brighter = 0;
    for (size_t i = 0; i < size_t(kW * kH); ++i) {
        for (size_t ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(shadowed[4 * i + ch], base[ch]) << "in shadow nothing is added, pixel " << i;
            EXPECT_GE(lit[4 * i + ch], base[ch]) << "shafts only add light, pixel " << i;
            // The soft clamp stays under the water's own colour.
            EXPECT_LE(lit[4 * i + ch] - base[ch], 0.15f * block.waterPass[0][int(ch)] + 1e-6f);
        }
        brighter += lit[4 * i + 1] > base[1] ? 1 : 0;
    }
    EXPECT_GT(brighter, 0u);
}

} // namespace
} // namespace qz::render
