#include "render/GlRun.h"
#include "render/Glslang.h"

#include "render/camera/Camera.h"
#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"
#include "render/water/WaterBlock.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using test::GlAttribute;
using test::GlRun;
using test::GlTexture;
using test::GlUniform;
using test::GlUniformBlock;

constexpr double kM = 290.0;
constexpr double kLambdaA = 2.0 * kM;
constexpr double kLambdaB = 1.4 * kM;
constexpr double kSeaUnit = kM;
constexpr double kSeaAmp = 0.45 * kM;
constexpr double kIor = 1.33;
constexpr double kF0 = 0.02;

std::string waterVert() { return expandGlslIncludes(std::string(sharedShaderSource("water.vert"))); }
std::string waterFrag() { return expandGlslIncludes(std::string(sharedShaderSource("water.frag"))); }

size_t count(const std::string& text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Compilation

// -V predefines VULKAN (as 100); a bare -DVULKAN would clash with it.
constexpr const char* kVulkan = "-V --target-env vulkan1.3 -DVULKAN=100 -o /dev/null";
constexpr const char* kVulkanRt = "-V --target-env vulkan1.3 -DVULKAN=100 -DQZ_RT -o /dev/null";

TEST(WaterSurfaceGlsl, ExpandsToOneCopyOfEachInclude) {
    for (const char* name : {"water.vert", "water.frag"}) {
        const std::string source(sharedShaderSource(name));
        EXPECT_TRUE(source.starts_with("#version 460\n")) << name;
        const std::string out = expandGlslIncludes(source);
        EXPECT_EQ(count(out, "#include"), 0u) << name;
        // The fragment shader names the waves itself and through the caustics:
        // the second copy is guarded away.
        EXPECT_EQ(count(out, "#define QZ_WAVES_GLSL"), std::string(name) == "water.frag" ? 2u : 1u) << name;
        const test::GlslangResult pre = test::compileGlsl("-E", name, out);
        ASSERT_EQ(pre.status, 0) << name << "\n" << pre.output;
        EXPECT_EQ(count(pre.output, "float qzSea("), 1u) << name;
        EXPECT_EQ(count(pre.output, "vec4 qzWaves("), 1u) << name;
    }
}

TEST(WaterSurfaceGlsl, CompilesForBothBackEnds) {
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = {
        {"water.vert", ""},
        {"water.frag", ""},
        {"water.vert", kVulkan},
        {"water.frag", kVulkan},
        {"water.frag", kVulkanRt},
    };
    for (const Case& c : cases) {
        const test::GlslangResult r =
            test::compileGlsl(c.options, c.name, expandGlslIncludes(std::string(sharedShaderSource(c.name))));
        EXPECT_EQ(r.status, 0) << c.name << " with '" << c.options << "'\n" << r.output;
    }
}

// ---------------------------------------------------------------------------
// CPU references written from the wave and surface definitions, in double.

double lattice(double x, double y) {
    const uint32_t qx = uint32_t(int32_t(std::floor(x)));
    const uint32_t qy = uint32_t(int32_t(std::floor(y)));
    uint32_t n = (qx * 1597334677u) ^ (qy * 3812015801u);
    n = (n ^ (n >> 15)) * 2246822519u;
    return double(n >> 8) / 16777216.0;
}

// Value noise: x = value, yz = gradient.
glm::dvec3 noiseD(glm::dvec2 p) {
    const glm::dvec2 i = glm::floor(p);
    const glm::dvec2 f = p - i;
    const glm::dvec2 u = f * f * (3.0 - 2.0 * f);
    const glm::dvec2 du = 6.0 * f * (1.0 - f);
    const double a = lattice(i.x, i.y), b = lattice(i.x + 1, i.y), c = lattice(i.x, i.y + 1),
                 d = lattice(i.x + 1, i.y + 1);
    const double k = a - b - c + d;
    return {a + (b - a) * u.x + (c - a) * u.y + k * u.x * u.y, du.x * (b - a + k * u.y), du.y * (c - a + k * u.x)};
}

// Four octaves at full weight (as the vertex shader evaluates them): height.
double fbmHeight(glm::dvec2 x) {
    double height = 0.0, total = 0.0, a = 0.5, f = 1.0;
    for (int i = 0; i < 4; ++i) {
        height += a * noiseD(x * f + glm::dvec2(17.3, 5.1) * double(i)).x;
        total += a;
        a *= 0.5;
        f *= 2.03;
    }
    return height / total;
}

double sea(glm::dvec2 p, double t, int iterations) {
    glm::dvec2 position = p / kSeaUnit;
    const double phaseShift = glm::length(position) * 0.1;
    double iter = 0.0, frequency = 1.0, timeMultiplier = 2.0, weight = 1.0, valueSum = 0.0, weightSum = 0.0;
    for (int i = 0; i < iterations; ++i) {
        const glm::dvec2 d(std::sin(iter), std::cos(iter));
        const double x = glm::dot(d, position) * frequency + t * timeMultiplier + phaseShift;
        const double wave = std::exp(std::sin(x) - 1.0);
        position += d * (-wave * std::cos(x)) * weight * 0.38;
        valueSum += wave * weight;
        weightSum += weight;
        weight *= 0.8;
        frequency *= 1.18;
        timeMultiplier *= 1.07;
        iter += 1232.399963;
    }
    return valueSum / weightSum;
}

// The game's sea waves: height offset at (x, y); columns c60, c61, c62, c63.
double seaWaves(const glm::mat4& waves, double x, double y) {
    double h = 0.0;
    for (int i = 0; i < 4; ++i)
        h -= waves[3][i] * (1.0 - std::cos(x * waves[0][i] + y * waves[1][i] + waves[2][i]));
    return h;
}

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The water block every test starts from: no fog, no caustics, no field,
// debug view 0, no detail.
WaterBlock baseBlock(const glm::mat4& viewProj, glm::vec3 eye, int width, int height) {
    WaterBlock b;
    b.viewProj = viewProj;
    b.invViewProj = glm::inverse(viewProj);
    b.eye = glm::vec4(eye, 7.25f);
    b.screen = glm::vec4(float(width), float(height), 1.0f / float(width), 1.0f / float(height));
    b.sunDir = glm::vec4(glm::normalize(glm::vec3(0.3f, 0.2f, 0.9f)), 1.0f);
    b.sunColor = glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
    b.fogColor = glm::vec4(0.5f, 0.6f, 0.7f, 0.0f);
    b.fogRange = glm::vec4(1.0e7f, 2.0e7f, 1.0f, 1.0f);
    b.ambient = glm::vec4(0.3f, 0.3f, 0.32f, 0.0f);
    b.detail = glm::vec4(0.0f, 0.0f, kWaterDetailAmplitude, 0.0f);
    return b;
}

GlTexture texture(int unit, int width, int height, int layers = 0) {
    GlTexture t;
    t.unit = unit;
    t.width = width;
    t.height = height;
    t.layers = layers;
    return t;
}

GlUniformBlock blockBytes(const WaterBlock& b) {
    GlUniformBlock out{4, std::vector<uint8_t>(sizeof(WaterBlock))};
    std::memcpy(out.bytes.data(), &b, sizeof(WaterBlock));
    return out;
}

GlUniform matrixUniform(int location, const glm::mat4& m) {
    const float* v = glm::value_ptr(m);
    return GlUniform{location, std::vector<float>(v, v + 16), {}};
}

// An FFT ocean texture (unit 12) whose swell and gravity layers hold the
// heights h0 and h1 (metres) everywhere.
GlTexture oceanTexture(float h0, float h1) {
    GlTexture t = texture(12, 2, 2, 9);
    t.data.assign(size_t(2 * 2 * 9 * 4), 0.0f);
    for (int texel = 0; texel < 4; ++texel) {
        t.data[size_t((0 * 4 + texel) * 4 + 2)] = h0;
        t.data[size_t((3 * 4 + texel) * 4 + 2)] = h1;
    }
    t.repeat = true;
    return t;
}

// ---------------------------------------------------------------------------
// Vertex displacement: a 16 x 16 grid of points drawn one per pixel through
// an orthographic top view, each pixel reading back the displaced world
// position and the sea flag.

constexpr int kGrid = 16;
constexpr double kCell = 37.3;
constexpr double kX0 = 1234.0;
constexpr double kY0 = -567.0;
constexpr double kRest = 500.0;

const char* kReadBackFs = "#version 460\n"
                          "layout(location = 0) in vec3 vWorld;\n"
                          "layout(location = 4) flat in float vSea;\n"
                          "layout(location = 0) out vec4 oColor;\n"
                          "void main() { oColor = vec4(vWorld, vSea); }\n";

glm::dvec2 gridPoint(int i, int j) { return {kX0 + (i + 0.5) * kCell, kY0 + (j + 0.5) * kCell}; }

struct VertexSetup {
    glm::mat4 waves{0.0f};
    float detailAmp = kWaterDetailAmplitude;
    bool ocean = false;
    float ocean0 = 0.0f; ///< swell height, metres
    float ocean1 = 0.0f; ///< gravity height, metres
    bool field = false;
};

constexpr float kOceanRms = 0.4f;
constexpr float kFieldHeight = 30.0f;
constexpr double kFieldSide = 4000.0;
const glm::dvec2 kFieldOrigin(kX0 + 300.0 - kFieldSide, kY0 - 2000.0);

// Draws the grid and returns (world xyz, sea flag) per point, row by row.
std::vector<glm::vec4> drawGrid(const VertexSetup& s) {
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(40.0f, -25.0f, float(kRest))) *
                            glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0, 0, 1)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 2.0f, 1.0f));
    const glm::mat4 toMesh = glm::inverse(model);
    std::vector<float> vertices;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const glm::dvec2 p = gridPoint(i, j);
            const glm::vec4 a = toMesh * glm::vec4(float(p.x), float(p.y), float(kRest), 1.0f);
            vertices.insert(vertices.end(), {a.x, a.y, a.z});
        }
    const glm::mat4 viewProj = glm::ortho(float(kX0), float(kX0 + kGrid * kCell), float(kY0),
                                          float(kY0 + kGrid * kCell), -1.0e5f, 1.0e5f);
    WaterBlock b = baseBlock(viewProj, glm::vec3(0.0f, 0.0f, 3000.0f), kGrid, kGrid);
    b.detail.z = s.detailAmp;
    GlRun run;
    if (s.ocean) {
        b.ocean[0] = glm::vec4(1.0f, 0.0f, 2.0f, kOceanRms);
        b.ocean[1] = glm::vec4(1000.0f, 800.0f, 300.0f, 1.0f);
        run.textures.push_back(oceanTexture(s.ocean0, s.ocean1));
    }
    if (s.field) {
        b.ripple = glm::vec4(float(kFieldOrigin.x), float(kFieldOrigin.y), float(kFieldSide / 8.0), 0.0f);
        b.rippleInfo = glm::vec4(8.0f, 1.0f, 0.0f, 0.0f);
        GlTexture t = texture(7, 8, 8);
        t.data.assign(size_t(8 * 8 * 4), kFieldHeight);
        t.linear = true;
        run.textures.push_back(t);
    }
    run.blocks.push_back(blockBytes(b));
    run.uniforms = {matrixUniform(0, model), matrixUniform(1, s.waves)};
    const GlAttribute position[] = {{0, 3}};
    const std::vector<float> pixels =
        test::runDraw(waterVert(), kReadBackFs, run, position, vertices, kGrid, kGrid, /*points=*/true);
    std::vector<glm::vec4> out;
    for (size_t k = 0; k + 3 < pixels.size(); k += 4)
        out.emplace_back(pixels[k], pixels[k + 1], pixels[k + 2], pixels[k + 3]);
    return out;
}

// Height of the displaced vertex before the wave field, from the
// definitions.
double expectedRestZ(const VertexSetup& s, glm::dvec2 p, double t) {
    double z = kRest + seaWaves(s.waves, p.x, p.y);
    const bool onSea = s.waves[3] != glm::vec4(0.0f);
    if (onSea && s.ocean) {
        z += (double(s.ocean0) + s.ocean1) * kM - 0.5 * kM * kOceanRms;
    } else {
        const glm::dmat2 rot(0.8, 0.6, -0.6, 0.8);
        const double h = 0.5 * (fbmHeight(p / kLambdaA + t * glm::dvec2(0.10, 0.02)) +
                                fbmHeight(rot * p / kLambdaB + t * glm::dvec2(-0.04, 0.12)));
        z += s.detailAmp * (h - 0.5);
        if (onSea) z += kSeaAmp * (sea(p, t, 12) - 0.47);
    }
    return std::min(z, kRest);
}

double fieldLift(glm::dvec2 p) {
    const glm::dvec2 uv = (p - kFieldOrigin) / kFieldSide;
    const double edge = std::min(std::min(uv.x, uv.y), std::min(1.0 - uv.x, 1.0 - uv.y));
    return smoothstep(0.0, 0.04, edge) * kFieldHeight;
}

glm::mat4 someSeaWaves() {
    glm::mat4 waves(0.0f);
    waves[0] = glm::vec4(0.0105f, -0.004f, 0.0f, 0.0f); // c60: x wave numbers
    waves[1] = glm::vec4(0.003f, 0.0091f, 0.0f, 0.0f);  // c61: y wave numbers
    waves[2] = glm::vec4(0.4f, 1.3f, 0.0f, 0.0f);       // c62: phases
    waves[3] = glm::vec4(20.0f, 12.0f, 0.0f, 0.0f);     // c63: amplitudes
    return waves;
}

TEST(WaterSurfaceVertex, DisplacementStaysAtOrBelowRest) {
    QZ_REQUIRE_GL();
    struct Case {
        const char* what;
        VertexSetup setup;
    };
    const glm::mat4 waves = someSeaWaves();
    const Case cases[] = {
        {"flat water: detail layers only", {}},
        {"flat water ignores the FFT ocean", {.ocean = true, .ocean0 = -2.0f, .ocean1 = -1.0f}},
        {"sea: game waves, detail layers, procedural sea", {.waves = waves}},
        {"sea on the FFT ocean", {.waves = waves, .ocean = true, .ocean0 = -0.2f, .ocean1 = -0.1f}},
        {"sea on an FFT ocean above rest is clamped", {.waves = waves, .ocean = true, .ocean0 = 0.5f, .ocean1 = 0.4f}},
        {"sea without detail amplitude", {.waves = waves, .detailAmp = 0.0f}},
    };
    for (const Case& c : cases) {
        const std::vector<glm::vec4> got = drawGrid(c.setup);
        ASSERT_EQ(got.size(), size_t(kGrid * kGrid)) << c.what;
        const bool sea = c.setup.waves[3] != glm::vec4(0.0f);
        // The procedural sea's dozen chained sines and exponentials carry the
        // driver's single-precision error (a few thousandths of its height).
        const double tolerance = sea && !c.setup.ocean ? 0.3 : 0.05;
        int lowered = 0;
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                const glm::dvec2 p = gridPoint(i, j);
                const glm::vec4 v = got[size_t(j * kGrid + i)];
                EXPECT_NEAR(v.x, p.x, 0.01) << c.what;
                EXPECT_NEAR(v.y, p.y, 0.01) << c.what;
                EXPECT_LE(v.z, kRest + 1e-3) << c.what << " at " << i << ", " << j;
                EXPECT_NEAR(v.z, expectedRestZ(c.setup, p, 7.25), tolerance) << c.what << " at " << i << ", " << j;
                EXPECT_EQ(v.w, sea ? 1.0f : 0.0f) << c.what;
                if (v.z < kRest - 1.0) ++lowered;
            }
        // Every case but the clamped ocean moves the surface visibly.
        if (std::string(c.what).find("clamped") == std::string::npos) {
            EXPECT_GT(lowered, kGrid) << c.what;
        }
    }
}

TEST(WaterSurfaceVertex, WaveFieldIsAddedAfterTheClamp) {
    QZ_REQUIRE_GL();
    const glm::mat4 waves = someSeaWaves();
    const VertexSetup setups[] = {
        {.field = true},
        {.waves = waves, .ocean = true, .ocean0 = 0.5f, .ocean1 = 0.4f, .field = true},
    };
    for (const VertexSetup& s : setups) {
        const std::vector<glm::vec4> got = drawGrid(s);
        ASSERT_EQ(got.size(), size_t(kGrid * kGrid));
        int faded = 0, raised = 0;
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                const glm::dvec2 p = gridPoint(i, j);
                const double lift = fieldLift(p);
                if (lift > 0.0 && lift < kFieldHeight) ++faded;
                const double z = got[size_t(j * kGrid + i)].z;
                if (z > kRest + 1.0) ++raised;
                EXPECT_NEAR(z, expectedRestZ(s, p, 7.25) + lift, 0.05) << i << ", " << j;
            }
        EXPECT_GT(faded, 0); // the grid reaches into the field's fading border
        EXPECT_GT(raised, 0);
    }
}

// ---------------------------------------------------------------------------
// Fragment shading, drawn through both water shaders over a large quad. The
// views are far and coarse (thousands of world units per pixel), so the
// detail layers fade out completely and the normal holds only what a test
// puts in through the wave field: the expected colours follow exactly.

struct View {
    Camera camera;
    int width = 16;
    int height = 16;
    glm::mat4 viewProj{1.0f};
    glm::dmat4 inverse{1.0};

    View(glm::vec3 eye, glm::vec3 target, glm::vec3 up, float fovDeg, float zNear, float zFar) {
        camera.position = eye;
        camera.up = up;
        camera.fovDeg = fovDeg;
        camera.zNear = zNear;
        camera.zFar = zFar;
        camera.lookAt(target);
        viewProj = camera.projection(float(width) / float(height)) * camera.view();
        inverse = glm::inverse(glm::dmat4(viewProj));
    }

    glm::dvec2 uv(int i, int j) const { return {(i + 0.5) / width, (j + 0.5) / height}; }

    // World point of the depth-buffer value d at uv (OpenGL conventions).
    glm::dvec3 world(glm::dvec2 uv, double d) const {
        const glm::dvec4 q = inverse * glm::dvec4(2.0 * uv.x - 1.0, 2.0 * uv.y - 1.0, 2.0 * d - 1.0, 1.0);
        return glm::dvec3(q) / q.w;
    }

    // Where the ray through uv meets the plane z = a x + c.
    glm::dvec3 onPlane(glm::dvec2 uv, double a, double c) const {
        const glm::dvec3 o = world(uv, 0.0);
        const glm::dvec3 d = world(uv, 1.0) - o;
        const double t = (c + a * o.x - o.z) / (d.z - a * d.x);
        return o + t * d;
    }

    // Depth-buffer value of world point q.
    double depthOf(glm::dvec3 q) const {
        const glm::dvec4 c = glm::dmat4(viewProj) * glm::dvec4(q, 1.0);
        return 0.5 * c.z / c.w + 0.5;
    }
};

// A scene under the water: per pixel column, the height of a horizontal
// floor, or none (sky).
using Floor = std::function<std::optional<double>(int column)>;

// The opaque depth copy of `floor` (unit 6, nearest, one texel per pixel).
GlTexture depthTexture(const View& view, const Floor& floor) {
    GlTexture t = texture(6, view.width, view.height);
    for (int j = 0; j < view.height; ++j)
        for (int i = 0; i < view.width; ++i) {
            const std::optional<double> z = floor(i);
            const double d = z ? view.depthOf(view.onPlane(view.uv(i, j), 0.0, *z)) : 1.0;
            t.data.insert(t.data.end(), {float(d), 0.0f, 0.0f, 1.0f});
        }
    return t;
}

GlTexture sceneTexture(const View& view) {
    GlTexture t = texture(5, view.width, view.height);
    t.data.assign(size_t(view.width * view.height * 4), 0.5f);
    return t;
}

// Draws the water plane z = 0 (before the wave field), a square of
// `halfSide` around the origin, through both shaders.
std::vector<glm::vec3> drawWater(const View& view, const WaterBlock& block, std::vector<GlTexture> textures,
                                 float halfSide = 5.0e5f) {
    GlRun run;
    run.blocks.push_back(blockBytes(block));
    run.uniforms = {matrixUniform(0, glm::mat4(1.0f)), matrixUniform(1, glm::mat4(0.0f))};
    run.textures = std::move(textures);
    const float h = halfSide;
    const std::vector<float> quad = {-h, -h, 0, h, -h, 0, h, h, 0, -h, -h, 0, h, h, 0, -h, h, 0};
    const GlAttribute position[] = {{0, 3}};
    const std::vector<float> pixels =
        test::runDraw(waterVert(), waterFrag(), run, position, quad, view.width, view.height);
    std::vector<glm::vec3> out;
    for (size_t k = 0; k + 3 < pixels.size(); k += 4) out.emplace_back(pixels[k], pixels[k + 1], pixels[k + 2]);
    return out;
}

double schlick(double c) { return kF0 + (1.0 - kF0) * std::pow(1.0 - std::clamp(c, 0.0, 1.0), 5.0); }

TEST(WaterSurfaceFragment, SnellsWindowFresnelFromBelow) {
    QZ_REQUIRE_GL();
    struct Case {
        const char* what;
        glm::vec3 target; // the camera looks from (0, 0, -40000) toward it
        float fovDeg;
        bool crossesCritical; // some pixels lie beyond the critical angle
    };
    const Case cases[] = {
        {"straight up", {0.0f, 0.0f, 0.0f}, 10.0f, false},
        {"across the critical angle", {40000.0f, 0.0f, 0.0f}, 50.0f, true},
    };
    for (const Case& c : cases) {
        const View view({0.0f, 0.0f, -40000.0f}, c.target, {0.0f, 1.0f, 0.0f}, c.fovDeg, 100.0f, 1.0e7f);
        WaterBlock block = baseBlock(view.viewProj, view.camera.position, view.width, view.height);
        block.detail.y = 5.0f; // Fresnel view
        block.detail.z = 0.0f; // a flat plane
        const std::vector<glm::vec3> got =
            drawWater(view, block, {depthTexture(view, [](int) { return std::nullopt; }), sceneTexture(view)});
        ASSERT_EQ(got.size(), size_t(view.width * view.height));
        int reflected = 0, window = 0;
        for (int j = 0; j < view.height; ++j)
            for (int i = 0; i < view.width; ++i) {
                const glm::dvec3 p = view.onPlane(view.uv(i, j), 0.0, 0.0);
                const glm::dvec3 v = glm::normalize(glm::dvec3(view.camera.position) - p);
                const double cosI = std::max(-v.z, 1e-3);
                const double sin2t = kIor * kIor * (1.0 - cosI * cosI);
                const glm::vec3 colour = got[size_t(j * view.width + i)];
                EXPECT_EQ(colour.r, colour.g);
                EXPECT_EQ(colour.r, colour.b);
                if (sin2t >= 1.0) {
                    ++reflected; // total internal reflection
                    if (sin2t > 1.02) {
                        EXPECT_EQ(colour.r, 1.0f) << c.what << " at " << i << ", " << j;
                    }
                } else {
                    ++window;
                    if (sin2t < 0.98) {
                        EXPECT_NEAR(colour.r, schlick(std::sqrt(1.0 - sin2t)), 2e-4) << c.what << " at " << i << ", " << j;
                    }
                    if (!c.crossesCritical) {
                        EXPECT_NEAR(colour.r, 0.02, 1e-3) << c.what;
                    }
                }
            }
        if (c.crossesCritical) {
            EXPECT_GT(reflected, view.width) << c.what;
            EXPECT_GT(window, view.width) << c.what;
        } else {
            EXPECT_EQ(reflected, 0) << c.what;
        }
    }
}

// The refraction debug view of a pixel: traced ones green toward blue,
// simple ones magenta toward blue, by path length.
glm::dvec3 refractionView(bool traced, double path) {
    const glm::dvec3 from = traced ? glm::dvec3(0.0, 1.0, 0.3) : glm::dvec3(1.0, 0.0, 1.0);
    return glm::mix(from, glm::dvec3(0.0, 0.2, 1.0), std::clamp(path / 3000.0, 0.0, 1.0));
}

// A top view from 20 000 units over the water; pixel columns from
// `shoreColumn` on hold a shore (or sky) instead of the bed.
struct TopScene {
    View view{{0.0f, 0.0f, 20000.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 60.0f, 1000.0f, 1.0e5f};
    double bed = -2000.0;
    int shoreColumn = 10;
    std::optional<double> shore = 1000.0; ///< none = sky
    double gradient = 0.0;                ///< wave-field slope dh/dx
    float gain = 1.0f;                    ///< wave-field normal gain (fogRange.z)

    Floor floor() const {
        return [this](int column) { return column >= shoreColumn ? shore : std::optional<double>(bed); };
    }

    // The water block and textures; the wave field, when there is one, is
    // a ramp of `gradient` much larger than the view.
    std::vector<glm::vec3> draw(bool detail) const {
        WaterBlock block = baseBlock(view.viewProj, view.camera.position, view.width, view.height);
        block.detail = glm::vec4(detail ? 1.0f : 0.0f, 2.0f, 0.0f, 0.0f);
        block.fogRange.z = gain;
        std::vector<GlTexture> textures{depthTexture(view, floor()), sceneTexture(view)};
        if (gradient != 0.0) {
            constexpr int kSize = 64;
            constexpr double kCellSize = 2000.0;
            const double origin = -0.5 * kSize * kCellSize;
            block.ripple = glm::vec4(float(origin), float(origin), float(kCellSize), 0.0f);
            block.rippleInfo = glm::vec4(float(kSize), 1.0f, 0.0f, 0.0f);
            GlTexture t = texture(7, kSize, kSize);
            t.linear = true;
            for (int j = 0; j < kSize; ++j)
                for (int i = 0; i < kSize; ++i)
                    t.data.insert(t.data.end(), {float(gradient * (origin + (i + 0.5) * kCellSize)), 0, 0, 1});
            textures.push_back(std::move(t));
        }
        // The quad's corners lie well inside the wave field, so the ramp
        // tilts the whole surface.
        return drawWater(view, block, std::move(textures), 15000.0f);
    }

    // The slope the wave field gives the normal.
    double slope() const { return gradient * gain * 1.2 / (1.0 + 4.0 * std::abs(gradient)); }

    // The depth texel under uv and the world point it reconstructs at uv;
    // none for sky.
    std::optional<glm::dvec3> sceneAt(glm::dvec2 uv) const {
        const int column = std::clamp(int(std::floor(uv.x * view.width)), 0, view.width - 1);
        const int row = std::clamp(int(std::floor(uv.y * view.height)), 0, view.height - 1);
        const std::optional<double> z = floor()(column);
        if (!z) return std::nullopt;
        const double d = view.depthOf(view.onPlane(view.uv(column, row), 0.0, *z));
        return view.world(uv, d);
    }
};

// The simple refraction of pixel (i, j): the uv offset by the slope falls
// back to the pixel itself where it reaches a shore (a scene point above the
// water there); the path runs from the surface to the scene point seen.
struct SimpleRefraction {
    double path = 0.0;
    double pathOnShore = 0.0; ///< the path had the offset been kept
    bool fallback = false;    ///< the offset reached a shore
    bool onEdge = false;      ///< the offset lies on a texel border (nearest sampling is ambiguous)
};

SimpleRefraction simpleRefraction(const TopScene& scene, int i, int j) {
    const View& view = scene.view;
    const glm::dvec2 uv = view.uv(i, j);
    const glm::dvec3 eye(view.camera.position);
    const glm::dvec3 p = view.onPlane(uv, scene.gradient, 0.0);
    const std::optional<glm::dvec3> bed0 = scene.sceneAt(uv);
    const double ds = bed0 ? glm::distance(*bed0, eye) : 1e5;
    const double dist = glm::distance(eye, p);
    const glm::dvec2 offset =
        uv + glm::dvec2(scene.slope(), 0.0) * 0.6 * std::clamp((ds - dist) / std::max(ds, 1.0), 0.0, 0.25);
    const auto pathTo = [&](glm::dvec2 at) {
        const std::optional<glm::dvec3> seen = scene.sceneAt(at);
        return seen ? glm::distance(p, *seen) : 1e5;
    };
    SimpleRefraction r;
    const double texel = offset.x * view.width;
    r.onEdge = std::abs(texel - std::round(texel)) < 1e-3;
    const std::optional<glm::dvec3> there = scene.sceneAt(offset);
    r.fallback = there && there->z > p.z;
    r.pathOnShore = pathTo(offset);
    r.path = pathTo(r.fallback ? uv : offset);
    return r;
}

TEST(WaterSurfaceFragment, SimpleRefractionView) {
    QZ_REQUIRE_GL();
    TopScene scene;
    scene.shore.reset(); // sky from column 10 on
    const std::vector<glm::vec3> got = scene.draw(/*detail=*/false);
    ASSERT_EQ(got.size(), size_t(scene.view.width * scene.view.height));
    for (int j = 0; j < scene.view.height; ++j)
        for (int i = 0; i < scene.view.width; ++i) {
            const SimpleRefraction r = simpleRefraction(scene, i, j);
            const glm::dvec3 want = refractionView(false, r.path);
            const glm::vec3 colour = got[size_t(j * scene.view.width + i)];
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(colour[k], want[k], 2e-3) << i << ", " << j << " channel " << k;
            if (i >= scene.shoreColumn) {
                EXPECT_EQ(colour, glm::vec3(0.0f, 0.2f, 1.0f)) << "sky at " << i;
            }
        }
}

TEST(WaterSurfaceFragment, RefractionOffsetReachingAShoreFallsBack) {
    QZ_REQUIRE_GL();
    TopScene scene;
    scene.gradient = 0.01;
    scene.gain = 260.0f; // a normal slope of 3 toward +x
    const std::vector<glm::vec3> got = scene.draw(/*detail=*/false);
    ASSERT_EQ(got.size(), size_t(scene.view.width * scene.view.height));
    int fallbacks = 0;
    for (int j = 0; j < scene.view.height; ++j)
        for (int i = 0; i < scene.view.width; ++i) {
            const SimpleRefraction r = simpleRefraction(scene, i, j);
            if (r.onEdge) continue;
            const glm::vec3 colour = got[size_t(j * scene.view.width + i)];
            const glm::dvec3 want = refractionView(false, r.path);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(colour[k], want[k], 2e-3) << i << ", " << j << " channel " << k;
            if (r.fallback && i < scene.shoreColumn) {
                // Over the bed, beside the shore: refracting onto the shore
                // would have shown a visibly different colour.
                ++fallbacks;
                EXPECT_GT(glm::length(refractionView(false, r.pathOnShore) - want), 0.1) << i << ", " << j;
            }
        }
    EXPECT_GE(fallbacks, scene.view.height); // at least the column beside the shore
}

TEST(WaterSurfaceFragment, TracedRefractionView) {
    QZ_REQUIRE_GL();
    TopScene scene;
    scene.shore.reset();
    const std::vector<glm::vec3> got = scene.draw(/*detail=*/true);
    ASSERT_EQ(got.size(), size_t(scene.view.width * scene.view.height));
    const glm::dvec3 eye(scene.view.camera.position);
    for (int j = 0; j < scene.view.height; ++j)
        for (int i = 0; i < scene.view.width; ++i) {
            const glm::vec3 colour = got[size_t(j * scene.view.width + i)];
            if (i >= scene.shoreColumn) {
                EXPECT_EQ(colour, glm::vec3(0.0f, 0.2f, 1.0f)) << "sky at " << i; // nothing to trace into
                continue;
            }
            // Along the refracted ray down to the bed; the march brackets the
            // crossing and keeps the far end of its last bisection.
            const glm::dvec3 p = scene.view.onPlane(scene.view.uv(i, j), 0.0, 0.0);
            const glm::dvec3 rd = glm::refract(-glm::normalize(eye - p), glm::dvec3(0, 0, 1), 1.0 / kIor);
            const double exact = (p.z - scene.bed) / -rd.z;
            const double maxT = 30.0 * kM;
            int step = 1;
            while (double(step * step) / 196.0 * maxT < exact) ++step;
            const double bracket = (double(step * step) - double((step - 1) * (step - 1))) / 196.0 * maxT / 32.0;
            EXPECT_EQ(colour.r, 0.0f) << i << ", " << j;
            const double path = (1.0 - colour.g) / 0.8 * 3000.0;
            EXPECT_GE(path, exact - 1.0) << i << ", " << j;
            EXPECT_LE(path, exact + bracket + 1.0) << i << ", " << j;
            EXPECT_NEAR(colour.b, refractionView(true, path).z, 1e-3);
        }
}

} // namespace
} // namespace qz::render
