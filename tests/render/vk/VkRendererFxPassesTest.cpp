// Effect and compute passes of the Vulkan frame recorded on lavapipe: the
// ocean compute, the per-frame vertex buffers, the water, splash, particle
// and line passes, the indirect lighting and the translated shadow map.
#include "render/vk/VkRendererTestKit.h"

#include "render/ScreenFilter.h"
#include "render/shadow/ShadowSplits.h"
#include "render/vk/VkRenderer.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/frame/FxRules.h"
#include "render/vk/resources/Upload.h"
#include "render/water/Splash.h"
#include "scene/model/Environment.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace qz::render::vk::test {
namespace {

// The ocean compute runs on its own command buffer for both grids (and
// the submission completes); an ocean weight of 0.5 records nothing and
// leaves the ocean state alone.
TEST(VkRendererFxPasses, OceanComputeRunsForBothGrids) {
    QZ_VK_RENDERER_OR_SKIP(r);
    if (TestAccess::statics_(r).oceanPipeline == VK_NULL_HANDLE) GTEST_SKIP() << "no ocean pipeline";
    for (bool const detail : {false, true}) {
        FrameOptions options;
        options.waterDetail = detail;
        options.time = detail ? 7.25f : 3.5f;
        FrameContext fc;
        fc.options = &options;
        fc.water.ocean[0].x = 1.0f;
        submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
            fc.cmd = cmd;
            TestAccess::recordOceanCompute(r, fc);
        });
        EXPECT_EQ(TestAccess::oceanGrid_(r), detail ? 128 : 64);
        EXPECT_GE(TestAccess::oceanLastTime_(r), 0.0);
    }

    double const lastTime = TestAccess::oceanLastTime_(r);
    FrameOptions options;
    options.time = 100.0f;
    FrameContext fc;
    fc.options = &options;
    fc.water.ocean[0].x = 0.5f;
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        TestAccess::recordOceanCompute(r, fc);
    });
    EXPECT_EQ(TestAccess::oceanGrid_(r), 128);
    EXPECT_EQ(TestAccess::oceanLastTime_(r), lastTime);
}

// A per-frame buffer grows by powers of two from 64 KiB, each time into a
// pool that holds nothing else; a smaller need keeps the buffer.
TEST(VkRendererFxPasses, FrameBuffersGrowIntoTheirOwnPool) {
    QZ_VK_RENDERER_OR_SKIP(r);
    uint32_t const pool = perFramePoolIndex(FrameBufferKind::Particles, 1);
    VkRenderer::FrameVertexBuffer& b = TestAccess::particleBuffers_(r)[1];
    ASSERT_NE(TestAccess::growFrameBuffer(r, pool, 1000, b.buffer, b.mapped, b.capacity), nullptr);
    EXPECT_EQ(b.capacity, 65536u);
    EXPECT_EQ(TestAccess::perFramePools_(r)[pool].blocks.size(), 1u);

    void* const grown = TestAccess::growFrameBuffer(r, pool, 100000, b.buffer, b.mapped, b.capacity);
    EXPECT_EQ(b.capacity, 131072u);
    ASSERT_EQ(TestAccess::perFramePools_(r)[pool].blocks.size(), 1u);
    EXPECT_EQ(TestAccess::perFramePools_(r)[pool].blocks[0].size, 131072u);
    VkBuffer const kept = b.buffer;
    static_cast<uint8_t*>(grown)[131071] = 0x5A;  // the whole capacity is mapped

    EXPECT_EQ(TestAccess::growFrameBuffer(r, pool, 20, b.buffer, b.mapped, b.capacity), grown);
    EXPECT_EQ(b.buffer, kept);
    EXPECT_EQ(b.capacity, 131072u);
    // The other slot's pool is untouched.
    EXPECT_TRUE(TestAccess::perFramePools_(r)[perFramePoolIndex(FrameBufferKind::Particles, 0)].blocks.empty());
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
    add(TestAccess::targets_(r).color, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    add(TestAccess::targets_(r).msaaColor, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    add(TestAccess::targets_(r).depth, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
    add(TestAccess::targets_(r).sceneCopy, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    add(TestAccess::targets_(r).depthCopy, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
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
    TestAccess::waitDeviceIdle(r);
    if (TestAccess::targets_(r).color.image == VK_NULL_HANDLE) GTEST_SKIP() << "no scene targets";
    uint64_t const linesBefore = TestAccess::dev_(r).frames[0].lineCapacity;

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
        fc.renderExtent = TestAccess::targets_(r).renderExtent;
        fc.camera = testCamera();
        fc.eye = fc.camera.position;
        fc.waterEnhanced = true;
        fc.sceneCopyNeeded = true;
        float const aspect = float(fc.renderExtent.width) / float(fc.renderExtent.height);
        fc.viewProj = fc.camera.viewProjectionZeroOne(aspect);
        submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
            fc.cmd = cmd;
            openSceneLayouts(r, cmd);
            TestAccess::beginSceneRendering(r, fc, false, true, false);
            TestAccess::recordWaterPasses(r, fc);
            TestAccess::recordFxPasses(r, fc);
        });
    };

    record(833);
    if (TestAccess::pipelines_(r).splashAccumPipeline != VK_NULL_HANDLE) {
        EXPECT_EQ(TestAccess::splashBuffers_(r)[0].capacity, 131072u);
    }
    EXPECT_EQ(TestAccess::particleBuffers_(r)[0].capacity, 65536u);
    EXPECT_EQ(TestAccess::dev_(r).frames[0].lineCapacity, linesBefore == 0 ? 65536u : linesBefore);
    ASSERT_NE(TestAccess::pipelines_(r).linePipeline, VkPipeline(VK_NULL_HANDLE));
    VkBuffer const splash = TestAccess::splashBuffers_(r)[0].buffer;

    record(10);
    EXPECT_EQ(TestAccess::splashBuffers_(r)[0].buffer, splash);
    if (TestAccess::pipelines_(r).splashAccumPipeline != VK_NULL_HANDLE) {
        EXPECT_EQ(TestAccess::splashBuffers_(r)[0].capacity, 131072u);
    }
    EXPECT_EQ(TestAccess::splashBuffers_(r)[1].buffer, VkBuffer(VK_NULL_HANDLE));
}

// The indirect-lighting compute recorded on its own after two traced
// frames (which build the acceleration structures and the indirect
// targets): it runs and stamps the history for the next frame.
TEST(VkRendererFxPasses, IndirectLightingRunsOnTheTracedScene) {
    QZ_VK_RENDERER_OR_SKIP(r);
    if (!TestAccess::dev_(r).rtAvailable()) GTEST_SKIP() << "no ray tracing: " << TestAccess::dev_(r).rtUnavailable();
    uploadSmallScene(r);
    FrameOptions options;
    options.rtMode = 1;
    options.rtAo = true;
    options.rtGi = true;
    options.raysPerPixel = 4;
    drawAndPresent(r, kTestViewport, options);
    drawAndPresent(r, kTestViewport, options);
    TestAccess::waitDeviceIdle(r);
    if (TestAccess::tlas_(r) == VK_NULL_HANDLE || TestAccess::rtSet_(r) == VK_NULL_HANDLE ||
        TestAccess::targets_(r).indirectExtent.width == 0)
        GTEST_SKIP() << "the traced frame made no acceleration structure or indirect targets";

    FrameContext fc;
    fc.options = &options;
    fc.slot = TestAccess::frameIndex_(r);
    fc.indirectBits = 3;
    fc.camera = testCamera();
    fc.eye = fc.camera.position;
    fc.renderExtent = TestAccess::targets_(r).renderExtent;
    float const aspect = float(fc.renderExtent.width) / float(fc.renderExtent.height);
    fc.projection = fc.camera.projection(aspect);
    fc.clip[2][2] = 0.5f;
    fc.clip[3][2] = 0.5f;
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        imageBarrier(cmd, imageBarrierInfo(TestAccess::targets_(r).depth.image, VK_IMAGE_ASPECT_DEPTH_BIT,
                                           VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                                           VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                                           VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_READ_BIT));
        TestAccess::recordIndirectLighting(r, fc);
    });
    EXPECT_EQ(TestAccess::indirectHistoryFrame_(r), TestAccess::presentCount_(r) + 1);
    EXPECT_EQ(TestAccess::indirectStamp_(r), int64_t(TestAccess::presentCount_(r) + 1));
    EXPECT_EQ(TestAccess::indirectEye_(r)[0], double(fc.eye.x));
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
        uint32_t const slot = TestAccess::frameIndex_(r);
        drawAndPresent(r, kTestViewport, options);
        ASSERT_TRUE(TestAccess::swapchain_(r).swapchain != VK_NULL_HANDLE);
        if (TestAccess::pipelines_(r).splashAccumPipeline != VK_NULL_HANDLE) {
            EXPECT_EQ(TestAccess::splashBuffers_(r)[slot].capacity, 65536u);
        }
        EXPECT_EQ(TestAccess::particleBuffers_(r)[slot].capacity, 65536u);
        EXPECT_EQ(TestAccess::dev_(r).frames[slot].lineCapacity, 65536u);
    }
}

// Every effect of this area in whole frames with multisampling (and, where
// the device traces rays, ambient occlusion and sun GI): a water surface in
// a water volume, droplets, refracting and plain particles, debug lines, a
// screen filter with feedback and debug text. The frames complete and each
// slot keeps its buffers; with QZ_VK_VALIDATION set the layer checks the
// layouts, the attachments and the resumed renderings.
/// What the every-effect frames draw; the options point into it.
struct EveryEffect {
    std::vector<SplashDroplet> drops = droplets(40);
    std::vector<ParticleVertex> particles = std::vector<ParticleVertex>(12);
    std::vector<ParticleBatch> batches = std::vector<ParticleBatch>(2);
    std::vector<LineSegment> lines{{{5, -1, -1}, {5, 1, 1}, 0xFFFFFFFFu}};
    std::vector<WaterVolume> volumes = std::vector<WaterVolume>(1);
    ScreenFilter trail;
    std::vector<std::string> text{"effects"};
    FrameOptions options;

    explicit EveryEffect(VkRenderer const& r) {
        for (size_t i = 0; i < particles.size(); ++i) particles[i].position = {4.0f, float(i % 2), float(i % 3)};
        batches[0].vertexCount = 6;
        batches[0].distortion = 0.2f;
        batches[1].firstVertex = 6;
        batches[1].vertexCount = 6;
        batches[1].blend = 1;
        batches[1].softScale = 0.5f;
        volumes[0].min = {-10.0f, -10.0f, -10.0f};
        volumes[0].max = {10.0f, 10.0f, -0.5f};
        trail.amountC = 0.4f;
        trail.feedbackAmount = 0.3f;
        options.msaa = 4;
        options.water = 1;
        options.waterVolumes = volumes;
        options.splashDroplets = drops;
        options.particleVertices = particles;
        options.particleBatches = batches;
        options.lineSegments = lines;
        options.screenFilter = &trail;
        options.overlayLines = text;
        if (TestAccess::dev_(r).rtAvailable()) {
            options.rtMode = 2;
            options.rtReflections = true;
            options.rtAo = true;
            options.rtGi = true;
            options.raysPerPixel = 4;
        }
    }
    EveryEffect(EveryEffect const&) = delete;
};

TEST(VkRendererFxPasses, FramesWithEveryEffectUnderMultisampling) {
    QZ_VK_RENDERER_OR_SKIP(r);
    uploadSmallScene(r);
    ASSERT_FALSE(TestAccess::meshes_(r).empty());
    TestAccess::meshes_(r)[0].waterSurface = true;
    EveryEffect const effects(r);
    FrameOptions const& options = effects.options;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        uint32_t const slot = TestAccess::frameIndex_(r);
        drawAndPresent(r, kTestViewport, options);
        ASSERT_TRUE(TestAccess::swapchain_(r).swapchain != VK_NULL_HANDLE);
        EXPECT_EQ(TestAccess::particleBuffers_(r)[slot].capacity, 65536u);
        EXPECT_EQ(TestAccess::dev_(r).frames[slot].lineCapacity, 65536u);
        EXPECT_GT(TestAccess::overlayCount_(r)[slot], 0u);
        if (TestAccess::pipelines_(r).splashAccumPipeline != VK_NULL_HANDLE) {
            EXPECT_EQ(TestAccess::splashBuffers_(r)[slot].capacity, 65536u);
        }
        // From the second frame on the traced scene runs the indirect
        // lighting in every frame (the first one builds the structures).
        if (frame > 0 && TestAccess::tlas_(r) != VK_NULL_HANDLE && TestAccess::targets_(r).indirectExtent.width > 0) {
            EXPECT_EQ(TestAccess::indirectHistoryFrame_(r), TestAccess::presentCount_(r)) << "frame " << frame;
        }
    }
    TestAccess::waitDeviceIdle(r);
    EXPECT_NE(TestAccess::targets_(r).msaaColor.image, VkImage(VK_NULL_HANDLE)) << "the frames were not multisampled";
}

// The same frames through FSR with frame generation, with rain and a mesh
// whose vertices move every frame: the mask pass draws camera and object
// motion, the reactive surfaces, rain, particles and splash; the frames
// complete with a generated image each (validation checks the layouts when
// QZ_VK_VALIDATION is set).
TEST(VkRendererFxPasses, FramesWithEveryEffectThroughFsr) {
    QZ_VK_RENDERER_OR_SKIP(r);
    if (!r.fsrAvailable()) GTEST_SKIP() << "FSR unavailable: " << TestAccess::dev_(r).fsrUnavailable;
    scene::SceneData const scene = smallScene();
    r.uploadScene(scene);
    ASSERT_FALSE(TestAccess::meshes_(r).empty());
    TestAccess::meshes_(r)[0].waterSurface = true;
    EveryEffect effects(r);
    FrameOptions& options = effects.options;
    options.upscaler = 1;
    options.fsrQuality = 3;
    options.frameGeneration = true;
    options.weather = 1;
    options.weatherAmount = 1.0f;
    std::vector<scene::Vertex> moved = scene.meshes[1].vertices;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        for (scene::Vertex& v : moved) v.position[1] += 0.05f;
        ASSERT_TRUE(r.updateVertices(1, moved.data(), moved.size()));
        drawAndPresent(r, kTestViewport, options);
        ASSERT_TRUE(TestAccess::fsrUpscale(r)) << r.fsrStatus();
        EXPECT_TRUE(TestAccess::fsrInactive_(r).empty()) << TestAccess::fsrInactive_(r);
    }
    TestAccess::waitDeviceIdle(r);
    EXPECT_EQ(TestAccess::msaaSamples_(r), VK_SAMPLE_COUNT_1_BIT);  // FSR draws single-sampled
    EXPECT_NE(TestAccess::meshes_(r)[1].previousVertices.buffer, VkBuffer(VK_NULL_HANDLE)) << "no motion history kept";
    EXPECT_EQ(r.generatedFrames(), 4u);
}

// The translated shaders' shadow map over the small scene, recorded on its
// own from splits of a sunny environment with the quads casting: all four
// tiles are drawn and the map ends shader-readable (validation checks the
// layouts and bindings when QZ_VK_VALIDATION is set).
TEST(VkRendererFxPasses, TranslatedShadowMapRecords) {
    QZ_VK_RENDERER_OR_SKIP(r);
    uploadSmallScene(r);
    drawAndPresent(r);  // the scene's textures are uploaded by a frame
    TestAccess::waitDeviceIdle(r);
    ASSERT_FALSE(TestAccess::meshes_(r).empty());
    for (GpuMesh& mesh : TestAccess::meshes_(r))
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
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        TestAccess::recordOriginalShadows(r, fc);
    });
    TestAccess::waitDeviceIdle(r);
    // Without splits nothing is recorded (an empty submission still works).
    fc.originalSplits = false;
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        fc.cmd = cmd;
        TestAccess::recordOriginalShadows(r, fc);
    });
}

}  // namespace
}  // namespace qz::render::vk::test
