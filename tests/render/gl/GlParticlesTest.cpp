#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "scene/model/SceneData.h"
#include "scene/model/Texture.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using test::packRgba;
using test::solidTexture;

constexpr int kSize = 64;
constexpr Viewport kViewport{kSize, kSize};

// Scene texture ids of the fixture scene.
constexpr uint32_t kQuarterAlphaTexture = 7; // one texel (255, 255, 255, 64)
constexpr uint32_t kFlatNormalMap = 9;    // one texel (255, 255, 0, 0): n.y * n.w = 0

/// Two triangles covering the NDC rectangle [x0, x1] x [y0, y1] at NDC depth
/// z; the tests draw with an identity view-projection.
void pushRect(std::vector<ParticleVertex>& out, float x0, float y0, float x1, float y1, float z, uint32_t colour) {
    const ParticleVertex a{{x0, y0, z}, {0.0f, 0.0f}, colour};
    const ParticleVertex b{{x1, y0, z}, {1.0f, 0.0f}, colour};
    const ParticleVertex c{{x1, y1, z}, {1.0f, 1.0f}, colour};
    const ParticleVertex d{{x0, y1, z}, {0.0f, 1.0f}, colour};
    out.insert(out.end(), {a, b, c, a, c, d});
}

void uploadFixtureTextures(GlRenderer& r) {
    scene::SceneData scene;
    scene.textures.push_back(solidTexture(kQuarterAlphaTexture, {255, 255, 255, 64}));
    scene.textures.push_back(solidTexture(kFlatNormalMap, {255, 255, 0, 0}));
    const std::vector<std::string> warnings = r.uploadScene(scene);
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_TRUE(r.resources()->texturesById.contains(kQuarterAlphaTexture));
}

Camera particleCamera() {
    Camera c;
    c.zNear = 10.0f;
    c.zFar = 1000.0f;
    return c;
}

// The particle program's view distance of a depth value, from the camera's
// near and far planes (CPU reference).
float viewDepth(float d, float n, float f) { return 1.0f / std::max(d * (n - f) / (f * n) + 1.0f / n, 1e-6f); }

void expectNear(glm::vec3 got, glm::vec3 want, float tolerance) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

TEST(GlParticlesShading, SoftDepthFadeAndColourScaleMatchReference) {
    QZ_GL_TEST_RENDERER(r);
    uploadFixtureTextures(*r);
    const Camera camera = particleCamera();

    struct Case {
        const char* what;
        float sceneDepth, particleDepth, softness, offset;
        uint32_t texture;
        uint32_t colour;
        uint8_t blend;
    };
    const Case cases[] = {
        {"fade inside the range", 0.95f, 0.9f, 0.01f, 0.0f, 0, packRgba(64, 64, 64, 128), 0},
        {"fade saturates at 1", 0.95f, 0.9f, 0.1f, 0.0f, 0, packRgba(64, 64, 64, 128), 0},
        {"touching the scene fades out", 0.9f, 0.9f, 0.01f, 0.0f, 0, packRgba(64, 64, 64, 128), 0},
        {"offset scales with transparency", 0.95f, 0.9f, 0.01f, 50.0f, kQuarterAlphaTexture, packRgba(64, 64, 64, 128), 0},
        {"offset beyond the gap clamps to 0", 0.95f, 0.9f, 0.01f, 200.0f, kQuarterAlphaTexture, packRgba(64, 64, 64, 128), 0},
        {"no softness: no fade", 0.9f, 0.9f, 0.0f, 0.0f, 0, packRgba(64, 64, 64, 128), 0},
        {"colour doubled, alpha capped at 1", 1.0f, 0.5f, 0.0f, 0.0f, 0, packRgba(200, 100, 64, 255), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GlSceneTargets& t = test::clearedHdrSceneTargets(*r, kViewport, {0.0f, 0.0f, 0.0f, 1.0f}, c.sceneDepth);
        std::vector<ParticleVertex> vertices;
        pushRect(vertices, -1.0f, -1.0f, 1.0f, 1.0f, 2.0f * c.particleDepth - 1.0f, c.colour);
        const ParticleBatch batch{0, 6, c.texture, c.blend, 0, 0.0f, c.softness, c.offset};
        FrameOptions options;
        options.particleVertices = vertices;
        options.particleBatches = {&batch, 1};
        r->drawParticles(camera, kViewport, glm::mat4(1.0f), options);

        // Reference: t x vColor with alpha t.a x vColor.a x fade, blended
        // onto black (mode 0 and the additive mode both give rgb x alpha).
        const float ta = c.texture == kQuarterAlphaTexture ? 64.0f / 255.0f : 1.0f;
        const glm::vec4 bytes = glm::vec4(c.colour & 0xFF, c.colour >> 8 & 0xFF, c.colour >> 16 & 0xFF, c.colour >> 24);
        const glm::vec4 vColor = glm::min(bytes / 255.0f * 2.0f, glm::vec4(2.0f, 2.0f, 2.0f, 1.0f));
        float fade = 1.0f;
        if (c.softness > 0.0f) {
            const float gap = viewDepth(c.sceneDepth, camera.zNear, camera.zFar) -
                              viewDepth(c.particleDepth, camera.zNear, camera.zFar);
            fade = std::clamp((gap - (1.0f - ta) * c.offset) * c.softness, 0.0f, 1.0f);
        }
        const glm::vec3 want = glm::vec3(vColor) * (ta * vColor.a * fade);
        const test::FloatImage pixels = test::readFloatImage(t.sceneColor.get());
        expectNear(glm::vec3(pixels.at(32, 32)), want, 3e-3f);
        expectNear(glm::vec3(pixels.at(3, 60)), want, 3e-3f);
    }
}

TEST(GlParticlesShading, DistortionSamplesTheSceneCopyAtTheNormalOffset) {
    QZ_GL_TEST_RENDERER(r);
    uploadFixtureTextures(*r);
    const Camera camera = particleCamera();

    // Scene colour: red where x >= 32, green where y >= 32 (GL rows, bottom up).
    std::vector<glm::vec4> pattern(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            pattern[size_t(y) * kSize + size_t(x)] = {x >= 32 ? 1.0f : 0.0f, y >= 32 ? 1.0f : 0.0f, 0.25f, 1.0f};

    struct Case {
        const char* what;
        uint32_t normalMap;
        int shiftY; // texels the sample moves up
    };
    // A white normal map gives offset (1, 1) x distortion, drawn at (+x, -y);
    // one whose y x w is 0 gives (1, -1) and so moves the sample up.
    const Case cases[] = {{"white normal map", 0, -16}, {"normal y x w = 0", kFlatNormalMap, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GlSceneTargets& t = test::clearedHdrSceneTargets(*r, kViewport, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
        glTextureSubImage2D(t.sceneColor.get(), 0, 0, 0, kSize, kSize, GL_RGBA, GL_FLOAT, pattern.data());
        std::vector<ParticleVertex> vertices;
        pushRect(vertices, -1.0f, -1.0f, 1.0f, 1.0f, 0.0f, packRgba(128, 128, 128, 128));
        // 0.25 of the copy's width = 16 texels.
        const ParticleBatch batch{0, 6, 0, 0, c.normalMap, 0.25f, 0.0f, 0.0f};
        FrameOptions options;
        options.particleVertices = vertices;
        options.particleBatches = {&batch, 1};
        r->drawParticles(camera, kViewport, glm::mat4(1.0f), options);

        const test::FloatImage pixels = test::readFloatImage(t.sceneColor.get());
        int wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const int sx = std::min(x + 16, kSize - 1);
                const int sy = std::clamp(y + c.shiftY, 0, kSize - 1);
                const glm::vec4 got = pixels.at(x, y);
                const glm::vec4 want = pattern[size_t(sy) * kSize + size_t(sx)];
                if (std::abs(got.r - want.r) > 1e-3f || std::abs(got.g - want.g) > 1e-3f ||
                    std::abs(got.b - want.b) > 1e-3f)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(GlParticlesBatches, EachBatchDrawsItsRangeWithItsBlendMode) {
    QZ_GL_TEST_RENDERER(r);
    const Camera camera = particleCamera();
    // Source, destination and source alpha far apart, so that no pair of
    // factors can stand in for another.
    const glm::vec3 dst{0.2f, 0.9f, 0.6f};
    const GlSceneTargets& t = test::clearedHdrSceneTargets(*r, kViewport, glm::vec4(dst, 1.0f), 1.0f);

    // One horizontal strip of 8 rows per batch.
    const uint8_t modes[] = {0, 1, 2, 3, 7};
    const uint32_t colour = packRgba(102, 13, 64, 40);
    std::vector<ParticleVertex> vertices;
    std::vector<ParticleBatch> batches;
    for (size_t i = 0; i < std::size(modes); ++i) {
        const float y0 = -1.0f + 0.25f * float(i);
        pushRect(vertices, -1.0f, y0, 1.0f, y0 + 0.25f, 0.0f, colour);
        batches.push_back({uint32_t(6 * i), 6, 0, modes[i], 0, 0.0f, 0.0f, 0.0f});
    }
    FrameOptions options;
    options.particleVertices = vertices;
    options.particleBatches = batches;
    r->drawParticles(camera, kViewport, glm::mat4(1.0f), options);

    const glm::vec3 src = glm::vec3(102.0f, 13.0f, 64.0f) / 255.0f * 2.0f;
    const float sa = std::min(40.0f / 255.0f * 2.0f, 1.0f);
    const glm::vec3 want[] = {
        src * sa + dst * (1.0f - sa), // 0: alpha blend
        src * sa + dst,               // 1: additive
        dst - src * sa,               // 2: subtracted, darkens (below 0 in a float target)
        src * dst + dst * sa,         // 3: modulate
        src * sa + dst,               // any other mode: additive
    };
    const test::FloatImage pixels = test::readFloatImage(t.sceneColor.get());
    for (size_t i = 0; i < std::size(modes); ++i) {
        SCOPED_TRACE("blend mode " + std::to_string(modes[i]));
        expectNear(glm::vec3(pixels.at(20, int(8 * i + 4))), want[i], 3e-3f);
    }
    // Rows above the batches keep the scene colour.
    expectNear(glm::vec3(pixels.at(20, 50)), dst, 1e-3f);
    EXPECT_LT(want[2].g, dst.g);
}

TEST(GlParticlesBatches, SceneCopiesOnlyWhenABatchReadsThem) {
    QZ_GL_TEST_RENDERER(r);
    const Camera camera = particleCamera();

    struct Case {
        const char* what;
        float distortion, softness;
        bool copies;
    };
    const Case cases[] = {
        {"neither distortion nor softness", 0.0f, 0.0f, false},
        {"softness", 0.0f, 0.5f, true},
        {"distortion", 0.5f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GlSceneTargets& t = test::clearedHdrSceneTargets(*r, kViewport, {0.2f, 0.4f, 0.6f, 1.0f}, 0.75f);
        const float sentinel[4] = {0.9f, 0.9f, 0.9f, 0.9f};
        glClearTexImage(t.colorCopy.get(), 0, GL_RGBA, GL_FLOAT, sentinel);
        glClearTexImage(t.depthCopy.get(), 0, GL_DEPTH_COMPONENT, GL_FLOAT, sentinel);

        // The sprite covers only the bottom-left corner; the second batch,
        // the only one reading the scene, is empty of vertices of its own.
        std::vector<ParticleVertex> vertices;
        pushRect(vertices, -1.0f, -1.0f, -0.5f, -0.5f, 0.0f, packRgba(128, 0, 0, 128));
        const ParticleBatch batches[] = {{0, 6, 0, 1, 0, 0.0f, 0.0f, 0.0f},
                                         {0, 0, 0, 1, 0, c.distortion, c.softness, 0.0f}};
        FrameOptions options;
        options.particleVertices = vertices;
        options.particleBatches = batches;
        r->drawParticles(camera, kViewport, glm::mat4(1.0f), options);

        const glm::vec4 copied = test::readFloatImage(t.colorCopy.get()).at(40, 40);
        const float depth = test::textureDepth(t.depthCopy.get(), 40, 40);
        if (c.copies) {
            expectNear(glm::vec3(copied), {0.2f, 0.4f, 0.6f}, 1e-3f);
            EXPECT_NEAR(depth, 0.75f, 1e-6f);
        } else {
            expectNear(glm::vec3(copied), {0.9f, 0.9f, 0.9f}, 1e-3f);
            EXPECT_NEAR(depth, 0.9f, 1e-6f);
        }
    }
}

TEST(GlParticlesBatches, RangesPastTheVerticesAreCutAndStateIsRestored) {
    QZ_GL_TEST_RENDERER(r);
    const Camera camera = particleCamera();
    const GlSceneTargets& t = test::clearedHdrSceneTargets(*r, kViewport, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);

    std::vector<ParticleVertex> vertices;
    pushRect(vertices, -1.0f, -1.0f, 1.0f, 0.0f, 0.0f, packRgba(128, 128, 128, 128));
    pushRect(vertices, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f, packRgba(128, 128, 128, 128));
    // Additive over the lower half, then a subtractive batch over the upper
    // half that claims far more vertices than exist, then two that start
    // past the end (one whose end would wrap around 32 bits).
    const ParticleBatch batches[] = {{0, 6, 0, 1, 0, 0.0f, 0.0f, 0.0f},
                                     {6, 600, 0, 2, 0, 0.0f, 0.0f, 0.0f},
                                     {1000, 6, 0, 1, 0, 0.0f, 0.0f, 0.0f},
                                     {0xFFFFFFF0u, 0x20u, 0, 1, 0, 0.0f, 0.0f, 0.0f}};
    FrameOptions options;
    options.particleVertices = vertices;
    options.particleBatches = batches;
    glEnable(GL_BLEND);
    glDepthFunc(GL_ALWAYS);
    r->drawParticles(camera, kViewport, glm::mat4(1.0f), options);

    const test::FloatImage pixels = test::readFloatImage(t.sceneColor.get());
    EXPECT_NEAR(pixels.at(10, 10).r, 1.004f, 3e-3f);
    EXPECT_NEAR(pixels.at(10, 50).r, -1.004f, 3e-3f); // a float target keeps the negative result
    test::expectDefaultBlendAndDepth();
}

} // namespace
} // namespace qz::render
