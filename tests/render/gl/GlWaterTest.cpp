#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "render/water/WaterBlock.h"
#include "scene/model/Environment.h"
#include "scene/model/SceneData.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace qz::render {
namespace {

constexpr int kSize = 64;
constexpr Viewport kViewport{kSize, kSize};
const glm::vec4 kClear{1.0f, 0.0f, 1.0f, 1.0f};

/// Single-sample HDR scene targets, the scene framebuffer bound and cleared
/// to kClear and `depth`.
const GlSceneTargets& sceneTargets(GlRenderer& r, float depth = 1.0f) {
    return test::clearedHdrSceneTargets(r, kViewport, kClear, depth);
}

/// Writes the frame's water and sun blocks as the frame does before its
/// water pass (the sun block all zero: no sun shadows).
glm::mat4 uploadFrameBlocks(GlRenderer& r, const Camera& camera, const FrameOptions& options) {
    const glm::mat4 viewProj = camera.projection(1.0f) * camera.view();
    WaterBlock block;
    makeWaterBlock(block, camera, kSize, kSize, viewProj, scene::Environment{}, options);
    test::bindWaterAndSunBlocks(*r.resources(), block);
    return viewProj;
}

bool isClear(glm::vec4 c) { return glm::all(glm::lessThan(glm::abs(glm::vec3(c) - glm::vec3(kClear)), glm::vec3(1e-3f))); }

std::vector<float> readWaveField(const GlResources& gl) {
    const int n = gl.waveFieldSize;
    std::vector<float> heights(size_t(n) * size_t(n));
    glGetTextureImage(gl.waveFieldTexture.get(), 0, GL_RED, GL_FLOAT, GLsizei(heights.size() * sizeof(float)),
                      heights.data());
    return heights;
}

GLint boundTexture2D(GLenum unit) {
    GLint name = 0;
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(GL_TEXTURE0);
    return name;
}

/// The state the water pass leaves: the passes' blend and depth defaults,
/// depth testing on, scissor off and `framebuffer` bound for drawing.
void expectPassState(uint32_t framebuffer) {
    test::expectDefaultBlendAndDepth();
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(uint32_t(bound), framebuffer);
}

Camera forwardCamera() { return test::perspectiveCamera(60.0f, 1.0f, 10000.0f); }

/// forwardCamera moved 1000 units up and looking straight down.
Camera downwardCamera() {
    Camera camera = forwardCamera();
    camera.position = {0.0f, 0.0f, 1000.0f};
    camera.pitch = -std::numbers::pi_v<float> / 2.0f;
    camera.up = {1.0f, 0.0f, 0.0f};
    return camera;
}

TEST(GlWaterField, VersionAndSizeDecideWhatIsUploaded) {
    QZ_GL_TEST_RENDERER(r);
    const GlResources& gl = *r->resources();
    const Camera camera = forwardCamera();
    sceneTargets(*r);

    std::vector<float> first(16), second(16), large(64);
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = float(i) + 0.5f;
        second[i] = -float(i);
    }
    for (size_t i = 0; i < large.size(); ++i) large[i] = 100.0f + float(i);

    struct Step {
        const char* what;
        int32_t size;
        const std::vector<float>* heights;
        size_t count;
        uint64_t version;
        int32_t wantSize;
        uint64_t wantVersion;
        const std::vector<float>* wantHeights; // null: all zero
        bool sameTexture;                      // the texture of the step before is kept
    };
    const std::vector<float>* none = nullptr;
    const Step steps[] = {
        {"new field at version 0: made, flat, nothing uploaded", 4, &first, 16, 0, 4, 0, none, false},
        {"version moves on: uploaded", 4, &first, 16, 3, 4, 3, &first, true},
        {"same version, new heights: not uploaded", 4, &second, 16, 3, 4, 3, &first, true},
        {"next version: uploaded", 4, &second, 16, 4, 4, 4, &second, true},
        {"size 0 changes nothing", 0, &first, 16, 9, 4, 4, &second, true},
        {"no heights change nothing", 4, &first, 0, 9, 4, 4, &second, true},
        {"fewer heights than cells change nothing", 8, &first, 16, 9, 4, 4, &second, true},
        {"new size: new texture, version reset and uploaded", 8, &large, 64, 4, 8, 4, &large, false},
    };
    uint32_t previous = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        FrameOptions options;
        options.water = 1;
        options.ripples.cellSize = 25.6f;
        options.ripples.size = s.size;
        options.ripples.heights = s.heights->data();
        options.ripples.count = s.count;
        options.ripples.version = s.version;
        uploadFrameBlocks(*r, camera, options);
        r->drawWater(camera, kViewport, options);

        ASSERT_NE(gl.waveFieldTexture.get(), 0u);
        EXPECT_EQ(gl.waveFieldSize, s.wantSize);
        EXPECT_EQ(gl.waveFieldVersion, s.wantVersion);
        if (s.sameTexture) {
            EXPECT_EQ(gl.waveFieldTexture.get(), previous);
        }
        previous = gl.waveFieldTexture.get();
        EXPECT_EQ(test::textureLevelParameter(previous, GL_TEXTURE_WIDTH), s.wantSize);
        const std::vector<float> want = s.wantHeights ? *s.wantHeights : std::vector<float>(size_t(s.wantSize * s.wantSize), 0.0f);
        EXPECT_EQ(readWaveField(gl), want);
        EXPECT_EQ(boundTexture2D(7), GLint(previous));
    }
}

TEST(GlWaterField, WithoutAnyFieldUnitSevenIsWhite) {
    QZ_GL_TEST_RENDERER(r);
    const Camera camera = forwardCamera();
    sceneTargets(*r);
    FrameOptions options;
    options.water = 1;
    uploadFrameBlocks(*r, camera, options);
    r->drawWater(camera, kViewport, options);
    EXPECT_EQ(r->resources()->waveFieldTexture.get(), 0u);
    EXPECT_EQ(boundTexture2D(7), GLint(r->resources()->whiteTexture.get()));
}

TEST(GlWaterPass, CopiesTheSceneAndLeavesTheStateForLaterPasses) {
    QZ_GL_TEST_RENDERER(r);
    const Camera camera = forwardCamera();
    const GlSceneTargets& t = sceneTargets(*r, 0.625f);
    FrameOptions options;
    options.water = 1;
    uploadFrameBlocks(*r, camera, options);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 7, 7);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    r->drawWater(camera, kViewport, options);

    EXPECT_TRUE(isClear(test::readFloatImage(t.colorCopy.get()).at(40, 20)));
    EXPECT_FLOAT_EQ(test::textureDepth(t.depthCopy.get(), 40, 20), 0.625f);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSize);
    EXPECT_EQ(viewport[3], kSize);
    expectPassState(t.sceneFramebuffer.get());
}

TEST(GlWaterPass, OnlyEnhancedWaterDoesAnyWork) {
    QZ_GL_TEST_RENDERER(r);
    const Camera camera = forwardCamera();
    const GlSceneTargets& t = sceneTargets(*r);
    const float sentinel[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    glClearTexImage(t.colorCopy.get(), 0, GL_RGBA, GL_FLOAT, sentinel);
    std::vector<float> heights(16, 1.0f);
    const SplashDroplet droplet{{100.0f, 0.0f, 0.0f}, 20.0f, 1.0f};
    FrameOptions options;
    options.water = 2;
    options.ripples = {{0.0f, 0.0f}, 25.6f, 0.0f, 4, heights.data(), heights.size(), 1};
    options.splashDroplets = {&droplet, 1};
    r->drawWater(camera, kViewport, options);
    EXPECT_EQ(r->resources()->waveFieldTexture.get(), 0u);
    EXPECT_NEAR(test::readFloatImage(t.colorCopy.get()).at(10, 10).r, 0.25f, 1e-3f);
    GLint splashBytes = -1;
    glGetNamedBufferParameteriv(r->resources()->splashVertexBuffer.get(), GL_BUFFER_SIZE, &splashBytes);
    EXPECT_EQ(splashBytes, 0);
}

TEST(GlWaterSplash, DropletsAreSplattedBlurredAndComposited) {
    QZ_GL_TEST_RENDERER(r);
    const Camera camera = forwardCamera();
    // A droplet of radius 20 at 100 units straight ahead: its front is 80
    // units from the eye.
    const SplashDroplet droplet{{100.0f, 0.0f, 0.0f}, 20.0f, 1.0f};
    const glm::mat4 viewProj = camera.projection(1.0f) * camera.view();
    const glm::vec4 wall = viewProj * glm::vec4(50.0f, 0.0f, 0.0f, 1.0f);

    struct Case {
        const char* what;
        float sceneDepth;
        bool splatted;
    };
    const Case cases[] = {
        {"open sky behind the droplet", 1.0f, true},
        {"a wall in front of the droplet", 0.5f * wall.z / wall.w + 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GlSceneTargets& t = sceneTargets(*r, c.sceneDepth);
        FrameOptions options;
        options.water = 1;
        options.splashDroplets = {&droplet, 1};
        uploadFrameBlocks(*r, camera, options);
        r->drawWater(camera, kViewport, options);

        const test::FloatImage splash = test::readFloatImage(t.splashA.get());
        EXPECT_LE(splash.at(1, 1).r, -1e19f); // far from the droplet: empty
        const glm::vec4 centre = splash.at(32, 32);
        const test::FloatImage scene = test::readFloatImage(t.sceneColor.get());
        if (c.splatted) {
            EXPECT_NEAR(centre.r, -80.0f, 1.0f);
            EXPECT_GT(centre.g, 30.0f);
            EXPECT_LE(centre.g, 40.0f + 1e-3f);
            EXPECT_FALSE(isClear(scene.at(32, 32)));
            // The blur runs once across and once down, so the round droplet
            // grows alike in both directions.
            int across = 0, down = 0;
            for (int i = 0; i < kSize; ++i) {
                across += splash.at(i, 32).r > -1e19f;
                down += splash.at(32, i).r > -1e19f;
            }
            EXPECT_GT(across, 16);
            EXPECT_LE(std::abs(across - down), 1);
        } else {
            EXPECT_LE(centre.r, -1e19f);
            EXPECT_TRUE(isClear(scene.at(32, 32)));
        }
        EXPECT_TRUE(isClear(scene.at(1, 1)));
        expectPassState(t.sceneFramebuffer.get());
    }
}

TEST(GlWaterSplash, AllDeadDropletsSkipTheSplashPasses) {
    QZ_GL_TEST_RENDERER(r);
    const Camera camera = forwardCamera();
    const GlSceneTargets& t = sceneTargets(*r);
    const float sentinel[4] = {5.0f, 6.0f, 0.0f, 0.0f};
    glClearTexImage(t.splashA.get(), 0, GL_RG, GL_FLOAT, sentinel);
    const SplashDroplet dead[] = {{{100.0f, 0.0f, 0.0f}, 20.0f, 0.0f}, {{100.0f, 5.0f, 0.0f}, 0.0f, 1.0f}};
    FrameOptions options;
    options.water = 1;
    options.splashDroplets = dead;
    uploadFrameBlocks(*r, camera, options);
    r->drawWater(camera, kViewport, options);

    const glm::vec4 centre = test::readFloatImage(t.splashA.get()).at(32, 32);
    EXPECT_EQ(centre.r, 5.0f);
    EXPECT_EQ(centre.g, 6.0f);
    GLint splashBytes = -1;
    glGetNamedBufferParameteriv(r->resources()->splashVertexBuffer.get(), GL_BUFFER_SIZE, &splashBytes);
    EXPECT_EQ(splashBytes, 0);
    EXPECT_TRUE(isClear(test::readFloatImage(t.sceneColor.get()).at(32, 32)));
}

TEST(GlWaterPass, DrawsWaterSurfacesMovedByTheirVolumesWaves) {
    QZ_GL_TEST_RENDERER(r);
    scene::SceneData scene;
    // A water square under the camera and, beside it, ordinary ground.
    scene.meshes.push_back(test::floorSquare("pool_watersurface", {0.0f, 0.0f}, 200.0f, 0.0f));
    scene.meshes.push_back(test::floorSquare("ground", {0.0f, 450.0f}, 100.0f, 0.0f));
    r->uploadScene(scene);
    ASSERT_EQ(r->resources()->meshes.size(), 2u);
    ASSERT_EQ(r->resources()->meshes[0].isWater, 1);

    // Looking straight down from 1000 units: the flat square spans about 11
    // pixels either side of the centre; lowered by 600 units, about 7.
    const Camera camera = downwardCamera();

    WaterVolume sea;
    sea.min = {-300.0f, -300.0f, -1000.0f};
    sea.max = {300.0f, 300.0f, 0.0f};
    sea.waves[2 * 4 + 0] = std::numbers::pi_v<float>; // phase: 1 - cos = 2 everywhere
    sea.waves[3 * 4 + 0] = 300.0f;                    // amplitude
    WaterVolume farSea = sea;
    farSea.min = {5000.0f, 5000.0f, -1000.0f};
    farSea.max = {6000.0f, 6000.0f, 0.0f};

    struct Case {
        const char* what;
        const WaterVolume* volume;
        bool ringIsWater;
    };
    const Case cases[] = {{"no volume holds it: flat", &farSea, true}, {"its volume lowers it", &sea, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GlSceneTargets& t = sceneTargets(*r);
        FrameOptions options;
        options.water = 1;
        options.oceanFft = false;
        options.waterVolumes = {c.volume, 1};
        uploadFrameBlocks(*r, camera, options);
        r->drawWater(camera, kViewport, options);

        const test::FloatImage pixels = test::readFloatImage(t.sceneColor.get());
        EXPECT_FALSE(isClear(pixels.at(32, 32)));
        EXPECT_EQ(!isClear(pixels.at(32 + 9, 32)), c.ringIsWater);
        EXPECT_EQ(!isClear(pixels.at(32, 32 + 9)), c.ringIsWater);
        EXPECT_TRUE(isClear(pixels.at(2, 2)));
        // The ground square is left to the scene pass; no depth is written.
        int groundDrawn = 0;
        for (int x = 0; x < kSize; ++x)
            for (int y = 0; y < kSize; ++y)
                if (std::abs(x - 32) > 14 || std::abs(y - 32) > 14) groundDrawn += !isClear(pixels.at(x, y));
        EXPECT_EQ(groundDrawn, 0);
        float depth = 0.0f;
        glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_EQ(depth, 1.0f);
        expectPassState(t.sceneFramebuffer.get());
    }
}


TEST(GlWaterPass, WaterSurfacesKeepToTheirCellRectangle) {
    QZ_GL_TEST_RENDERER(r);
    test::resizeGlTestWindow(kSize, kSize);
    scene::SceneData scene;
    scene.meshes.push_back(test::floorSquare("pool_watersurface", {0.0f, 0.0f}, 200.0f, 0.0f));
    r->uploadScene(scene);
    const Camera camera = downwardCamera();

    struct Case {
        const char* what;
        std::vector<CellRect> cells;
        bool left, right; // water drawn 5 pixels left and right of the centre
    };
    const Case cases[] = {
        {"no cells: no scissor", {}, true, true},
        {"a cell of other meshes: no scissor", {{5, 3, -1.0f, -1.0f, 0.0f, 1.0f}}, true, true},
        {"left-half cell: clipped to it", {{0, 1, -1.0f, -1.0f, 0.0f, 1.0f}}, true, false},
        {"empty cell: not drawn", {{0, 1, 0.5f, -1.0f, 0.5f, 1.0f}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameOptions options;
        options.water = 1;
        options.oceanFft = false;
        options.cellRects = c.cells;
        r->drawFrame(camera, kViewport, options);
        // The scene colour holds the scene and water passes; the post pass
        // only reads it.
        const test::FloatImage pixels = test::readFloatImage(r->resources()->sceneTargets.sceneColor.get());
        const glm::vec3 background{0.08f, 0.09f, 0.11f};
        const auto drawn = [&](int x, int y) {
            return glm::any(glm::greaterThan(glm::abs(glm::vec3(pixels.at(x, y)) - background), glm::vec3(2.5f / 255.0f)));
        };
        EXPECT_EQ(drawn(32 - 5, 32), c.left);
        EXPECT_EQ(drawn(32 + 5, 32), c.right);
        EXPECT_FALSE(drawn(2, 2));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

} // namespace
} // namespace qz::render
