#include "render/GlRun.h"
#include "render/Glslang.h"

#include "render/camera/Camera.h"
#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"
#include "render/water/Splash.h"
#include "render/water/WaterBlock.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qz::render {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The splat target's clear value and the threshold below which a texel is
// empty.
constexpr float kClearDepth = -1e20f;
constexpr double kEmpty = -1e19;

std::string shader(std::string_view name) { return expandGlslIncludes(std::string(sharedShaderSource(name))); }

// ---------------------------------------------------------------------------
// Droplet quads

// The quad axes written out in double from the camera's yaw and pitch.
struct Axes {
    glm::dvec3 right;
    glm::dvec3 second;
};

Axes referenceAxes(double yaw, double pitch) {
    return {{std::sin(yaw), -std::cos(yaw), 0.0},
            {std::sin(pitch) * std::cos(yaw), std::sin(pitch) * std::sin(yaw), -std::cos(pitch)}};
}

Camera cameraAt(glm::vec3 position, float yaw, float pitch) {
    Camera c;
    c.position = position;
    c.yaw = yaw;
    c.pitch = pitch;
    c.fovDeg = 60.0f;
    c.zNear = 10.0f;
    c.zFar = 5000.0f;
    return c;
}

TEST(SplashVertices, SkipsDeadAndEmptyDropletsAndKeepsTheOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SplashDroplet droplets[] = {
        {{10, 20, 30}, 8.0f, 1.0f},   // drawn
        {{1, 1, 1}, 0.0f, 1.0f},      // size 0
        {{2, 2, 2}, 5.0f, 0.0f},      // life 0
        {{3, 3, 3}, -2.0f, 1.0f},     // negative size
        {{4, 4, 4}, 3.0f, -0.5f},     // negative life
        {{5, 5, 5}, nan, 1.0f},       // no size
        {{6, 6, 6}, 3.0f, nan},       // no life
        {{-40, 5, 7}, 4.0f, 0.25f},   // drawn
    };
    const Camera camera = cameraAt({0, 0, 0}, 0.4f, -0.3f);
    const std::vector<SplashVertex> v = splashVertices(camera, droplets);
    ASSERT_EQ(v.size(), 2 * kSplashVerticesPerDroplet);
    const std::pair<glm::vec3, float> drawn[] = {{{10, 20, 30}, 1.0f}, {{-40, 5, 7}, 0.25f}};
    for (size_t q = 0; q < 2; ++q) {
        glm::vec3 sum(0.0f);
        for (size_t k = 0; k < kSplashVerticesPerDroplet; ++k) {
            const SplashVertex& s = v[q * kSplashVerticesPerDroplet + k];
            EXPECT_EQ(s.alpha, drawn[q].second) << q << " " << k;
            sum += s.position;
        }
        // c0 + c2 and c1 + c3 are both twice the centre, and c0 and c2 come twice.
        const glm::vec3 centre = sum / 6.0f;
        EXPECT_NEAR(glm::distance(centre, drawn[q].first), 0.0f, 1e-4f) << q;
    }
    EXPECT_TRUE(splashVertices(camera, {}).empty());
    EXPECT_TRUE(splashVertices(camera, std::span(droplets + 1, 6)).empty());
}

TEST(SplashVertices, CornersAndUvsInTriangleOrder) {
    const float yaw = 0.7f;
    const float pitch = -0.4f;
    const Camera camera = cameraAt({5, -3, 100}, yaw, pitch);
    const SplashDroplet droplet{{120.0f, -45.0f, 12.5f}, 12.0f, 0.6f};
    const std::vector<SplashVertex> v = splashVertices(camera, std::span(&droplet, 1));
    ASSERT_EQ(v.size(), 6u);
    const Axes axes = referenceAxes(yaw, pitch);
    // c0, c1, c2, c0, c2, c3.
    const glm::vec2 uvs[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(v[k].uv, uvs[k]) << k;
        EXPECT_EQ(v[k].alpha, 0.6f) << k;
        const glm::dvec3 expected = glm::dvec3(droplet.position) + double(uvs[k].x) * 12.0 * axes.right +
                                    double(uvs[k].y) * 12.0 * axes.second;
        EXPECT_NEAR(glm::distance(glm::dvec3(v[k].position), expected), 0.0, 1e-4) << k;
    }
}

TEST(SplashVertices, QuadFacesTheCameraAtEveryPitch) {
    struct Case {
        const char* what;
        float yaw;
        float pitch;
    };
    const float half = float(kPi / 2);
    const Case cases[] = {
        {"level", 0.0f, 0.0f},           {"up and turned", 2.1f, 0.5f},
        {"straight down", -1.0f, -half}, {"straight up", 0.3f, half},
        {"steep down, far turn", 4.0f, -1.2f},
    };
    const float size = 7.0f;
    for (const Case& c : cases) {
        const Camera camera = cameraAt({0, 0, 0}, c.yaw, c.pitch);
        const SplashDroplet droplet{{30, 40, -50}, size, 1.0f};
        const std::vector<SplashVertex> v = splashVertices(camera, std::span(&droplet, 1));
        ASSERT_EQ(v.size(), 6u) << c.what;
        const glm::vec3 forward = camera.forward();
        const glm::vec3 e1 = v[1].position - v[0].position; // c1 - c0
        const glm::vec3 e2 = v[5].position - v[0].position; // c3 - c0
        EXPECT_NEAR(glm::dot(e1, forward), 0.0f, 1e-5f * size) << c.what;
        EXPECT_NEAR(glm::dot(e2, forward), 0.0f, 1e-5f * size) << c.what;
        EXPECT_NEAR(glm::dot(e1, e2), 0.0f, 1e-4f * size * size) << c.what;
        EXPECT_NEAR(glm::length(e1), 2.0f * size, 1e-4f) << c.what;
        EXPECT_NEAR(glm::length(e2), 2.0f * size, 1e-4f) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Shader sources

constexpr std::string_view kSplashShaders[] = {"splash.vert", "splash_splat.frag", "splash_triangle.vert",
                                               "splash_blur.frag", "splash_composite.frag"};
// Vulkan semantics predefine VULKAN (as 100); defining it to that value
// again keeps the macro explicit on the command line.
const std::string kVulkan = "-V --target-env vulkan1.3 -DVULKAN=100";

std::string stageFile(std::string_view name) {
    return name.ends_with(".vert") ? "splash.vert" : "splash.frag";
}

TEST(SplashShaders, CompileForBothBackEnds) {
    for (std::string_view name : kSplashShaders) {
        const std::string source = shader(name);
        EXPECT_EQ(source.rfind("#version 460\n", 0), 0u) << name;
        for (const std::string& options : {std::string(), kVulkan + " -o /dev/null"}) {
            const test::GlslangResult r = test::compileGlsl(options, stageFile(name), source);
            EXPECT_EQ(r.status, 0) << name << " with '" << options << "':\n" << r.output;
        }
    }
}

// Decorations of one shader's SPIR-V, from the validator's human-readable
// dump: "name.Binding" -> 4, "Water.member" -> offset, and so on.
struct Decorations {
    std::map<std::string, int> values;
    std::vector<std::string> waterMembers; ///< in member order
    bool pushConstant = false;             ///< some variable lives in push-constant storage
};

Decorations decorations(const std::string& options, std::string_view name) {
    const test::GlslangResult r = test::compileGlsl(options + " -H -o /dev/null", stageFile(name), shader(name));
    EXPECT_EQ(r.status, 0) << name << ":\n" << r.output;
    Decorations d;
    const std::regex decorate(R"(^\s*Decorate \d+\((\w+)\) (Binding|DescriptorSet|Location) (\d+))");
    const std::regex memberName(R"(^\s*MemberName \d+\((\w+)\) (\d+)\s+\"(\w+)\")");
    const std::regex memberOffset(R"(^\s*MemberDecorate \d+\((\w+)\) (\d+) Offset (\d+))");
    std::map<std::string, std::map<int, std::string>> members;
    std::map<std::string, std::map<int, int>> offsets;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, decorate)) d.values[m[1].str() + "." + m[2].str()] = std::stoi(m[3]);
        else if (std::regex_search(line, m, memberName)) members[m[1]][std::stoi(m[2])] = m[3];
        else if (std::regex_search(line, m, memberOffset)) offsets[m[1]][std::stoi(m[2])] = std::stoi(m[3]);
        if (line.find("Variable PushConstant") != std::string::npos) d.pushConstant = true;
    }
    for (const auto& [block, byIndex] : members)
        for (const auto& [index, member] : byIndex) {
            d.values[block + "." + member] = offsets[block].count(index) ? offsets[block][index] : -1;
            if (block == "Water") d.waterMembers.push_back(member);
        }
    return d;
}

TEST(SplashShaders, BindingsLocationsAndTheWaterPrefix) {
    struct Expect {
        std::string_view shader;
        bool vulkan;
        const char* key;
        int value;
    };
    // OpenGL through its own SPIR-V, which keeps the GLSL binding points.
    const std::string openGl = "-G";
    const Expect expects[] = {
        {"splash.vert", false, "w.Binding", 4},
        {"splash.vert", true, "w.Binding", 0},
        {"splash.vert", true, "w.DescriptorSet", 0},
        {"splash.vert", false, "aPos.Location", 0},
        {"splash.vert", false, "aUv.Location", 1},
        {"splash.vert", false, "aAlpha.Location", 2},
        {"splash.vert", false, "vUv.Location", 0},
        {"splash.vert", false, "vAlpha.Location", 1},
        {"splash.vert", false, "vWorld.Location", 2},
        {"splash_splat.frag", false, "w.Binding", 4},
        {"splash_splat.frag", false, "uDepth.Binding", 6},
        {"splash_splat.frag", true, "w.Binding", 0},
        {"splash_splat.frag", true, "uDepth.Binding", 1},
        {"splash_splat.frag", true, "uDepth.DescriptorSet", 0},
        {"splash_splat.frag", false, "vUv.Location", 0},
        {"splash_splat.frag", false, "vAlpha.Location", 1},
        {"splash_splat.frag", false, "vWorld.Location", 2},
        {"splash_splat.frag", false, "oSplat.Location", 0},
        {"splash_blur.frag", false, "w.Binding", 4},
        {"splash_blur.frag", false, "uSplash.Binding", 10},
        {"splash_blur.frag", false, "uDir.Location", 0},
        {"splash_blur.frag", true, "w.Binding", 0},
        {"splash_blur.frag", true, "uSplash.Binding", 1},
        {"splash_blur.frag", true, "uSplash.DescriptorSet", 0},
        {"splash_blur.frag", true, "Blur.dir", 0},
        {"splash_blur.frag", false, "oSplat.Location", 0},
        {"splash_composite.frag", false, "w.Binding", 4},
        {"splash_composite.frag", false, "uSplash.Binding", 10},
        {"splash_composite.frag", true, "w.Binding", 0},
        {"splash_composite.frag", true, "uSplash.Binding", 1},
        {"splash_composite.frag", false, "oColor.Location", 0},
    };
    std::map<std::pair<std::string_view, bool>, Decorations> dumps;
    for (std::string_view name : kSplashShaders)
        for (bool vulkan : {false, true}) dumps[{name, vulkan}] = decorations(vulkan ? kVulkan : openGl, name);
    for (const Expect& e : expects) {
        const Decorations& d = dumps.at({e.shader, e.vulkan});
        const std::string what = std::string(e.shader) + (e.vulkan ? " (Vulkan) " : " (OpenGL) ") + e.key;
        ASSERT_TRUE(d.values.count(e.key)) << what << " missing";
        EXPECT_EQ(d.values.at(e.key), e.value) << what;
    }
    // The blur direction is a push constant on Vulkan only.
    EXPECT_TRUE(dumps.at({"splash_blur.frag", true}).pushConstant);
    EXPECT_FALSE(dumps.at({"splash_blur.frag", false}).pushConstant);

    // Where the water block is read it is exactly the first eleven members
    // of WaterBlock, at its offsets.
    const std::pair<const char*, size_t> prefix[] = {
        {"viewProj", offsetof(WaterBlock, viewProj)},     {"invViewProj", offsetof(WaterBlock, invViewProj)},
        {"eye", offsetof(WaterBlock, eye)},               {"screen", offsetof(WaterBlock, screen)},
        {"sunDir", offsetof(WaterBlock, sunDir)},         {"sunColor", offsetof(WaterBlock, sunColor)},
        {"fogColor", offsetof(WaterBlock, fogColor)},     {"fogRange", offsetof(WaterBlock, fogRange)},
        {"ripple", offsetof(WaterBlock, ripple)},         {"rippleInfo", offsetof(WaterBlock, rippleInfo)},
        {"ambient", offsetof(WaterBlock, ambient)},
    };
    for (const auto& [key, d] : dumps) {
        if (key.first == "splash_triangle.vert") {
            EXPECT_TRUE(d.waterMembers.empty());
            continue;
        }
        ASSERT_EQ(d.waterMembers.size(), std::size(prefix)) << key.first;
        for (size_t i = 0; i < std::size(prefix); ++i) {
            EXPECT_EQ(d.waterMembers[i], prefix[i].first) << key.first;
            EXPECT_EQ(d.values.at(std::string("Water.") + prefix[i].first), int(prefix[i].second))
                << key.first << " " << prefix[i].first;
        }
    }
}

// ---------------------------------------------------------------------------
// Running the passes on the driver

// A WaterBlock as the back ends fill the members the splash passes read.
WaterBlock splashBlock(const Camera& camera, int width, int height) {
    WaterBlock b{};
    b.viewProj = camera.projection(float(width) / float(height)) * camera.view();
    b.invViewProj = glm::inverse(b.viewProj);
    b.eye = glm::vec4(camera.position, 0.0f);
    b.screen = glm::vec4(float(width), float(height), 1.0f / float(width), 1.0f / float(height));
    b.sunDir = glm::vec4(glm::normalize(glm::vec3(-0.4f, -0.5f, 0.75f)), 1.0f);
    b.sunColor = glm::vec4(1.0f, 0.9f, 0.8f, 0.8f);
    b.fogColor = glm::vec4(0.5f, 0.6f, 0.7f, 0.0f);
    b.fogRange = glm::vec4(1000.0f, 30000.0f, 1.0f, 1.0f);
    b.ambient = glm::vec4(0.3f, 0.3f, 0.35f, 0.0f);
    return b;
}

test::GlUniformBlock waterBinding(const WaterBlock& b) {
    test::GlUniformBlock block;
    block.binding = 4;
    block.bytes.resize(sizeof(WaterBlock));
    std::memcpy(block.bytes.data(), &b, sizeof(WaterBlock));
    return block;
}

// A splat target's texels (r = -distance, g = thickness), rows bottom first.
struct SplatImage {
    int width = 0;
    int height = 0;
    std::vector<glm::vec2> texels;

    SplatImage(int w, int h) : width(w), height(h), texels(size_t(w) * h, glm::vec2(kClearDepth, 0.0f)) {}
    glm::vec2& at(int x, int y) { return texels[size_t(y) * width + x]; }
    glm::vec2 clamped(int x, int y) const {
        return texels[size_t(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
    }
    test::GlTexture texture(int unit) const {
        test::GlTexture t;
        t.unit = unit;
        t.width = width;
        t.height = height;
        for (const glm::vec2& v : texels) t.data.insert(t.data.end(), {v.x, v.y, 0.0f, 0.0f});
        return t;
    }
};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

TEST(SplashTriangle, CoversTheWholeTarget) {
    QZ_REQUIRE_GL();
    const std::string fragment =
        "#version 460\nlayout(location = 0) out vec4 o;\n"
        "void main() { o = vec4(1.0, gl_FragCoord.z, 0.0, 1.0); }\n";
    // No buffer is read; one unused attribute gives the draw its three vertices.
    const test::GlAttribute unused[] = {{15, 1}};
    const float vertices[] = {0.0f, 0.0f, 0.0f};
    const int width = 37;
    const int height = 23;
    const std::vector<float> px =
        test::runDraw(shader("splash_triangle.vert"), fragment, {}, unused, vertices, width, height);
    int covered = 0;
    for (int i = 0; i < width * height; ++i) {
        covered += px[size_t(i) * 4] == 1.0f;
        EXPECT_FLOAT_EQ(px[size_t(i) * 4 + 1], 0.5f) << i; // clip z 0 at w 1
    }
    EXPECT_EQ(covered, width * height);
}

// --- Blur ------------------------------------------------------------------

int referenceRadius(double lines) { return int(std::clamp(std::floor(8.0 * lines / 1080.0 + 0.5), 2.0, 24.0)); }

// One blur direction over a line of texels, in double, clamped at the ends.
std::vector<glm::dvec2> referenceBlur(const std::vector<glm::vec2>& line, int radius) {
    const int n = int(line.size());
    std::vector<glm::dvec2> out(line.size());
    for (int x = 0; x < n; ++x) {
        const glm::dvec2 c = line[size_t(x)];
        const bool filled = c.x > kEmpty;
        double depthSum = 0, depthWeight = 0, thicknessSum = 0, total = 0;
        for (int i = -radius; i <= radius; ++i) {
            const glm::dvec2 s = line[size_t(std::clamp(x + i, 0, n - 1))];
            double wt = std::exp(-double(i * i) * 2.0 / double(radius * radius));
            if (s.x <= kEmpty) {
                total += wt;
                continue;
            }
            if (filled) wt *= std::exp(-std::pow((s.x - c.x) / 6.0, 2.0));
            depthSum += s.x * wt;
            depthWeight += wt;
            thicknessSum += s.y * wt;
            total += wt;
        }
        out[size_t(x)] = depthWeight > 0 ? glm::dvec2(depthSum / depthWeight, thicknessSum / total) : c;
    }
    return out;
}

// Runs the blur over `line` laid out horizontally (direction (1, 0)) or
// vertically (direction (0, 1)) with the water block saying `lines`.
std::vector<glm::vec2> runBlur(const std::vector<glm::vec2>& line, bool vertical, float lines) {
    const int n = int(line.size());
    SplatImage image(vertical ? 1 : n, vertical ? n : 1);
    image.texels = line;
    WaterBlock b{};
    b.screen = glm::vec4(1920.0f, lines, 1.0f / 1920.0f, 1.0f / lines);
    test::GlRun run;
    run.textures.push_back(image.texture(10));
    run.blocks.push_back(waterBinding(b));
    run.uniforms.push_back({0, vertical ? std::vector<float>{0.0f, 1.0f} : std::vector<float>{1.0f, 0.0f}, {}});
    const std::vector<float> px = test::runFragment(shader("splash_blur.frag"), run, image.width, image.height);
    std::vector<glm::vec2> out(line.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = {px[i * 4], px[i * 4 + 1]};
    return out;
}

void expectMatches(const std::vector<glm::vec2>& got, const std::vector<glm::dvec2>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (want[i].x <= kEmpty) {
            // Empty stays empty, bit for bit.
            EXPECT_TRUE(sameBits(got[i].x, kClearDepth) && sameBits(got[i].y, 0.0f))
                << what << " texel " << i << ": " << got[i].x << ", " << got[i].y;
            continue;
        }
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3 + 1e-6 * std::abs(want[i].x)) << what << " depth at " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5 + 1e-5 * want[i].y) << what << " thickness at " << i;
    }
}

TEST(SplashBlur, RadiusFollowsTheScreenHeightWithinTwoToTwentyFour) {
    QZ_REQUIRE_GL();
    struct Case {
        float lines;
        int radius;
    };
    const Case cases[] = {{720, 5}, {1050, 8}, {1080, 8}, {2160, 16}, {100, 2}, {1, 2}, {3240, 24}, {4320, 24}};
    const int n = 61;
    const int centre = 30;
    std::vector<glm::vec2> line(size_t(n), glm::vec2(kClearDepth, 0.0f));
    line[centre] = {-700.0f, 2.0f};
    for (const Case& c : cases) {
        EXPECT_EQ(referenceRadius(c.lines), c.radius) << c.lines;
        for (bool vertical : {false, true}) {
            const std::vector<glm::vec2> out = runBlur(line, vertical, c.lines);
            const std::string what = std::to_string(int(c.lines)) + (vertical ? " lines, vertical" : " lines");
            int reach = 0;
            for (int x = 0; x < n; ++x)
                if (out[size_t(x)].x > kEmpty) reach = std::max(reach, std::abs(x - centre));
            EXPECT_EQ(reach, c.radius) << what;
            expectMatches(out, referenceBlur(line, c.radius), what);
        }
    }
}

TEST(SplashBlur, IsolatedTexelKeepsItsDepthAndThinsOut) {
    QZ_REQUIRE_GL();
    std::vector<glm::vec2> line(41, glm::vec2(kClearDepth, 0.0f));
    line[20] = {-812.5f, 3.0f};
    const std::vector<glm::vec2> out = runBlur(line, false, 1080.0f);
    EXPECT_EQ(out[20].x, -812.5f);
    double total = 0;
    for (int i = -8; i <= 8; ++i) total += std::exp(-double(i * i) * 2.0 / 64.0);
    EXPECT_NEAR(out[20].y, 3.0 / total, 1e-5);
    EXPECT_LT(out[20].y, 3.0f * 0.3f); // the empty taps carry most of the weight
    // The neighbours take its depth with a thinner layer still.
    EXPECT_EQ(out[21].x, -812.5f);
    EXPECT_LT(out[21].y, out[20].y);
}

TEST(SplashBlur, DepthGapsKeepSurfacesApart) {
    QZ_REQUIRE_GL();
    // Surfaces at different depths next to each other, a surface within the
    // blur's depth range of its neighbour, and filled texels at both ends
    // of the line (taps clamp to the target).
    std::vector<glm::vec2> line(64, glm::vec2(kClearDepth, 0.0f));
    for (int x = 10; x <= 20; ++x) line[size_t(x)] = {-500.0f - 0.4f * float(x - 10), 1.0f + 0.2f * float(x - 10)};
    for (int x = 21; x <= 29; ++x) line[size_t(x)] = {-530.0f, 2.5f};
    for (int x = 30; x <= 34; ++x) line[size_t(x)] = {-533.0f, 0.5f};
    line[0] = {-300.0f, 1.5f};
    line[63] = {-900.0f, 4.0f};
    for (bool vertical : {false, true}) {
        const std::vector<glm::vec2> out = runBlur(line, vertical, 1080.0f);
        expectMatches(out, referenceBlur(line, 8), vertical ? "vertical" : "horizontal");
        // Across the 26-unit gap at 20 | 21 neither side pulls the other
        // (each moves only toward its near neighbours).
        EXPECT_GT(out[20].x, -504.5f);
        EXPECT_LT(out[21].x, -529.5f);
    }
}

// --- Splat -----------------------------------------------------------------

TEST(SplashSplat, SpheresInFrontOfTheSceneAndTheSky) {
    QZ_REQUIRE_GL();
    const int width = 48;
    const int height = 32;
    const Camera camera = cameraAt({0, 0, 0}, 0.0f, 0.0f); // looks along +X
    const WaterBlock block = splashBlock(camera, width, height);
    const SplashDroplet droplet{{1000.0f, 0.0f, 0.0f}, 250.0f, 0.8f};

    const glm::dmat4 inv(block.invViewProj);
    auto rayThrough = [&](int x, int y) {
        const glm::dvec4 far = inv * glm::dvec4(2.0 * (x + 0.5) / width - 1.0, 2.0 * (y + 0.5) / height - 1.0, 1, 1);
        return glm::normalize(glm::dvec3(far) / far.w);
    };
    // Opaque depth: sky on the left half; on the right a wall leaning
    // toward the camera at the top, x + 0.6 z = 900, through which the
    // sphere's front (750 ahead at its middle, 1000 at its rim) passes.
    auto wallDistance = [&](const glm::dvec3& ray) { return 900.0 / (ray.x + 0.6 * ray.z); };
    test::GlTexture depth;
    depth.unit = 6;
    depth.width = width;
    depth.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const glm::dvec3 ray = rayThrough(x, y);
            const glm::dvec4 clip = glm::dmat4(block.viewProj) * glm::dvec4(ray * wallDistance(ray), 1.0);
            const float d = x < width / 2 ? 1.0f : float(0.5 * clip.z / clip.w + 0.5);
            depth.data.insert(depth.data.end(), {d, 0.0f, 0.0f, 0.0f});
        }

    const test::GlAttribute attributes[] = {{0, 3}, {1, 2}, {2, 1}};
    auto draw = [&](const SplashDroplet& d) {
        const std::vector<SplashVertex> vertices = splashVertices(camera, std::span(&d, 1));
        static_assert(sizeof(SplashVertex) == 6 * sizeof(float));
        const std::span<const float> floats(reinterpret_cast<const float*>(vertices.data()), vertices.size() * 6);
        test::GlRun run;
        run.textures.push_back(depth);
        run.blocks.push_back(waterBinding(block));
        const std::array<float, 4> clear{kClearDepth, 0.0f, 0.0f, 0.0f};
        return test::runDraw(shader("splash.vert"), shader("splash_splat.frag"), run, attributes, floats, width,
                             height, false, clear);
    };

    // The reference: each pixel's ray meets the quad's plane; inside the
    // disc the sphere's front is r z nearer than that point.
    const Axes axes = referenceAxes(0.0, 0.0);
    const glm::dvec3 normal = glm::cross(axes.right, axes.second);
    const glm::dvec3 centre(droplet.position);
    const double size = droplet.size;
    const std::vector<float> px = draw(droplet);
    int overSky = 0, overWall = 0, hidden = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const glm::dvec3 ray = rayThrough(x, y);
            const glm::dvec3 hit = ray * (glm::dot(centre, normal) / glm::dot(ray, normal));
            const glm::dvec2 uv(glm::dot(hit - centre, axes.right) / size, glm::dot(hit - centre, axes.second) / size);
            const double q = glm::dot(uv, uv);
            const size_t i = (size_t(y) * width + x) * 4;
            const std::string where = std::to_string(x) + ", " + std::to_string(y);
            if (std::abs(q - 1.0) < 0.06) continue; // the rim falls either way
            const double z = q < 1.0 ? std::sqrt(1.0 - q) : 0.0;
            const double dist = glm::length(hit) - size * z;
            bool covered = q < 1.0;
            if (covered && x >= width / 2) {
                const double opaque = wallDistance(ray);
                if (std::abs(opaque - dist) < 2.0) continue; // too close to call
                covered = opaque >= dist;
                ++(covered ? overWall : hidden);
            } else if (covered) {
                ++overSky;
            }
            if (!covered) {
                EXPECT_TRUE(sameBits(px[i], kClearDepth) && px[i + 1] == 0.0f) << where << ": " << px[i];
                continue;
            }
            EXPECT_NEAR(px[i], -dist, 1e-3 * dist) << where;
            EXPECT_NEAR(px[i + 1], 2.0 * size * z * 0.8, 2e-3 * size) << where;
        }
    EXPECT_GT(overSky, 10);
    EXPECT_GT(overWall, 10);
    EXPECT_GT(hidden, 5);

    // A droplet too faint to see leaves nothing.
    const std::vector<float> faint = draw({droplet.position, droplet.size, 0.004f});
    for (size_t i = 0; i < faint.size(); i += 4) EXPECT_TRUE(sameBits(faint[i], kClearDepth)) << i / 4;
}

// --- Composite -------------------------------------------------------------

glm::dvec3 dpow(glm::dvec3 c, double e) {
    return {std::pow(std::max(c.x, 0.0), e), std::pow(std::max(c.y, 0.0), e), std::pow(std::max(c.z, 0.0), e)};
}
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The composite written out in double from the same inputs.
struct Shaded {
    bool drawn = false;       ///< false: the pixel is discarded
    glm::dvec4 colour{0.0};   ///< premultiplied output
    double alpha = 0.0; ///< before the discard test
};

class CompositeReference {
public:
    CompositeReference(const WaterBlock& b, const SplatImage& image) : b_(b), image_(image) {}

    Shaded at(int x, int y) const {
        const glm::dvec2 s = image_.clamped(x, y);
        Shaded out;
        if (s.x <= kEmpty || s.y <= 0.05) return out;
        const double dist = -s.x;
        const glm::ivec2 here(x, y);
        const glm::dvec3 pc = eye() + ray(here) * dist;
        const glm::dvec3 v = -ray(here);
        const glm::dvec3 dx = difference(here, {1, 0}, pc, dist);
        const glm::dvec3 dy = difference(here, {0, 1}, pc, dist);
        glm::dvec3 n = glm::cross(dx, dy);
        n = glm::dot(n, n) > 1e-12 ? glm::normalize(n) : v;
        if (glm::dot(n, v) < 0) n = -n;
        const glm::dvec3 sunDir(b_.sunDir);
        const glm::dvec3 sunColour(b_.sunColor);
        const glm::dvec3 fog(b_.fogColor);
        const double fresnel = 0.02 + 0.98 * std::pow(1.0 - std::max(glm::dot(n, v), 0.0), 5.0);
        const glm::dvec3 r = glm::reflect(-v, n);
        const glm::dvec3 rs = glm::normalize(glm::dvec3(r.x, r.y, std::abs(r.z)));
        const glm::dvec3 sky = dpow(fog * (0.6 + 0.6 * std::pow(1.0 - rs.z, 3.0)) +
                                        sunColour * 0.12 * std::pow(std::max(glm::dot(rs, sunDir), 0.0), 12.0),
                                    2.2);
        const double spec =
            std::pow(std::max(glm::dot(n, glm::normalize(sunDir + v)), 0.0), 200.0) * double(b_.sunDir.w) * 4.0;
        const glm::dvec3 lit = glm::min(glm::dvec3(b_.ambient) + sunColour * std::max(sunDir.z, 0.0), 1.0);
        const double bright = std::max(0.55 + 0.45 * std::max(sunDir.z, 0.0), (lit.x + lit.y + lit.z) / 3.0);
        const glm::dvec3 body = dpow(glm::dvec3(0.82, 0.92, 0.97) * bright, 2.2);
        const double t = std::exp(-s.y * 0.15);
        const double edge = smoothstep(0.05, 2.0, s.y);
        out.alpha = (1.0 - t * (1.0 - fresnel)) * edge;
        if (out.alpha < 0.004) return out;
        const glm::dvec3 lin = body * (1.0 - t) * (1.0 - fresnel) + sky * fresnel +
                               spec * dpow(glm::min(sunColour, 1.0), 2.2);
        const glm::dvec3 c = dpow(lin * edge / out.alpha, 1.0 / 2.2);
        const double fogT =
            std::clamp((dist - b_.fogRange.x) / std::max(1.0, double(b_.fogRange.y - b_.fogRange.x)), 0.0, 1.0);
        out.drawn = true;
        out.colour = glm::dvec4(glm::mix(c, fog, fogT) * out.alpha, out.alpha);
        return out;
    }

private:
    glm::dvec3 eye() const { return glm::dvec3(b_.eye); }
    glm::dvec3 ray(glm::ivec2 px) const {
        const glm::dvec2 uv = (glm::dvec2(px) + 0.5) * glm::dvec2(b_.screen.z, b_.screen.w);
        const glm::dvec4 far = glm::dmat4(b_.invViewProj) * glm::dvec4(2.0 * uv.x - 1.0, 2.0 * uv.y - 1.0, 1.0, 1.0);
        return glm::normalize(glm::dvec3(far) / far.w - eye());
    }
    glm::dvec3 point(glm::ivec2 px, double d) const { return eye() + ray(px) * d; }
    glm::dvec3 difference(glm::ivec2 here, glm::ivec2 step, glm::dvec3 pc, double dist) const {
        const glm::ivec2 hi(image_.width - 1, image_.height - 1);
        const glm::ivec2 before = glm::clamp(here - step, glm::ivec2(0), hi);
        const glm::ivec2 after = glm::clamp(here + step, glm::ivec2(0), hi);
        const double rb = image_.clamped(before.x, before.y).x;
        const double ra = image_.clamped(after.x, after.y).x;
        const bool useBefore = before != here && rb > kEmpty;
        const bool useAfter = after != here && ra > kEmpty;
        if (!useBefore && !useAfter) return glm::dvec3(0.0);
        if (useBefore && (!useAfter || std::abs(-rb - dist) < std::abs(-ra - dist))) return pc - point(before, -rb);
        return point(after, -ra) - pc;
    }

    const WaterBlock& b_;
    const SplatImage& image_;
};

std::vector<float> runComposite(const WaterBlock& b, const SplatImage& image) {
    test::GlRun run;
    run.textures.push_back(image.texture(10));
    run.blocks.push_back(waterBinding(b));
    return test::runFragment(shader("splash_composite.frag"), run, image.width, image.height);
}

TEST(SplashComposite, DiscardsEmptyAndThinTexelsAndFadesThinLayers) {
    QZ_REQUIRE_GL();
    struct Case {
        const char* what;
        glm::vec2 texel;
        bool drawn;
        float maxAlpha;
    };
    const Case cases[] = {
        {"empty", {kClearDepth, 5.0f}, false, 0.0f},
        {"at the thickness floor", {-800.0f, 0.05f}, false, 0.0f},
        {"just above the floor", {-800.0f, 0.06f}, false, 0.0f}, // the edge ramp leaves under 0.004
        {"thin layer", {-800.0f, 0.5f}, true, 0.05f},
        {"thick layer", {-800.0f, 8.0f}, true, 1.0f},
    };
    const Camera camera = cameraAt({0, 0, 100}, 0.3f, -0.2f);
    const WaterBlock b = splashBlock(camera, 1, 1);
    for (const Case& c : cases) {
        SplatImage image(1, 1);
        image.at(0, 0) = c.texel;
        const std::vector<float> px = runComposite(b, image);
        const Shaded want = CompositeReference(b, image).at(0, 0);
        ASSERT_EQ(want.drawn, c.drawn) << c.what; // the fixture means what it says
        if (!c.drawn) {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(px[size_t(k)], 0.0f) << c.what;
            continue;
        }
        EXPECT_GT(px[3], 0.004f) << c.what;
        EXPECT_LE(px[3], c.maxAlpha) << c.what;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(px[size_t(k)], want.colour[k], 2e-4) << c.what << " " << k;
    }
}

TEST(SplashComposite, ShadesSurfacesAsTheReferenceDoes) {
    QZ_REQUIRE_GL();
    const int width = 24;
    const int height = 16;
    const Camera camera = cameraAt({0, 0, 100}, 0.3f, -0.2f);
    WaterBlock b = splashBlock(camera, width, height);
    b.fogRange = glm::vec4(700.0f, 1500.0f, 1.0f, 1.0f);
    const glm::dvec3 eye(b.eye);
    auto rayThrough = [&](int x, int y) {
        const glm::dvec4 far = glm::dmat4(b.invViewProj) *
                               glm::dvec4(2.0 * (x + 0.5) / width - 1.0, 2.0 * (y + 0.5) / height - 1.0, 1, 1);
        return glm::normalize(glm::dvec3(far) / far.w - eye);
    };

    SplatImage image(width, height);
    // A tilted plane, seen through each pixel's ray.
    const glm::dvec3 planeNormal = glm::normalize(glm::dvec3(-0.8, 0.3, 0.52));
    const glm::dvec3 planePoint = eye + glm::dvec3(camera.forward()) * 800.0;
    // It reaches the target's edges, where a clamped neighbour is the pixel
    // itself and does not count.
    for (int y = 0; y <= 12; ++y)
        for (int x = 0; x <= 10; ++x) {
            const glm::dvec3 ray = rayThrough(x, y);
            const double t = glm::dot(planePoint - eye, planeNormal) / glm::dot(ray, planeNormal);
            image.at(x, y) = {float(-t), 3.0f};
        }
    // A ramp in distance and thickness beside it up to the far edges,
    // partly in the fog, with its thin end fading out; a 300-unit step
    // between rows 6 and 7 makes the differences pick the neighbour on the
    // same side of it.
    for (int y = 4; y < height; ++y)
        for (int x = 12; x < width; ++x)
            image.at(x, y) = {-(1000.0f + 15.0f * float(x - 12) + (y >= 7 ? 300.0f : 0.0f)),
                              0.3f + 0.45f * float(x - 12)};
    // A lone pixel (it faces the camera) and one too thin to draw.
    const glm::ivec2 lone(22, 1);
    image.at(lone.x, lone.y) = {-600.0f, 1.5f};
    image.at(1, 14) = {-600.0f, 0.04f};

    // Two suns: one mirrored by the plane toward the eye at its middle
    // pixel, one 6 degrees off the lone pixel's view direction; either way
    // the glint's sharp lobe shows any error in the normal.
    const glm::dvec3 planeView = -rayThrough(6, 7);
    const glm::dvec3 loneView = -rayThrough(lone.x, lone.y);
    const glm::dvec3 side = glm::normalize(glm::cross(loneView, glm::dvec3(0, 0, 1)));
    const std::pair<glm::ivec2, glm::dvec3> glints[] = {
        {{6, 7}, glm::reflect(-planeView, planeNormal)},
        {lone, glm::normalize(loneView * std::cos(0.1) + side * std::sin(0.1))},
    };
    for (const auto& [at, sun] : glints) {
        b.sunDir = glm::vec4(glm::vec3(sun), 1.0f);
        ASSERT_GT(b.sunDir.z, 0.0f);
        const std::vector<float> px = runComposite(b, image);
        const CompositeReference reference(b, image);
        int drawn = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Shaded want = reference.at(x, y);
                if (std::abs(want.alpha - 0.004) < 1e-4) continue; // on the discard threshold
                const size_t i = (size_t(y) * width + x) * 4;
                const std::string where = std::to_string(x) + ", " + std::to_string(y);
                drawn += want.drawn;
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(px[i + size_t(k)], want.drawn ? want.colour[k] : 0.0, 2e-3)
                        << where << " channel " << k;
            }
        EXPECT_GT(drawn, 120);
        // The fixture holds a glint: the straight colour there is bright.
        const Shaded glint = reference.at(at.x, at.y);
        EXPECT_GT(glint.colour.r, 0.9 * glint.alpha) << at.x << ", " << at.y;
    }
}

} // namespace
} // namespace qz::render
