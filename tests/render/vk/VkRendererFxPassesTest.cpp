// Effect and compute passes of the Vulkan frame: the rules of the growable
// per-frame vertex buffers, the particle batches, the translated shaders'
// shadow tiles, the ocean's dispatch plan and the indirect-lighting push
// block and history; then the passes recorded on lavapipe.
#include "VkRendererTestKit.h"

#include "render/ScreenFilter.h"
#include "render/camera/Camera.h"
#include "render/shadow/ShadowSplits.h"
#include "render/vk/Barriers.h"
#include "render/vk/FxRules.h"
#include "render/vk/Upload.h"
#include "render/vk/VkRenderer.h"
#include "render/water/Splash.h"
#include "scene/model/Environment.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace qz::render::vk::test {
namespace {

// ---------------------------------------------------------------------------
// Pure rules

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

// ---------------------------------------------------------------------------
// On lavapipe

// The ocean compute runs on its own command buffer for both grids (and
// the submission completes); an ocean weight of 0.5 records nothing and
// leaves the ocean state alone.
TEST(VkRendererFxPasses, OceanComputeRunsForBothGrids) {
    QZ_VK_RENDERER_OR_SKIP(r);
    if (r.statics_.oceanPipeline == VK_NULL_HANDLE) GTEST_SKIP() << "no ocean pipeline";
    for (bool const detail : {false, true}) {
        FrameOptions options;
        options.waterDetail = detail;
        options.time = detail ? 7.25f : 3.5f;
        FrameContext fc;
        fc.options = &options;
        fc.water.ocean[0].x = 1.0f;
        submitOnce(r.oneShot(), [&](VkCommandBuffer cmd) {
            fc.cmd = cmd;
            r.recordOceanCompute(fc);
        });
        EXPECT_EQ(r.oceanGrid_, detail ? 128 : 64);
        EXPECT_GE(r.oceanLastTime_, 0.0);
    }

    double const lastTime = r.oceanLastTime_;
    FrameOptions options;
    options.time = 100.0f;
    FrameContext fc;
    fc.options = &options;
    fc.water.ocean[0].x = 0.5f;
    submitOnce(r.oneShot(), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        r.recordOceanCompute(fc);
    });
    EXPECT_EQ(r.oceanGrid_, 128);
    EXPECT_EQ(r.oceanLastTime_, lastTime);
}

// A per-frame buffer grows by powers of two from 64 KiB, each time into a
// pool that holds nothing else; a smaller need keeps the buffer.
TEST(VkRendererFxPasses, FrameBuffersGrowIntoTheirOwnPool) {
    QZ_VK_RENDERER_OR_SKIP(r);
    uint32_t const pool = perFramePoolIndex(FrameBufferKind::Particles, 1);
    VkRenderer::FrameVertexBuffer& b = r.particleBuffers_[1];
    ASSERT_NE(r.growFrameBuffer(pool, 1000, b.buffer, b.mapped, b.capacity), nullptr);
    EXPECT_EQ(b.capacity, 65536u);
    EXPECT_EQ(r.perFramePools_[pool].blocks.size(), 1u);

    void* const grown = r.growFrameBuffer(pool, 100000, b.buffer, b.mapped, b.capacity);
    EXPECT_EQ(b.capacity, 131072u);
    ASSERT_EQ(r.perFramePools_[pool].blocks.size(), 1u);
    EXPECT_EQ(r.perFramePools_[pool].blocks[0].size, 131072u);
    VkBuffer const kept = b.buffer;
    static_cast<uint8_t*>(grown)[131071] = 0x5A;  // the whole capacity is mapped

    EXPECT_EQ(r.growFrameBuffer(pool, 20, b.buffer, b.mapped, b.capacity), grown);
    EXPECT_EQ(b.buffer, kept);
    EXPECT_EQ(b.capacity, 131072u);
    // The other slot's pool is untouched.
    EXPECT_TRUE(r.perFramePools_[perFramePoolIndex(FrameBufferKind::Particles, 0)].blocks.empty());
}

/// Moves the scene targets into the layouts they have while the scene
/// rendering is open after the screen copies.
void openSceneLayouts(VkRenderer& r, VkCommandBuffer cmd) {
    std::vector<VkImageMemoryBarrier2> barriers;
    auto const add = [&](GpuImage const& img, VkImageAspectFlags aspect, VkImageLayout layout) {
        if (img.image == VK_NULL_HANDLE) return;
        barriers.push_back(imageBarrierInfo(img.image, aspect, VK_IMAGE_LAYOUT_UNDEFINED, layout,
                                            VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                                            VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                                            VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT));
    };
    add(r.targets_.color, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    add(r.targets_.msaaColor, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    add(r.targets_.depth, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
    add(r.targets_.sceneCopy, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    add(r.targets_.depthCopy, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    imageBarriers(cmd, barriers.data(), static_cast<uint32_t>(barriers.size()));
}

std::vector<SplashDroplet> droplets(size_t count) {
    std::vector<SplashDroplet> out(count);
    for (size_t i = 0; i < count; ++i) {
        out[i].position = {5.0f, -1.0f + 0.002f * float(i), 0.0f};
        out[i].size = 0.05f;
        out[i].life = 0.8f;
    }
    return out;
}

// The water, splash, particle and line passes recorded into an open scene
// rendering: 833 droplets (4,998 vertices, 119,952 bytes) make a splash
// buffer of 131,072 bytes that a later frame with fewer droplets keeps;
// the particle and line buffers start at 64 KiB.
TEST(VkRendererFxPasses, PassesRecordIntoTheSceneRendering) {
    QZ_VK_RENDERER_OR_SKIP(r);
    drawAndPresent(r);  // makes the format pipelines and the scene targets
    r.waitDeviceIdle();
    if (r.targets_.color.image == VK_NULL_HANDLE) GTEST_SKIP() << "no scene targets";
    uint64_t const linesBefore = r.dev_.frames[0].lineCapacity;

    std::vector<ParticleVertex> particles(12);
    for (size_t i = 0; i < particles.size(); ++i) particles[i].position = {5.0f, float(i % 3), float(i % 2)};
    std::vector<ParticleBatch> batches(2);
    batches[0].vertexCount = 6;
    batches[1].firstVertex = 6;
    batches[1].vertexCount = 600;  // reaches past the vertices: clamped
    batches[1].blend = 7;
    batches[1].distortion = 0.1f;
    std::vector<LineSegment> const lines{{{5, -1, -1}, {5, 1, 1}, 0xFF00FF00u}};

    auto const record = [&](size_t dropletCount) {
        std::vector<SplashDroplet> const drops = droplets(dropletCount);
        FrameOptions options;
        options.water = 1;
        options.splashDroplets = drops;
        options.particleVertices = particles;
        options.particleBatches = batches;
        options.lineSegments = lines;
        FrameContext fc;
        fc.options = &options;
        fc.slot = 0;
        fc.renderExtent = r.targets_.renderExtent;
        fc.camera = testCamera();
        fc.eye = fc.camera.position;
        fc.waterEnhanced = true;
        fc.sceneCopyNeeded = true;
        float const aspect = float(fc.renderExtent.width) / float(fc.renderExtent.height);
        fc.viewProj = fc.camera.viewProjectionZeroOne(aspect);
        submitOnce(r.oneShot(), [&](VkCommandBuffer cmd) {
            fc.cmd = cmd;
            openSceneLayouts(r, cmd);
            r.beginSceneRendering(fc, false, true, false);
            r.recordWaterPasses(fc);
            r.recordFxPasses(fc);
        });
    };

    record(833);
    if (r.pipelines_.splashAccumPipeline != VK_NULL_HANDLE) {
        EXPECT_EQ(r.splashBuffers_[0].capacity, 131072u);
    }
    EXPECT_EQ(r.particleBuffers_[0].capacity, 65536u);
    EXPECT_EQ(r.dev_.frames[0].lineCapacity, linesBefore == 0 ? 65536u : linesBefore);
    ASSERT_NE(r.pipelines_.linePipeline, VkPipeline(VK_NULL_HANDLE));
    VkBuffer const splash = r.splashBuffers_[0].buffer;

    record(10);
    EXPECT_EQ(r.splashBuffers_[0].buffer, splash);
    if (r.pipelines_.splashAccumPipeline != VK_NULL_HANDLE) {
        EXPECT_EQ(r.splashBuffers_[0].capacity, 131072u);
    }
    EXPECT_EQ(r.splashBuffers_[1].buffer, VkBuffer(VK_NULL_HANDLE));
}

// The indirect-lighting compute recorded on its own after two traced
// frames (which build the acceleration structures and the indirect
// targets): it runs and stamps the history for the next frame.
TEST(VkRendererFxPasses, IndirectLightingRunsOnTheTracedScene) {
    QZ_VK_RENDERER_OR_SKIP(r);
    if (!r.dev_.rtAvailable()) GTEST_SKIP() << "no ray tracing: " << r.dev_.rtUnavailable();
    uploadSmallScene(r);
    FrameOptions options;
    options.rtMode = 1;
    options.rtAo = true;
    options.rtGi = true;
    options.raysPerPixel = 4;
    drawAndPresent(r, kTestViewport, options);
    drawAndPresent(r, kTestViewport, options);
    r.waitDeviceIdle();
    if (r.tlas_ == VK_NULL_HANDLE || r.rtSet_ == VK_NULL_HANDLE || r.targets_.indirectExtent.width == 0)
        GTEST_SKIP() << "the traced frame made no acceleration structure or indirect targets";

    FrameContext fc;
    fc.options = &options;
    fc.slot = r.frameIndex_;
    fc.indirectBits = 3;
    fc.camera = testCamera();
    fc.eye = fc.camera.position;
    fc.renderExtent = r.targets_.renderExtent;
    float const aspect = float(fc.renderExtent.width) / float(fc.renderExtent.height);
    fc.projection = fc.camera.projection(aspect);
    fc.clip[2][2] = 0.5f;
    fc.clip[3][2] = 0.5f;
    submitOnce(r.oneShot(), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        imageBarrier(cmd, imageBarrierInfo(r.targets_.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                           VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                                           VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                                           VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_READ_BIT));
        r.recordIndirectLighting(fc);
    });
    EXPECT_EQ(r.indirectHistoryFrame_, r.presentCount_ + 1);
    EXPECT_EQ(r.indirectStamp_, int64_t(r.presentCount_ + 1));
    EXPECT_EQ(r.indirectEye_[0], double(fc.eye.x));
}

// Whole frames with enhanced water, droplets, refracting particles and
// debug lines: the slot each frame used holds its splash, particle and line
// buffers afterwards.
TEST(VkRendererFxPasses, FramesWithEffectsFillTheirSlotsBuffers) {
    QZ_VK_RENDERER_OR_SKIP(r);
    uploadSmallScene(r);
    std::vector<SplashDroplet> const drops = droplets(50);
    std::vector<ParticleVertex> particles(6);
    for (size_t i = 0; i < particles.size(); ++i) particles[i].position = {4.0f, float(i % 2), float(i % 3)};
    std::vector<ParticleBatch> batches(1);
    batches[0].vertexCount = 6;
    batches[0].distortion = 0.2f;
    std::vector<LineSegment> const lines{{{5, -1, -1}, {5, 1, 1}, 0xFFFFFFFFu}};
    FrameOptions options;
    options.water = 1;
    options.splashDroplets = drops;
    options.particleVertices = particles;
    options.particleBatches = batches;
    options.lineSegments = lines;
    for (uint32_t frame = 0; frame < 2; ++frame) {
        uint32_t const slot = r.frameIndex_;
        drawAndPresent(r, kTestViewport, options);
        ASSERT_TRUE(r.swapchain_.swapchain != VK_NULL_HANDLE);
        if (r.pipelines_.splashAccumPipeline != VK_NULL_HANDLE) {
            EXPECT_EQ(r.splashBuffers_[slot].capacity, 65536u);
        }
        EXPECT_EQ(r.particleBuffers_[slot].capacity, 65536u);
        EXPECT_EQ(r.dev_.frames[slot].lineCapacity, 65536u);
    }
}

// Every effect of this area in whole frames with multisampling (and, where
// the device traces rays, ambient occlusion and sun GI): a water surface in
// a water volume, droplets, refracting and plain particles, debug lines, a
// screen filter with feedback and debug text. The frames complete and each
// slot keeps its buffers; with QZ_VK_VALIDATION set the layer checks the
// layouts, the attachments and the resumed renderings.
TEST(VkRendererFxPasses, FramesWithEveryEffectUnderMultisampling) {
    QZ_VK_RENDERER_OR_SKIP(r);
    uploadSmallScene(r);
    ASSERT_FALSE(r.meshes_.empty());
    r.meshes_[0].waterSurface = true;
    std::vector<SplashDroplet> const drops = droplets(40);
    std::vector<ParticleVertex> particles(12);
    for (size_t i = 0; i < particles.size(); ++i) particles[i].position = {4.0f, float(i % 2), float(i % 3)};
    std::vector<ParticleBatch> batches(2);
    batches[0].vertexCount = 6;
    batches[0].distortion = 0.2f;
    batches[1].firstVertex = 6;
    batches[1].vertexCount = 6;
    batches[1].blend = 1;
    batches[1].softScale = 0.5f;
    std::vector<LineSegment> const lines{{{5, -1, -1}, {5, 1, 1}, 0xFFFFFFFFu}};
    std::vector<WaterVolume> volumes(1);
    volumes[0].min = {-10.0f, -10.0f, -10.0f};
    volumes[0].max = {10.0f, 10.0f, -0.5f};
    ScreenFilter trail;
    trail.amountC = 0.4f;
    trail.feedbackAmount = 0.3f;
    std::vector<std::string> const text{"effects"};
    FrameOptions options;
    options.msaa = 4;
    options.water = 1;
    options.waterVolumes = volumes;
    options.splashDroplets = drops;
    options.particleVertices = particles;
    options.particleBatches = batches;
    options.lineSegments = lines;
    options.screenFilter = &trail;
    options.overlayLines = text;
    if (r.dev_.rtAvailable()) {
        options.rtMode = 2;
        options.rtReflections = true;
        options.rtAo = true;
        options.rtGi = true;
        options.raysPerPixel = 4;
    }
    for (uint32_t frame = 0; frame < 4; ++frame) {
        uint32_t const slot = r.frameIndex_;
        drawAndPresent(r, kTestViewport, options);
        ASSERT_TRUE(r.swapchain_.swapchain != VK_NULL_HANDLE);
        EXPECT_EQ(r.particleBuffers_[slot].capacity, 65536u);
        EXPECT_EQ(r.dev_.frames[slot].lineCapacity, 65536u);
        EXPECT_GT(r.overlayCount_[slot], 0u);
        if (r.pipelines_.splashAccumPipeline != VK_NULL_HANDLE) {
            EXPECT_EQ(r.splashBuffers_[slot].capacity, 65536u);
        }
        // From the second frame on the traced scene runs the indirect
        // lighting in every frame (the first one builds the structures).
        if (frame > 0 && r.tlas_ != VK_NULL_HANDLE && r.targets_.indirectExtent.width > 0) {
            EXPECT_EQ(r.indirectHistoryFrame_, r.presentCount_) << "frame " << frame;
        }
    }
    r.waitDeviceIdle();
    EXPECT_NE(r.targets_.msaaColor.image, VkImage(VK_NULL_HANDLE)) << "the frames were not multisampled";
}

// The translated shaders' shadow map over the small scene, recorded on its
// own from splits of a sunny environment with the quads casting: all four
// tiles are drawn and the map ends shader-readable (validation checks the
// layouts and bindings when QZ_VK_VALIDATION is set).
TEST(VkRendererFxPasses, TranslatedShadowMapRecords) {
    QZ_VK_RENDERER_OR_SKIP(r);
    uploadSmallScene(r);
    drawAndPresent(r);  // the scene's textures are uploaded by a frame
    r.waitDeviceIdle();
    ASSERT_FALSE(r.meshes_.empty());
    for (GpuMesh& mesh : r.meshes_)
        for (scene::SubMesh& sub : mesh.subMeshes) sub.castsShadow = 1;  // the quads cast
    scene::Environment env;
    env.present = true;
    env.hasSun = true;
    env.sunAxisZ = glm::normalize(glm::vec3(0.3f, 0.2f, -1.0f));
    env.sunAxisX = glm::normalize(glm::cross(env.sunAxisZ, glm::vec3(0.0f, 1.0f, 0.0f)));
    env.sunAxisY = glm::cross(env.sunAxisX, env.sunAxisZ);
    env.fogFar = 1000.0f;
    FrameOptions options;
    FrameContext fc;
    fc.options = &options;
    fc.camera = testCamera();
    fc.eye = fc.camera.position;
    fc.splits = original::sunShadowSplits(fc.camera, env, 4.0f / 3.0f);
    ASSERT_EQ(fc.splits.sun, 1);
    fc.originalSplits = true;
    submitOnce(r.oneShot(), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        r.recordOriginalShadows(fc);
    });
    r.waitDeviceIdle();
    // Without splits nothing is recorded (an empty submission still works).
    fc.originalSplits = false;
    submitOnce(r.oneShot(), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        r.recordOriginalShadows(fc);
    });
}

}  // namespace
}  // namespace qz::render::vk::test
