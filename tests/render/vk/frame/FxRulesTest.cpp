// The rules of the effect and compute passes of a Vulkan frame, checked
// without a device: the growable per-frame vertex buffers, the particle
// batches, the translated shaders' shadow tiles, the ocean's dispatch plan
// and the indirect-lighting push block and history.
#include "render/vk/frame/FxRules.h"

#include "render/camera/Camera.h"
#include "scene/model/Environment.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace qz::render::vk {
namespace {

TEST(VkFxRules, GrownCapacityIsPowerOfTwoFrom64KiB) {
    struct Case {
        VkDeviceSize need;
        VkDeviceSize capacity;
    };
    for (Case const c : {Case{0, 65536}, Case{1, 65536}, Case{65536, 65536}, Case{65537, 131072},
                         Case{4998 * 24, 131072}, Case{(1u << 20) + 1, 2u << 20}}) {
        EXPECT_EQ(grownCapacity(c.need), c.capacity) << "need " << c.need;
    }
    EXPECT_EQ(perFramePoolIndex(FrameBufferKind::Lines, 1), 1u);
    EXPECT_EQ(perFramePoolIndex(FrameBufferKind::Splash, 0), 2u);
    EXPECT_EQ(perFramePoolIndex(FrameBufferKind::Particles, 1), 5u);
}

TEST(VkFxRules, LineVerticesCarryTheSegmentColour) {
    std::vector<LineSegment> const segments{{{1, 2, 3}, {4, 5, 6}, 0xFF0000FFu}, {{0, 0, 0}, {0, 0, 1}, 7u}};
    std::vector<LineVertex> const v = lineVertices(segments);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(v[1].position, glm::vec3(4, 5, 6));
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);
    EXPECT_EQ(v[1].colour, 0xFF0000FFu);
    EXPECT_EQ(v[3].position, glm::vec3(0, 0, 1));
    EXPECT_EQ(v[3].colour, 7u);
    EXPECT_EQ(v.size() * sizeof(LineVertex), segments.size() * kLineSegmentBytes);
}

TEST(VkFxRules, ParticleBatchesAreClampedToTheVertices) {
    struct Case {
        uint32_t first;
        uint32_t count;
        size_t vertices;
        std::optional<VertexRange> range;
    };
    for (Case const& c : {Case{0, 6, 12, VertexRange{0, 6}}, Case{6, 12, 12, VertexRange{6, 6}},
                          Case{12, 6, 12, std::nullopt}, Case{0, 0, 12, std::nullopt},
                          Case{0, 6, 0, std::nullopt}, Case{0xFFFFFFF0u, 0xFFFFFFFFu, 12, std::nullopt}}) {
        ParticleBatch b;
        b.firstVertex = c.first;
        b.vertexCount = c.count;
        EXPECT_EQ(clampParticleBatch(b, c.vertices), c.range) << c.first << " + " << c.count << " of " << c.vertices;
    }
}

TEST(VkFxRules, ParticleBlendModesAbove3UseTheLastPipeline) {
    EXPECT_EQ(fxPipelineIndex(0), 0u);
    EXPECT_EQ(fxPipelineIndex(2), 2u);
    EXPECT_EQ(fxPipelineIndex(3), 3u);
    EXPECT_EQ(fxPipelineIndex(7), 3u);
    EXPECT_EQ(fxPipelineIndex(255), 3u);
}

TEST(VkFxRules, OnlyRefractingParticlesAskForASecondSceneCopy) {
    std::vector<ParticleBatch> batches(3);
    batches[1].softScale = 2.0f;  // soft particles read the depth copy only
    EXPECT_FALSE(particlesRefractScene(batches));
    batches[2].distortion = 0.25f;
    EXPECT_TRUE(particlesRefractScene(batches));
    EXPECT_FALSE(particlesRefractScene({}));
    EXPECT_EQ(particleDrawValues(batches[2]), glm::vec4(0.25f, 0.0f, 0.0f, 0.0f));
}

// The depth terms turn the 0..1 depth of the frame's projection into the
// reciprocal view depth the soft-particle shader compares.
TEST(VkFxRules, ParticleDepthTermsInvertTheProjectionDepth) {
    float const zNear = 0.5f;
    float const zFar = 4000.0f;
    glm::mat4 const p = glm::perspectiveRH_ZO(glm::radians(60.0f), 1.5f, zNear, zFar);
    glm::vec2 const terms = particleDepthTerms(zNear, zFar);
    for (float const depth : {0.5f, 3.0f, 250.0f, 3999.0f}) {
        glm::vec4 const clip = p * glm::vec4(0.0f, 0.0f, -depth, 1.0f);
        float const d = clip.z / clip.w;
        float const inverse = d * terms.x + terms.y;
        EXPECT_NEAR(1.0f / inverse, depth, depth * 1e-3f) << depth;
    }
}

TEST(VkFxRules, ShadowTilesFlipTheirRows) {
    VkViewport const vp = origShadowViewport({1024, 2048});
    EXPECT_EQ(vp.x, 1024.0f);
    EXPECT_EQ(vp.y, 3072.0f);
    EXPECT_EQ(vp.width, 1024.0f);
    EXPECT_EQ(vp.height, -1024.0f);
    EXPECT_EQ(vp.minDepth, 0.0f);
    EXPECT_EQ(vp.maxDepth, 1.0f);
    VkRect2D const s = origShadowScissor({3072, 0});
    EXPECT_EQ(s.offset.x, 3072);
    EXPECT_EQ(s.offset.y, 0);
    EXPECT_EQ(s.extent.width, 1024u);
    EXPECT_EQ(s.extent.height, 1024u);
}

TEST(VkFxRules, OceanGrid128RunsFourPassesAndSevenMips) {
    std::vector<OceanDispatch> const expected{
        {0, 0, 128, 256}, {0, 1, 128, 128}, {0, 2, 128, 128}, {0, 3, 128, 256},
        {0, 4, 64, 64},   {1, 4, 32, 16},   {2, 4, 16, 4},    {3, 4, 8, 1},
        {4, 4, 4, 1},     {5, 4, 2, 1},     {6, 4, 1, 1}};
    EXPECT_EQ(oceanDispatches(128), expected);
}

TEST(VkFxRules, OceanGrid64IsUpsampledOnceThenSixMips) {
    std::vector<OceanDispatch> const expected{
        {1, 0, 64, 64}, {1, 1, 64, 64}, {1, 2, 64, 64}, {1, 3, 64, 64}, {7, 5, 128, 256},
        {1, 4, 32, 16}, {2, 4, 16, 4},  {3, 4, 8, 1},   {4, 4, 4, 1},   {5, 4, 2, 1}, {6, 4, 1, 1}};
    EXPECT_EQ(oceanDispatches(64), expected);
    // Any other value is treated as the small grid.
    EXPECT_EQ(oceanDispatches(0), expected);
}

TEST(VkFxRules, SunGiSamplesFollowTheRaysPerPixel) {
    EXPECT_EQ(sunGiSamples(true, 4), 2);
    EXPECT_EQ(sunGiSamples(true, 3), 1);
    EXPECT_EQ(sunGiSamples(true, 64), 2);
    EXPECT_EQ(sunGiSamples(false, 8), 1);
    EXPECT_EQ(sunGiSamples(true, -5), 1);
}

TEST(VkFxRules, IndirectHistoryNeedsTheDirectlyPreviousFrameNearby) {
    IndirectHistory h;
    h.historyFrame = 41;  // the pass ran when 40 frames had been presented
    h.targetStamp = 41;
    h.presentCount = 41;
    h.previousEye = {1e6, 2e6, 30.0};
    h.eye = h.previousEye + glm::dvec3(499.0, 0.0, 0.0);
    EXPECT_TRUE(indirectHistoryValid(h));

    IndirectHistory far = h;
    far.eye = h.previousEye + glm::dvec3(0.0, 300.0, 400.0);  // exactly 500
    EXPECT_FALSE(indirectHistoryValid(far));

    IndirectHistory skipped = h;
    skipped.presentCount = 42;  // a frame without the pass in between
    EXPECT_FALSE(indirectHistoryValid(skipped));

    IndirectHistory rebuilt = h;
    rebuilt.targetStamp = 0;  // the targets were made anew since
    EXPECT_FALSE(indirectHistoryValid(rebuilt));

    // The very first frame: nothing stored, nothing presented yet.
    EXPECT_FALSE(indirectHistoryValid(IndirectHistory{}));
}

Camera farCamera() {
    Camera c;
    c.position = {1.0e6f, -2.5e6f, 40.0f};
    c.yaw = 0.7f;
    c.pitch = -0.2f;
    c.fovDeg = 60.0f;
    c.zNear = 0.5f;
    c.zFar = 8000.0f;
    return c;
}

glm::mat4 zeroOneProjection(Camera const& c, float aspect) {
    glm::mat4 correction(1.0f);
    correction[2][2] = 0.5f;
    correction[3][2] = 0.5f;
    return correction * c.projection(aspect);
}

// Far from the origin the reprojection stays exact: a point a few units in
// front of the camera lands where the double-precision matrix puts it.
TEST(VkFxRules, ReprojectionIsExactFarFromTheOrigin) {
    Camera const previous = farCamera();
    Camera current = previous;
    current.position += glm::vec3(2.0f, 1.0f, 0.0f);
    glm::dmat4 const prevVp = doubleViewProjection(previous, zeroOneProjection(previous, 1.5f));
    glm::dvec3 const eye(current.position);
    glm::mat4 const reprojection = reprojectionMatrix(prevVp, eye);

    glm::dvec3 const world = eye + glm::dvec3(previous.forward()) * 20.0 + glm::dvec3(0.5, -0.25, 0.75);
    glm::dvec4 const expected = prevVp * glm::dvec4(world, 1.0);
    glm::vec4 const got = reprojection * glm::vec4(glm::vec3(world - eye), 1.0f);
    EXPECT_NEAR(got.x / got.w, expected.x / expected.w, 1e-4);
    EXPECT_NEAR(got.y / got.w, expected.y / expected.w, 1e-4);
    EXPECT_NEAR(got.z / got.w, expected.z / expected.w, 1e-5);
}

TEST(VkFxRules, IndirectPushCarriesDepthLightsAndControl) {
    Camera const cam = farCamera();
    glm::mat4 const p = zeroOneProjection(cam, 1.5f);
    scene::Environment env;
    env.present = true;
    env.hasSun = true;
    env.sunColor = {0.8f, 0.6f, 0.4f};
    env.scaledColor = {0.4f, 0.2f, 1.0f};
    IndirectPush const push = indirectPush(glm::mat4(2.0f), p, env, 3u, true, 1030u, 2);

    // depth.y / (d + depth.x) is the view depth of a 0..1 depth value.
    for (float const depth : {1.0f, 100.0f, 7000.0f}) {
        glm::vec4 const clip = p * glm::vec4(0.0f, 0.0f, -depth, 1.0f);
        float const d = clip.z / clip.w;
        EXPECT_NEAR(push.depth.y / (d + push.depth.x), depth, depth * 1e-3f);
    }
    EXPECT_EQ(push.depth.z, 250.0f);
    EXPECT_EQ(push.depth.w, 2000.0f);
    EXPECT_NEAR(push.sunLight.x, 1.2f, 1e-6f);
    EXPECT_NEAR(push.sunLight.z, 0.6f, 1e-6f);
    EXPECT_EQ(push.sunLight.w, 0.85f);
    EXPECT_NEAR(push.ambient.y, 0.045f, 1e-6f);
    EXPECT_EQ(push.ambient.w, 0.0f);
    EXPECT_EQ(push.control, glm::ivec4(kIndirectAo | kIndirectGi | kIndirectHistory, 1030 & 1023, 0, 2));
    EXPECT_EQ(push.reprojection, glm::mat4(2.0f));

    env.hasSun = false;
    IndirectPush const noSun = indirectPush(glm::mat4(1.0f), p, env, 1u, false, 5u, 1);
    EXPECT_EQ(noSun.sunLight, glm::vec4(1.05f, 1.05f, 1.05f, 0.85f));
    EXPECT_EQ(noSun.control, glm::ivec4(kIndirectAo, 5, 0, 1));
}

TEST(VkFxRules, IndirectGroupsCoverTheExtent) {
    VkExtent2D const g = indirectGroups({161, 120});
    EXPECT_EQ(g.width, 21u);
    EXPECT_EQ(g.height, 15u);
}

}  // namespace
}  // namespace qz::render::vk
