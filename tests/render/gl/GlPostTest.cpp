#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "render/gl/GlSources.h"
#include "render/glsl/ShaderSources.h"
#include "render/water/WaterBlock.h"

#include <epoxy/gl.h>
#include <glm/common.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qz::render {
namespace {

constexpr int kW = 4;
constexpr int kH = 4;

// Sixteen colours, each channel a whole number of 255ths so that an RGBA8
// scene target holds them exactly.
std::vector<glm::vec3> testColours() {
    std::vector<glm::vec3> out;
    for (int i = 0; i < kW * kH; ++i)
        out.push_back(glm::vec3(float((i * 37 + 11) % 256), float((i * 91 + 200) % 256), float((i * 53 + 3) % 256)) /
                      255.0f);
    return out;
}

// The water block of a frame without filter, water or atmosphere.
WaterBlock neutralBlock() {
    WaterBlock block{};
    block.screen = {float(kW), float(kH), 1.0f / kW, 1.0f / kH};
    block.filters[5] = {1.0f, 0.0f, 0.0f, 1.0f};
    block.filters[7] = {1.0f, 0.0f, 0.0f, 0.0f};
    return block;
}

// Runs the post pass over `colours` (rows bottom first) with `options` and
// the water block `block`, and returns the default framebuffer's pixels as
// RGB floats, rows bottom first. `prepare` runs after the scene targets
// exist, before the pass.
std::vector<glm::vec3> runPost(GlRenderer& renderer, const FrameOptions& options, const std::vector<glm::vec3>& colours,
                               const WaterBlock& block, const std::function<void(const GlResources&)>& prepare = {}) {
    test::resizeGlTestWindow(kW, kH);
    const Viewport viewport{kW, kH};
    renderer.ensureSceneTargets(viewport, options);
    const GlResources& gl = *renderer.resources();
    std::vector<float> rgba;
    for (const glm::vec3& c : colours) rgba.insert(rgba.end(), {c.r, c.g, c.b, 1.0f});
    glTextureSubImage2D(gl.sceneTargets.sceneColor.get(), 0, 0, 0, kW, kH, GL_RGBA, GL_FLOAT, rgba.data());
    const float sky = 1.0f;
    glClearTexImage(gl.sceneTargets.depthCopy.get(), 0, GL_DEPTH_COMPONENT, GL_FLOAT, &sky);

    // What the frame binds ahead of the pass: the water block, the sun block
    // (sun shadows off) and the shadow map.
    test::bindWaterAndSunBlocks(gl, block);
    if (prepare) prepare(gl);

    renderer.drawPost(viewport, options);

    const std::vector<uint8_t> px = test::readBackBuffer(kW, kH);
    std::vector<glm::vec3> out;
    for (size_t i = 0; i < px.size(); i += 4) out.push_back(glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.0f);
    return out;
}

glm::vec3 aces(glm::vec3 c) { return glm::clamp(c * (2.51f * c + 0.03f) / (c * (2.43f * c + 0.59f) + 0.14f), 0.0f, 1.0f); }

struct PostCase {
    const char* what;
    std::function<void(FrameOptions&)> set;
    std::function<glm::vec3(glm::vec3)> expected;
};

TEST(GlPost, OptionsOverAFlatScene) {
    QZ_GL_TEST_RENDERER(renderer);
    const std::vector<glm::vec3> colours = testColours();
    const auto same = [](glm::vec3 c) { return c; };
    const PostCase cases[] = {
        {"defaults pass the scene through", [](FrameOptions&) {}, same},
        {"brightness 2 lifts mid-tones", [](FrameOptions& o) { o.brightness = 2.0f; },
         [](glm::vec3 c) { return glm::pow(c, glm::vec3(0.5f)); }},
        {"brightness 0.5 darkens them", [](FrameOptions& o) { o.brightness = 0.5f; }, [](glm::vec3 c) { return c * c; }},
        {"half fade", [](FrameOptions& o) { o.screenFade = 0.5f; }, [](glm::vec3 c) { return c * 0.5f; }},
        {"fade above 1 is black", [](FrameOptions& o) { o.screenFade = 1.5f; }, [](glm::vec3) { return glm::vec3(0.0f); }},
        {"fade below 0 is none", [](FrameOptions& o) { o.screenFade = -0.2f; }, same},
        {"gamma comes before the fade", [](FrameOptions& o) { o.brightness = 2.0f; o.screenFade = 0.75f; },
         [](glm::vec3 c) { return glm::pow(c, glm::vec3(0.5f)) * 0.25f; }},
        {"the HDR curve", [](FrameOptions& o) { o.hdr = true; }, aces},
        {"a tone-map value other than 1 is the game's colour", [](FrameOptions& o) { o.tonemap = 2; }, same},
        {"FXAA on a flat image changes nothing", [](FrameOptions& o) { o.fxaa = true; }, same},
    };
    for (const PostCase& pc : cases) {
        SCOPED_TRACE(pc.what);
        FrameOptions options;
        pc.set(options);
        // FXAA reads neighbours: its case gets one colour everywhere.
        const std::vector<glm::vec3> input = options.fxaa ? std::vector<glm::vec3>(colours.size(), colours[5]) : colours;
        const std::vector<glm::vec3> out = runPost(*renderer, options, input, neutralBlock());
        ASSERT_EQ(out.size(), input.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const glm::vec3 e = pc.expected(input[i]);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[i][k], e[k], 1.01f / 255.0f) << "pixel " << i << " channel " << k;
        }
    }
}

TEST(GlPost, HdrCurveOnValuesAboveOne) {
    QZ_GL_TEST_RENDERER(renderer);
    FrameOptions options;
    options.hdr = true;
    std::vector<glm::vec3> input;
    for (int i = 0; i < kW * kH; ++i) input.push_back(glm::vec3(0.25f * i, 0.125f * i, 4.0f - 0.25f * i));
    const std::vector<glm::vec3> out = runPost(*renderer, options, input, neutralBlock());
    for (size_t i = 0; i < out.size(); ++i) {
        const glm::vec3 e = aces(input[i]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[i][k], e[k], 1.01f / 255.0f) << "pixel " << i;
    }
}

TEST(GlPost, AgxTakesPrecedenceOverTheHdrCurve) {
    QZ_GL_TEST_RENDERER(renderer);
    const std::vector<glm::vec3> colours = testColours();
    FrameOptions agx;
    agx.tonemap = 1;
    FrameOptions agxHdr = agx;
    agxHdr.hdr = true;
    const std::vector<glm::vec3> a = runPost(*renderer, agx, colours, neutralBlock());
    const std::vector<glm::vec3> b = runPost(*renderer, agxHdr, colours, neutralBlock());
    float fromInput = 0.0f;
    float fromAces = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[i][k], b[i][k], 1.01f / 255.0f) << "pixel " << i;
        fromInput = std::max(fromInput, glm::length(a[i] - colours[i]));
        fromAces = std::max(fromAces, glm::length(a[i] - aces(colours[i])));
    }
    // And the curve is really applied (neither pass-through nor ACES).
    EXPECT_GT(fromInput, 0.02f);
    EXPECT_GT(fromAces, 0.02f);
}

// FXAA over an edge against a CPU reference of the same steps, with the
// scene colour sampled bilinearly and clamped at the edges as the target
// filters it.
TEST(GlPost, FxaaOverAnEdge) {
    QZ_GL_TEST_RENDERER(renderer);
    std::vector<glm::vec3> input;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float v = (x + y >= 4 ? 220.0f : 30.0f) + float(10 * ((x * 3 + y) % 4));
            input.push_back(glm::vec3(v, 0.8f * v, 255.0f - v) / 255.0f);
        }
    const auto at = [&](int x, int y) { return input[size_t(std::clamp(y, 0, kH - 1)) * kW + std::clamp(x, 0, kW - 1)]; };
    const auto fetch = [&](glm::vec2 uv) {
        const float x = uv.x * kW - 0.5f, y = uv.y * kH - 0.5f;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        return glm::mix(glm::mix(at(x0, y0), at(x0 + 1, y0), fx), glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
    };
    const auto luma = [](glm::vec3 c) { return glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f)); };
    const auto fxaa = [&](glm::vec2 uv) {
        const glm::vec2 r(1.0f / kW, 1.0f / kH);
        const float nw = luma(fetch(uv + glm::vec2(-1, -1) * r)), ne = luma(fetch(uv + glm::vec2(1, -1) * r));
        const float sw = luma(fetch(uv + glm::vec2(-1, 1) * r)), se = luma(fetch(uv + glm::vec2(1, 1) * r));
        const float lm = luma(fetch(uv));
        const float lo = std::min({lm, nw, ne, sw, se}), hi = std::max({lm, nw, ne, sw, se});
        glm::vec2 dir(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
        const float reduce = std::max((nw + ne + sw + se) * (0.25f / 8.0f), 1.0f / 128.0f);
        dir = glm::clamp(dir / (std::min(std::abs(dir.x), std::abs(dir.y)) + reduce), -8.0f, 8.0f) * r;
        const glm::vec3 a = 0.5f * (fetch(uv + dir * (1.0f / 3.0f - 0.5f)) + fetch(uv + dir * (2.0f / 3.0f - 0.5f)));
        const glm::vec3 b = 0.5f * a + 0.25f * (fetch(uv - 0.5f * dir) + fetch(uv + 0.5f * dir));
        return luma(b) < lo || luma(b) > hi ? a : b;
    };
    FrameOptions options;
    options.fxaa = true;
    const std::vector<glm::vec3> out = runPost(*renderer, options, input, neutralBlock());
    float changed = 0.0f;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const glm::vec3 e = fxaa(glm::vec2((x + 0.5f) / kW, (y + 0.5f) / kH));
            const glm::vec3 got = out[size_t(y) * kW + x];
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], e[k], 3.0f / 255.0f) << "pixel " << x << ", " << y;
            changed = std::max(changed, glm::length(got - at(x, y)));
        }
    EXPECT_GT(changed, 0.05f) << "the edge is not smoothed at all";
}

// The filter-blur chain (unit 7) and the feedback chain (unit 11) are the
// scene targets' own.
TEST(GlPost, ScreenFilterReadsTheSceneTargetChains) {
    QZ_GL_TEST_RENDERER(renderer);
    const std::vector<glm::vec3> colours = testColours();
    const float blur[4] = {0.25f, 0.5f, 0.0f, 1.0f};
    const float previous[4] = {0.0f, 0.2f, 0.6f, 1.0f};
    const auto fill = [&](const GlResources& gl) {
        const GlSceneTargets& t = gl.sceneTargets;
        for (int level = 0; level < t.chainLevels; ++level) {
            glClearTexImage(t.filterBlur.get(), level, GL_RGBA, GL_FLOAT, blur);
            glClearTexImage(t.feedback.get(), level, GL_RGBA, GL_FLOAT, previous);
        }
    };
    {
        SCOPED_TRACE("added blur");
        WaterBlock block = neutralBlock();
        block.filters[2] = {0.5f, 0.0f, 0.0f, 0.0f};
        const std::vector<glm::vec3> out = runPost(*renderer, FrameOptions{}, colours, block, fill);
        for (size_t i = 0; i < out.size(); ++i) {
            const glm::vec3 e = glm::min(colours[i] + 0.5f * glm::vec3(blur[0], blur[1], blur[2]), 1.0f);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[i][k], e[k], 1.01f / 255.0f) << "pixel " << i;
        }
    }
    {
        SCOPED_TRACE("feedback of the previous image only");
        WaterBlock block = neutralBlock();
        block.filters[5] = {0.0f, 1.0f, 0.0f, 1.0f};
        block.filters[6] = {1.0f, 1.0f, 1.0f, 0.0f};
        block.filters[7].w = 1.0f;
        const std::vector<glm::vec3> out = runPost(*renderer, FrameOptions{}, colours, block, fill);
        for (size_t i = 0; i < out.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[i][k], previous[k], 1.01f / 255.0f) << "pixel " << i;
    }
}

TEST(GlPost, FragmentTextJoinsItsPartsInOrder) {
    const std::string fs = glsl::postFragment();
    EXPECT_EQ(fs.rfind("#version 460 core\n", 0), 0u);
    EXPECT_EQ(fs.find("#include"), std::string::npos);
    // Each text starts after the one before it.
    const std::string tonemap(sharedShaderSource("shaders/tonemap.glsl"));
    const std::string sun(sharedShaderSource("sun.glsl"));
    const std::string underwaterStart = std::string(sharedShaderSource("underwater.glsl")).substr(0, 200);
    const std::string filter(sharedShaderSource("shaders/filter.glsl"));
    const size_t positions[] = {
        fs.find("uniform sampler2D uScene"), fs.find(tonemap), fs.find("vec3 fxaa(vec2 uv)"), fs.find(sun),
        fs.find(underwaterStart), fs.find("vec3 qzAtmosphere(vec3 c, vec2 uv)"), fs.find(filter), fs.find("void main()"),
    };
    for (size_t i = 0; i < std::size(positions); ++i) {
        ASSERT_NE(positions[i], std::string::npos) << "text " << i;
        if (i > 0) {
            EXPECT_GT(positions[i], positions[i - 1]) << "text " << i;
        }
    }
    // The caustics (and the waves through them) came in with the expansion.
    EXPECT_NE(fs.find("qzCausticLight"), std::string::npos);
}

} // namespace
} // namespace qz::render
