#include "render/GlRun.h"
#include "render/Glslang.h"
#include "support/render/Std140Layout.h"

#include "render/glsl/GlslIncludes.h"
#include "render/shadow/SunShadow.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using test::GlRun;
using test::GlTexture;
using test::GlUniformBlock;

/// A shader of `version` with `prefix`, the sun visibility include and `body`,
/// expanded as the back ends expand it.
std::string withSun(std::string_view prefix, std::string_view body, std::string_view version = "#version 460\n") {
    return expandGlslIncludes(std::string(version) + std::string(prefix) + "#include \"sun.glsl\"\n" +
                              std::string(body));
}

std::vector<uint8_t> bytesOf(const SunShadowBlock& block) {
    std::vector<uint8_t> bytes(sizeof block);
    std::memcpy(bytes.data(), &block, sizeof block);
    return bytes;
}

// Stand-ins for what the translated-shader prelude declares: the light table,
// the material flags and the slot macro.
constexpr std::string_view kTranslatedGl =
    "layout(std140, binding = 0) uniform QzFrame { vec4 lights[576]; } qzFrame;\n"
    "layout(std140, binding = 1) uniform QzMaterial { vec4 fixedParams; } qzMat;\n"
    "layout(std140, binding = 2) uniform QzObject { uvec2 lightSet; } qzObj;\n"
    "#define QZ_LIGHT(s) ((qzObj.lightSet[(s) >> 2] >> (8u * uint((s) & 3))) & 255u)\n"
    "#define QZ_SUN 1\n";
constexpr std::string_view kTranslatedVk =
    "layout(std140, set = 0, binding = 0) uniform QzFrame { vec4 lights[576]; } qzFrame;\n"
    "layout(std140, set = 1, binding = 0) uniform QzMaterial { vec4 fixedParams; } qzMat;\n"
    "layout(push_constant) uniform QzObject { uvec2 lightSet; } qzObj;\n"
    "#define QZ_LIGHT(s) ((qzObj.lightSet[(s) >> 2] >> (8u * uint((s) & 3))) & 255u)\n"
    "#define QZ_SUN 1\n"
    "#define QZ_SHADOW_SET 2\n";

// Calls every entry point the way the scene, water, post and translated
// shaders do.
constexpr std::string_view kCallers = R"(
layout(location = 0) in vec3 vP;
layout(location = 1) in vec3 vN;
layout(location = 0) out vec4 colour;
float qzSunShadowVisibility(vec3 p) { return qzSunVisibility(p, vec3(0.0), true, false); }
void main() {
#ifdef QZ_SUN
    float vis[6];
    const float sun = qzSunBegin(true);
    qzLightsBegin(7u, vis);
#endif
    vec4 c = vec4(qzSunVisibility(vP, vN, dot(vN, qzShadow.sun.xyz) > 0.0, true) + qzShadowMapVisibility(vP) +
                  qzSunShadowVisibility(vP) + texture(qzShadowMap, vec3(vP.xy, 0.5)) + qzShadow.cascade[1][0].x);
#ifdef QZ_RT
    qzRtRough = 0.05;
    vec3 hitCol;
    vec3 hitN;
    const float t = qzRtHit(vP, vN, hitCol, hitN);
    c = qzRtWater(c, vP, vN, true, 1.0) + vec4(qzRtLit(vP + vN * t, hitN, hitCol), 0.0);
    c.rgb = qzIndirect(c.rgb) * qzRtSun(vP, vN, 2) * qzRtLight(vP, vN, vec3(100.0), 4, 0.37);
    c.a += qzVisible(vP, vN) + qzVisibleWithin(vP, vN, 10.0) + qzQuadSum(c.a) + float(qzRayInputsFinite(vP, vN));
#endif
#ifdef QZ_SUN
    colour = qzSunEnd(c * sun * vis[0] * vis[5]);
#else
    colour = c;
#endif
}
)";

constexpr const char* kVk = "-V --target-env vulkan1.3 -o /dev/null"; // -V predefines VULKAN

TEST(SunGlsl, CompilesForEveryIncluder) {
    struct Case {
        const char* what;
        const char* options;
        std::string prefix;
        const char* version;
    };
    const Case cases[] = {
        {"OpenGL scene, water and post", "", "", "#version 460\n"},
        {"Vulkan", kVk, "#define QZ_SHADOW_SET 1\n", "#version 460\n"},
        {"Vulkan water with ray queries", "-V --target-env vulkan1.3 -o /dev/null -DQZ_RT",
         "#define QZ_SHADOW_SET 1\n#define QZ_RT_SET 2\n", "#version 460\n"},
        {"translated, OpenGL", "", std::string(kTranslatedGl), "#version 450\n"},
        {"translated, Vulkan", kVk, std::string(kTranslatedVk), "#version 450\n"},
        {"translated, Vulkan with the ray-query prelude", kVk,
         std::string(kRayQueryPrelude) + std::string(kTranslatedVk), "#version 460\n"},
    };
    for (const Case& c : cases) {
        const test::GlslangResult r = test::compileGlsl(c.options, "sun.frag", withSun(c.prefix, kCallers, c.version));
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.output;
    }
    // Ray queries without their descriptor sets stop with a clear message.
    const test::GlslangResult missing =
        test::compileGlsl("-V --target-env vulkan1.3 -o /dev/null -DQZ_RT", "sun.frag", withSun("", kCallers));
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.output.find("QZ_RT needs QZ_SHADOW_SET and QZ_RT_SET"), std::string::npos) << missing.output;
}

TEST(SunGlsl, ShadowBlockLayoutMatchesSunShadowBlock) {
    constexpr std::string_view body = R"(
layout(location = 0) out vec4 colour;
void main() {
    colour = qzShadow.cascade[0][0] + qzShadow.cascade[2][3] + qzShadow.rayBase + qzShadow.rayU + qzShadow.rayV +
             qzShadow.sun + qzShadow.eye + qzShadow.screen + vec4(qzShadow.lights);
}
)";
    const test::GlslangResult r = test::compileGlsl("-q -G -o /dev/null", "layout.frag", withSun("", body));
    ASSERT_EQ(r.status, 0) << r.output;
    const test::Reflection refl = test::parseReflection(r.output);
    const testkit::Std140Block shadow[] = {{"QzShadow",
                                            sizeof(SunShadowBlock),
                                            {{"cascade", offsetof(SunShadowBlock, cascade)},
                                             {"rayBase", offsetof(SunShadowBlock, rayBase)},
                                             {"rayU", offsetof(SunShadowBlock, rayU)},
                                             {"rayV", offsetof(SunShadowBlock, rayV)},
                                             {"sun", offsetof(SunShadowBlock, sun)},
                                             {"eye", offsetof(SunShadowBlock, eye)},
                                             {"screen", offsetof(SunShadowBlock, screen)},
                                             {"lights", offsetof(SunShadowBlock, lights)}}}};
    EXPECT_TRUE(testkit::std140Matches(refl.offsets, refl.blockSizes, shadow)) << r.output;
}

// Shadow-map look-ups on llvmpipe against a CPU reference. The atlas has
// three 1024-texel tiles (so the 0.002 border is two texels wide, wider than
// the filter), read with nearest filtering so that each compare tap is one
// texel: tiles 0 and 2 hold depths below 0.49, tile 1 depths above 0.51.
constexpr int kTile = 1024;
constexpr int kAtlasW = 3 * kTile;

struct Atlas {
    std::vector<float> depth; ///< kAtlasW x kTile, bottom row first
    std::array<glm::mat4, 3> cascade;

    Atlas() : depth(size_t(kAtlasW) * kTile) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> low(0.0f, 0.49f);
        std::uniform_real_distribution<float> high(0.51f, 1.0f);
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kAtlasW; ++x) depth[size_t(y) * kAtlasW + x] = x / kTile == 1 ? high(rng) : low(rng);
        // Cascade 0 maps the unit cube onto itself; cascade 1 covers twice as
        // much at half depth; cascade 2 four times as much at depth 0.5 + z/2.
        cascade[0] = glm::mat4(1.0f);
        cascade[1] = glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.25f, 0.0f)) *
                     glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.5f));
        cascade[2] = glm::translate(glm::mat4(1.0f), glm::vec3(0.375f, 0.375f, 0.5f)) *
                     glm::scale(glm::mat4(1.0f), glm::vec3(0.25f, 0.25f, 0.5f));
    }

    float compare(float u, float v, float ref) const {
        const int x = std::clamp(int(std::floor(u * kAtlasW)), 0, kAtlasW - 1);
        const int y = std::clamp(int(std::floor(v * kTile)), 0, kTile - 1);
        return ref <= depth[size_t(y) * kAtlasW + x] ? 1.0f : 0.0f;
    }

    /// The visibility and the cascade used (-1 for none).
    std::pair<float, int> visibility(const glm::vec3& p) const {
        for (int c = 0; c < 3; ++c) {
            const glm::vec3 q(cascade[c] * glm::vec4(p, 1.0f));
            if (q.x < 0.002f || q.x > 0.998f || q.y < 0.002f || q.y > 0.998f || q.z < 0.0f || q.z > 1.0f) continue;
            float sum = 0.0f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += compare((float(c) + q.x) / 3.0f + float(dx) / kAtlasW, q.y + float(dy) / kTile, q.z);
            return {sum / 9.0f, c};
        }
        return {1.0f, -1};
    }

    GlRun run(const std::vector<glm::vec3>& points, bool sunOn) const {
        SunShadowBlock block;
        block.cascade = cascade;
        block.sun = glm::vec4(0.0f, 0.0f, 1.0f, sunOn ? 1.0f : 0.0f);
        GlRun r;
        for (const glm::vec3& p : points) r.input.insert(r.input.end(), {p.x, p.y, p.z});
        GlTexture map;
        map.unit = 16;
        map.width = kAtlasW;
        map.height = kTile;
        map.depthCompare = true;
        map.data = depth;
        r.textures.push_back(std::move(map));
        r.blocks.push_back(GlUniformBlock{3, bytesOf(block)});
        return r;
    }
};

// One point per pixel: (shadow map, sun visibility lit, sun visibility unlit).
const std::string kVisibilityFs = withSun(test::kGlRunBuffers, R"(
layout(location = 0) out vec4 colour;
void main() {
    const int i = int(gl_FragCoord.x);
    const vec3 p = vec3(qzIn[3 * i], qzIn[3 * i + 1], qzIn[3 * i + 2]);
    colour = vec4(qzShadowMapVisibility(p), qzSunVisibility(p, vec3(0.0), true, false),
                  qzSunVisibility(p, vec3(0.0, 0.0, 1.0), false, false), 0.0);
}
)");

TEST(SunGlslRun, ShadowMapVisibilityPicksTheFirstCascadeHoldingThePoint) {
    QZ_REQUIRE_GL();
    const Atlas atlas;
    const float below = std::nextafter(0.002f, 0.0f);
    const float above = std::nextafter(0.998f, 1.0f);
    const float overOne = std::nextafter(1.0f, 2.0f);
    const float underZero = -1e-7f;
    struct Case {
        const char* what;
        glm::vec3 p;
        int cascade;
        float visibility;
    };
    // At depth 0.5 cascade 0 lies behind tile 0 (shadowed) and cascade 1
    // before tile 1 (lit); cascade 2 reads tile 2 at 0.5 + z/2.
    const Case cases[] = {
        {"x on the low border", {0.002f, 0.5f, 0.5f}, 0, 0.0f},
        {"x just below it", {below, 0.5f, 0.5f}, 1, 1.0f},
        {"x on the high border", {0.998f, 0.3f, 0.5f}, 0, 0.0f},
        {"x just above it", {above, 0.3f, 0.5f}, 1, 1.0f},
        {"y on the low border", {0.6f, 0.002f, 0.5f}, 0, 0.0f},
        {"y just below it", {0.6f, below, 0.5f}, 1, 1.0f},
        {"y on the high border", {0.4f, 0.998f, 0.5f}, 0, 0.0f},
        {"y just above it", {0.4f, above, 0.5f}, 1, 1.0f},
        {"depth 1 is inside", {0.5f, 0.5f, 1.0f}, 0, 0.0f},
        {"beyond depth 1", {0.5f, 0.5f, overOne}, 1, 1.0f},
        {"depth 0 is inside", {0.5f, 0.5f, 0.0f}, 0, 1.0f},
        {"before depth 0", {0.5f, 0.5f, underZero}, 2, 0.0f},
        {"only the widest cascade", {-0.9f, 2.2f, 0.5f}, 2, 0.0f},
        {"outside every cascade", {5.0f, 0.5f, 0.5f}, -1, 1.0f},
        {"far below every cascade", {0.5f, 0.5f, -9.0f}, -1, 1.0f},
    };
    std::vector<glm::vec3> points;
    for (const Case& c : cases) {
        ASSERT_EQ(atlas.visibility(c.p).second, c.cascade) << c.what;
        ASSERT_EQ(atlas.visibility(c.p).first, c.visibility) << c.what;
        points.push_back(c.p);
    }
    // Random points across all cascades and their surroundings, where the
    // nine taps read many different texels.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> xy(-1.8f, 2.8f);
    std::uniform_real_distribution<float> z(-0.6f, 1.2f);
    const size_t fixed = points.size();
    while (points.size() < 256) points.emplace_back(xy(rng), xy(rng), z(rng));

    for (bool sunOn : {true, false}) {
        const std::vector<float> px =
            test::runFragment(kVisibilityFs, atlas.run(points, sunOn), int(points.size()), 1);
        for (size_t i = 0; i < points.size(); ++i) {
            const std::string what = i < fixed ? cases[i].what : "random point " + std::to_string(i);
            const float want = atlas.visibility(points[i]).first;
            EXPECT_NEAR(px[4 * i], want, 1e-6f) << what;
            // The sun visibility is the shadow map only while sun shadows are
            // on and the point is lit; otherwise 1 everywhere.
            EXPECT_EQ(px[4 * i + 1], sunOn ? px[4 * i] : 1.0f) << what;
            EXPECT_EQ(px[4 * i + 2], 1.0f) << what;
        }
    }
}

TEST(SunGlslRun, QuadSumAddsTheFourLanesOfEachQuad) {
    QZ_REQUIRE_GL();
    const std::string fs = withSun("", R"(
layout(location = 0) out vec4 colour;
void main() {
    const vec2 at = floor(gl_FragCoord.xy);
    colour = vec4(qzQuadSum(at.x + 10.0 * at.y + 0.25 * at.x * at.y), 0.0, 0.0, 0.0);
}
)");
    constexpr int kW = 8;
    constexpr int kH = 6;
    const std::vector<float> px = test::runFragment(fs, GlRun{}, kW, kH);
    const auto value = [](int x, int y) { return float(x) + 10.0f * float(y) + 0.25f * float(x) * float(y); };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int x0 = x & ~1;
            const int y0 = y & ~1;
            const float want = value(x0, y0) + value(x0 + 1, y0) + value(x0, y0 + 1) + value(x0 + 1, y0 + 1);
            EXPECT_EQ(px[4 * (size_t(y) * kW + x)], want) << x << ", " << y;
        }
}

TEST(SunGlslRun, RayInputsFinite) {
    QZ_REQUIRE_GL();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        glm::vec3 p, n;
        bool finite;
    };
    const Case cases[] = {
        {"ordinary", {1200.0f, -40.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, true},
        {"large but finite", {9.9e29f, -9.9e29f, 0.0f}, {-1.99f, 0.0f, 1.99f}, true},
        {"position at 1e30", {0.0f, 1.0e30f, 0.0f}, {0.0f, 0.0f, 1.0f}, false},
        {"infinite position", {0.0f, 0.0f, -inf}, {0.0f, 0.0f, 1.0f}, false},
        {"NaN position", {nan, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, false},
        {"normal component 2", {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, false},
        {"NaN normal", {0.0f, 0.0f, 0.0f}, {0.0f, nan, 0.0f}, false},
    };
    GlRun run;
    for (const Case& c : cases) run.input.insert(run.input.end(), {c.p.x, c.p.y, c.p.z, c.n.x, c.n.y, c.n.z});
    const std::string fs = withSun(test::kGlRunBuffers, R"(
layout(location = 0) out vec4 colour;
void main() {
    const int i = 6 * int(gl_FragCoord.x);
    const vec3 p = vec3(qzIn[i], qzIn[i + 1], qzIn[i + 2]);
    const vec3 n = vec3(qzIn[i + 3], qzIn[i + 4], qzIn[i + 5]);
    colour = vec4(qzRayInputsFinite(p, n) ? 1.0 : 0.0);
}
)");
    const std::vector<float> px = test::runFragment(fs, run, int(std::size(cases)), 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(px[4 * i], cases[i].finite ? 1.0f : 0.0f) << cases[i].what;
}

TEST(SunGlslRun, TranslatedHooksReconstructThePointAndPassColourThrough) {
    QZ_REQUIRE_GL();
    constexpr int kW = 8;
    constexpr int kH = 6;
    Camera cam;
    cam.position = glm::vec3(10.0f, -20.0f, 5.0f);
    cam.yaw = 0.4f;
    cam.pitch = -0.2f;
    cam.fovDeg = 60.0f;
    cam.zNear = 0.5f;
    cam.zFar = 20000.0f;
    const glm::vec3 sun = glm::normalize(glm::vec3(0.3f, 0.2f, 0.9f));
    // Top-down rows turn the screen-space derivatives' cross product the
    // other way; the normal must face the eye either way.
    for (bool vulkanRows : {false, true}) {
        SCOPED_TRACE(vulkanRows ? "rows top-down" : "rows bottom-up");
        const SunShadow shadow =
            makeSunShadowBlock(cam, kW, kH, glm::vec3(1.0f), glm::vec3(-1.0f), vulkanRows, true, sun, 0, 0);

        // The full-screen triangle has w = 1, so every fragment lies at view
        // depth 1: inside cascade 0, where a depth map of zeros shadows it.
        GlRun run;
        GlTexture map;
        map.unit = 16;
        map.width = 3;
        map.height = 1;
        map.depthCompare = true;
        map.data = {0.0f, 0.0f, 0.0f};
        run.textures.push_back(map);
        run.blocks.push_back(GlUniformBlock{3, bytesOf(shadow.block)});
        run.blocks.push_back(GlUniformBlock{0, std::vector<uint8_t>(576 * 16, 0)});
        run.blocks.push_back(GlUniformBlock{1, std::vector<uint8_t>(16, 0)});
        run.blocks.push_back(GlUniformBlock{2, std::vector<uint8_t>(16, 0)});
        const std::string fs = withSun(std::string(test::kGlRunBuffers) + std::string(kTranslatedGl), R"(
    layout(location = 0) out vec4 colour;
    void main() {
        const float lit = qzSunBegin(true);
        float vis[6];
        qzLightsBegin(63u, vis);
        const int i = 16 * (int(gl_FragCoord.y) * 8 + int(gl_FragCoord.x));
        const vec4 c = vec4(gl_FragCoord.xy * 0.1, 0.3, 0.7);
        const vec4 e = qzSunEnd(c);
        qzOut[i] = qzN.x;
        qzOut[i + 1] = qzN.y;
        qzOut[i + 2] = qzN.z;
        qzOut[i + 3] = qzSunBegin(false);
        for (int s = 0; s < 6; ++s) qzOut[i + 4 + s] = vis[s];
        qzOut[i + 10] = float(e == c);
        colour = vec4(qzP, lit);
    }
    )");
        std::vector<float> out;
        const std::vector<float> px = test::runFragment(fs, run, kW, kH, 16 * kW * kH, &out);
        const glm::vec3 back = -cam.forward();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t at = size_t(y) * kW + x;
                const glm::vec2 uv = (glm::vec2(x, y) + 0.5f) * glm::vec2(shadow.block.screen);
                const glm::vec3 p = cam.position + glm::vec3(shadow.block.rayBase + uv.x * shadow.block.rayU +
                                                             uv.y * shadow.block.rayV);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(px[4 * at + k], p[k], 1e-4f) << x << ", " << y << " axis " << k;
                    EXPECT_NEAR(out[16 * at + k], back[k], 1e-3f) << "normal " << x << ", " << y;
                }
                EXPECT_EQ(px[4 * at + 3], 0.0f) << "shadowed " << x << ", " << y;
                EXPECT_EQ(out[16 * at + 3], 1.0f) << "not sun-lit " << x << ", " << y;
                for (int s = 0; s < 6; ++s) EXPECT_EQ(out[16 * at + 4 + s], 1.0f) << "light slot " << s;
                EXPECT_EQ(out[16 * at + 10], 1.0f) << "colour passed through " << x << ", " << y;
            }
    }
}

} // namespace
} // namespace qz::render
