// drawFrame on the driver: the empty viewport, mesh fades, the feedback
// decision carried in the water block, and the FFT ocean dispatch.

#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "render/ScreenFilter.h"
#include "render/water/WaterBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using test::expectRgbNear;
using test::facingQuad;
using test::facingQuadCamera;
using test::solidTexture;
using test::unlitOptions;

constexpr int kSize = 64;
constexpr Viewport kViewport{kSize, kSize};

/// Red wall at 20, green quad at 10 over the middle of the screen.
scene::SceneData twoQuads() {
    scene::SceneData scene;
    scene.textures.push_back(solidTexture(1, {255, 0, 0, 255}));
    scene.textures.push_back(solidTexture(2, {0, 255, 0, 255}));
    scene.meshes.push_back(facingQuad(20.0f, 1));
    scene.meshes.push_back(facingQuad(10.0f, 2, -0.5f, 0.5f, -0.5f, 0.5f));
    return scene;
}

std::array<int, 3> centre(const Image& image) { return test::rgbAt(image, image.width / 2, image.height / 2); }

WaterBlock uploadedWaterBlock(const GlRenderer& r) {
    WaterBlock block;
    glGetNamedBufferSubData(r.resources()->waterBlockBuffer.get(), 0, sizeof(WaterBlock), &block);
    return block;
}

TEST(GlFrame, EmptyViewportTouchesNothing) {
    test::resizeGlTestWindow(kSize, kSize);
    QZ_GL_TEST_RENDERER(r);
    r->uploadScene(twoQuads());
    r->drawFrame(facingQuadCamera(), kViewport, unlitOptions());
    const Image before = r->screenshot(kViewport);
    const std::vector<DrawItem> listBefore = r->drawList();
    ASSERT_EQ(listBefore.size(), 2u);

    // A frame that would draw only the red wall, at two empty sizes.
    FrameOptions hide = unlitOptions();
    const std::vector<MeshFade> fades{{1, 0.0f}};
    hide.meshFades = fades;
    for (Viewport empty : {Viewport{0, 600}, Viewport{800, 0}, Viewport{-4, 64}}) {
        r->drawFrame(facingQuadCamera(), empty, hide);
        EXPECT_EQ(r->drawList(), listBefore) << empty.width << " x " << empty.height;
        EXPECT_EQ(r->screenshot(kViewport).rgb, before.rgb) << empty.width << " x " << empty.height;
    }
}

TEST(GlFrame, MeshFadesBlendOrHideAMesh) {
    test::resizeGlTestWindow(kSize, kSize);
    QZ_GL_TEST_RENDERER(r);
    r->uploadScene(twoQuads());
    const struct {
        std::vector<MeshFade> fades;
        std::array<int, 3> colour;
    } cases[] = {
        {{}, {0, 255, 0}},
        {{{1, 0.5f}}, {128, 128, 0}},        // the opaque quad blends at half opacity
        {{{1, 0.0f}}, {255, 0, 0}},          // fade 0: not drawn at all
        {{{1, 0.0f}, {1, 1.7f}}, {0, 255, 0}}, // the later record wins, clamped to 1
        {{{2, 0.0f}, {7, 0.0f}}, {0, 255, 0}}, // records past the mesh count are ignored
    };
    for (const auto& c : cases) {
        FrameOptions o = unlitOptions();
        o.meshFades = c.fades;
        r->drawFrame(facingQuadCamera(), kViewport, o);
        expectRgbNear(centre(r->screenshot(kViewport)), c.colour,
                   "fades " + std::to_string(c.fades.size()) + " first " +
                       (c.fades.empty() ? std::string("-") : std::to_string(c.fades[0].opacity)));
    }
}

// A sample count the device does not make (--msaa 8 on a driver that makes
// 4) still draws the scene, with the most samples it makes, instead of a
// black frame from an incomplete framebuffer.
TEST(GlFrame, MoreSamplesThanTheDeviceMakesStillDrawTheScene) {
    test::resizeGlTestWindow(kSize, kSize);
    QZ_GL_TEST_RENDERER(r);
    r->uploadScene(twoQuads());
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    FrameOptions o = unlitOptions();
    o.msaa = std::max(most, 1) * 2;
    testing::internal::CaptureStderr();
    r->drawFrame(facingQuadCamera(), kViewport, o);
    const std::string printed = testing::internal::GetCapturedStderr();
    const Image image = r->screenshot(kViewport);
    expectRgbNear(centre(image), {0, 255, 0}, "the green quad in the middle");
    expectRgbNear(test::rgbAt(image, 2, 2), {255, 0, 0}, "the red wall behind it");
    EXPECT_EQ(printed.find("incomplete"), std::string::npos) << printed;
}

TEST(GlFrame, FeedbackFilterMarksThePreviousImageFromTheSecondFrame) {
    test::resizeGlTestWindow(kSize, kSize);
    QZ_GL_TEST_RENDERER(r);
    r->uploadScene(twoQuads());
    ScreenFilter filter;
    filter.feedbackKeep = 0.9f;
    FrameOptions withFilter = unlitOptions();
    withFilter.screenFilter = &filter;

    r->drawFrame(facingQuadCamera(), kViewport, withFilter);
    EXPECT_EQ(uploadedWaterBlock(*r).filters[7].w, 0.0f);
    EXPECT_TRUE(r->feedbackValid());
    r->drawFrame(facingQuadCamera(), kViewport, withFilter);
    EXPECT_EQ(uploadedWaterBlock(*r).filters[7].w, 1.0f);

    // The capture holds the finished image at half size.
    const GlSceneTargets& t = r->resources()->sceneTargets;
    std::vector<uint8_t> half(size_t(kSize / 2) * (kSize / 2) * 4);
    glGetTextureImage(t.feedback.get(), 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(half.size()), half.data());
    const Image shot = r->screenshot(kViewport);
    const size_t mid = (size_t(kSize / 4) * (kSize / 2) + kSize / 4) * 4;
    expectRgbNear({half[mid], half[mid + 1], half[mid + 2]}, centre(shot), "feedback centre");

    r->drawFrame(facingQuadCamera(), kViewport, unlitOptions());
    EXPECT_FALSE(r->feedbackValid());
    EXPECT_EQ(uploadedWaterBlock(*r).filters[7].w, 0.0f);
    r->drawFrame(facingQuadCamera(), kViewport, withFilter);
    EXPECT_EQ(uploadedWaterBlock(*r).filters[7].w, 0.0f);
}

TEST(GlFrame, OceanFillsEveryLevelOfTheDisplacementArray) {
    test::resizeGlTestWindow(kSize, kSize);
    QZ_GL_TEST_RENDERER(r);
    if (!r->resources()->oceanProgram) GTEST_SKIP() << "no FFT ocean program on this driver";
    r->uploadScene(twoQuads());
    WaterVolume sea;
    sea.min = glm::vec3(-1e5f, -1e5f, -1000.0f);
    sea.max = glm::vec3(1e5f, 1e5f, -500.0f);
    sea.waves[12] = 1.0f; // open sea
    const std::vector<WaterVolume> volumes{sea};
    const uint32_t texture = r->resources()->oceanTexture.get();

    for (bool detail : {false, true}) {
        SCOPED_TRACE(detail ? "grid 128" : "grid 64");
        // Start from a cleared array so that every level must be written anew.
        for (int level = 0; level < 8; ++level) glClearTexImage(texture, level, GL_RGBA, GL_FLOAT, nullptr);
        FrameOptions o = unlitOptions();
        o.water = 1;
        o.waterDetail = detail;
        o.waterVolumes = volumes;
        o.time = 3.25f;
        r->drawFrame(facingQuadCamera(), kViewport, o);
        EXPECT_EQ(uploadedWaterBlock(*r).ocean[0].x, 1.0f);
        for (int level = 0; level < 8; ++level) {
            const int size = 128 >> level;
            std::vector<float> texels(size_t(size) * size * 9 * 4);
            glGetTextureImage(texture, level, GL_RGBA, GL_FLOAT, GLsizei(texels.size() * sizeof(float)),
                              texels.data());
            size_t nonZero = 0;
            bool finite = true;
            for (float v : texels) {
                nonZero += v != 0.0f;
                finite = finite && std::isfinite(v);
            }
            EXPECT_TRUE(finite) << "level " << level;
            EXPECT_GT(nonZero, texels.size() / 8) << "level " << level;
        }
    }
}

} // namespace
} // namespace qz::render
