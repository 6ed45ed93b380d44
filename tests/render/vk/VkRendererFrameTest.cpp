// Tests of the Vulkan frame recorder on lavapipe through the renderer test
// kit: the frame's reactions to its options.
#include "render/vk/VkRendererTestKit.h"
#include "render/vk/frame/VkFrameDecisions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qz::render::vk {
namespace {

using test::kTestViewport;
using test::testCamera;

/// Draws one frame and presents it (the slot and the image go back).
void frame(VkRenderer& r, FrameOptions const& options = {}, Viewport viewport = kTestViewport) {
    r.drawFrame(testCamera(), viewport, options);
    r.present();
}

TEST(FrameRecording, EmptyViewportDrawsNothing) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    const Viewport empties[] = {{0, 720}, {320, 0}, {-4, 240}};
    for (Viewport v : empties) {
        TestAccess::frameSubmitted_(r) = true;  // as if a frame had been recorded before
        r.drawFrame(testCamera(), v, {});
        EXPECT_FALSE(TestAccess::frameSubmitted_(r)) << v.width << " x " << v.height;
        // Nothing waited for, acquired or rebuilt.
        EXPECT_EQ(TestAccess::swapchain_(r).swapchain, VkSwapchainKHR(VK_NULL_HANDLE));
        EXPECT_EQ(TestAccess::fenceWaitNs_(r).load(), 0);
        EXPECT_EQ(TestAccess::acquireNs_(r).load(), 0);
    }
    EXPECT_NO_THROW(r.present());  // presents nothing
}

TEST(FrameRecording, FrameIsSubmittedAndShowsTheScene) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    r.drawFrame(testCamera(), kTestViewport, {});
    EXPECT_TRUE(TestAccess::frameSubmitted_(r));
    EXPECT_NE(TestAccess::swapchain_(r).swapchain, VkSwapchainKHR(VK_NULL_HANDLE));
    EXPECT_EQ(TestAccess::swapchain_(r).lastViewport.width, kTestViewport.width);
    EXPECT_FALSE(TestAccess::swapchainDirty_(r));
    const Image shot = r.screenshot(kTestViewport);
    r.present();
    ASSERT_EQ(shot.width, kTestViewport.width);
    ASSERT_EQ(shot.height, kTestViewport.height);
    ASSERT_EQ(shot.rgb.size(), size_t(shot.width) * shot.height * 3);
    // Not one flat colour: the quads stand out from the clear colour.
    const bool varied = std::any_of(shot.rgb.begin(), shot.rgb.end(), [&](uint8_t v) { return v != shot.rgb[0]; });
    EXPECT_TRUE(varied);
}

TEST(FrameRecording, HdrRebuildsPipelinesAndTargetsOnce) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    frame(r);
    ASSERT_EQ(TestAccess::sceneFormat_(r), VK_FORMAT_R8G8B8A8_UNORM);
    const VkSwapchainKHR first = TestAccess::swapchain_(r).swapchain;

    FrameOptions hdr;
    hdr.hdr = true;
    frame(r, hdr);
    EXPECT_EQ(TestAccess::sceneFormat_(r), VK_FORMAT_R16G16B16A16_SFLOAT);
    EXPECT_NE(TestAccess::pipelines_(r).scenePipelines[0], VkPipeline(VK_NULL_HANDLE));
    // A rebuilt swapchain is made while the old one lives: its handle differs.
    const VkSwapchainKHR rebuilt = TestAccess::swapchain_(r).swapchain;
    EXPECT_NE(rebuilt, first);
    EXPECT_FALSE(TestAccess::swapchainDirty_(r));

    frame(r, hdr);
    EXPECT_EQ(TestAccess::swapchain_(r).swapchain, rebuilt) << "the next frame rebuilt again";
}

TEST(FrameRecording, MsaaFollowsTheDeviceCounts) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    FrameOptions options;
    options.msaa = 3;
    frame(r, options);
    EXPECT_EQ(TestAccess::msaaSamples_(r), frameSampleCount(3, TestAccess::dev_(r).sampleCounts, false));
    EXPECT_NE(TestAccess::targets_(r).depth.image, VkImage(VK_NULL_HANDLE));
    EXPECT_EQ(TestAccess::targets_(r).msaaColor.image != VK_NULL_HANDLE, TestAccess::msaaSamples_(r) > 1);
}

TEST(FrameRecording, BrightnessResetsHistoriesWithoutRebuilding) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    frame(r);
    frame(r);
    const VkSwapchainKHR swapchain = TestAccess::swapchain_(r).swapchain;
    TestAccess::indirectHistoryFrame_(r) = 7;
    TestAccess::fsrHistoryValid_(r) = true;
    frame(r);  // unchanged options keep the histories
    EXPECT_EQ(TestAccess::indirectHistoryFrame_(r), 7u);
    EXPECT_TRUE(TestAccess::fsrHistoryValid_(r).load());

    FrameOptions brighter;
    brighter.brightness = 1.4f;
    frame(r, brighter);
    EXPECT_EQ(TestAccess::indirectHistoryFrame_(r), 0u);
    EXPECT_FALSE(TestAccess::fsrHistoryValid_(r).load());
    EXPECT_EQ(TestAccess::rtFrameOptions_(r)[13], 1.4f);
    EXPECT_EQ(TestAccess::swapchain_(r).swapchain, swapchain) << "brightness rebuilt the swapchain";
}

TEST(FrameRecording, PresentStatsTimers) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::presentStats_(r) = true;  // as QZ_VK_PRESENT_STATS does
    test::uploadSmallScene(r);
    frame(r);  // slot 0: makes its pool, nothing to read
    EXPECT_NE(TestAccess::dev_(r).frames[0].gpuTimes, VkQueryPool(VK_NULL_HANDLE));
    EXPECT_EQ(TestAccess::dev_(r).frames[1].gpuTimes, VkQueryPool(VK_NULL_HANDLE));
    frame(r);  // slot 1
    EXPECT_NE(TestAccess::dev_(r).frames[1].gpuTimes, VkQueryPool(VK_NULL_HANDLE));
    EXPECT_TRUE(TestAccess::gpuFrameTimes_(r).empty());
    frame(r);  // slot 0 again: the first frame's stamps are read (its fence was waited)
    frame(r);
    ASSERT_EQ(TestAccess::gpuFrameTimes_(r).size(), 2u);
    for (GpuFrameTimes const& times : TestAccess::gpuFrameTimes_(r))
        for (double ms : times) EXPECT_GE(ms, 0.0);
}

TEST(FrameRecording, TimersOffWithoutPresentStats) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::presentStats_(r) = false;
    test::uploadSmallScene(r);
    frame(r);
    frame(r);
    frame(r);
    EXPECT_EQ(TestAccess::dev_(r).frames[0].gpuTimes, VkQueryPool(VK_NULL_HANDLE));
    EXPECT_TRUE(TestAccess::gpuFrameTimes_(r).empty());
}

TEST(FrameRecording, UiImagesFollowSizeAndVersion) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    std::vector<uint8_t> pixels(8 * 4 * 4, 200);
    FrameOptions options;
    options.uiImages[1] = UiImage{pixels.data(), 4 * 4 * 4, 4, 4, 1};
    frame(r, options);
    VkRenderer::UiPage const& page = TestAccess::uiPages_(r)[1];
    ASSERT_NE(page.image.image, VkImage(VK_NULL_HANDLE));
    ASSERT_NE(page.image.set, VkDescriptorSet(VK_NULL_HANDLE));
    EXPECT_TRUE(page.uploaded);
    EXPECT_EQ(page.version, 1u);
    EXPECT_EQ(TestAccess::uiPages_(r)[0].image.image, VkImage(VK_NULL_HANDLE));  // pages without pixels hold nothing

    const VkImage image = page.image.image;
    const VkDescriptorSet set = page.image.set;
    options.uiImages[1].version = 2;  // same size: the image stays, the pixels go up
    frame(r, options);
    EXPECT_EQ(page.image.image, image);
    EXPECT_EQ(page.version, 2u);

    options.uiImages[1] = UiImage{pixels.data(), pixels.size(), 4, 8, 2};  // new size, same version
    frame(r, options);
    EXPECT_EQ(page.height, 8u);
    EXPECT_EQ(page.image.set, set) << "the page's set is rewritten in place";
    EXPECT_EQ(page.version, 2u);
    EXPECT_TRUE(page.uploaded) << "a new image counts as never uploaded";

    // A page whose bytes do not cover its size is left as it is.
    options.uiImages[1] = UiImage{pixels.data(), 16, 64, 64, 3};
    frame(r, options);
    EXPECT_EQ(page.height, 8u);
    EXPECT_EQ(page.version, 2u);
    // Dropping the image keeps what the page holds.
    frame(r);
    EXPECT_NE(page.image.image, VkImage(VK_NULL_HANDLE));
}

TEST(FrameRecording, RippleFieldUploadsOnNewVersion) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    std::vector<float> heights(16 * 16, 0.25f);
    FrameOptions options;
    options.water = 1;
    options.ripples.cellSize = 25.6f;
    options.ripples.size = 16;
    options.ripples.heights = heights.data();
    options.ripples.count = heights.size();
    options.ripples.version = 4;
    frame(r, options);
    ASSERT_NE(TestAccess::ripples_(r).image, VkImage(VK_NULL_HANDLE));
    EXPECT_EQ(TestAccess::rippleSize_(r), 16u);
    EXPECT_EQ(TestAccess::rippleVersion_(r), 4u);
    EXPECT_TRUE(TestAccess::rippleUploaded_(r));

    // Too few floats for the grid: nothing is read or replaced.
    options.ripples.size = 32;
    options.ripples.version = 5;
    frame(r, options);
    EXPECT_EQ(TestAccess::rippleSize_(r), 16u);
    EXPECT_EQ(TestAccess::rippleVersion_(r), 4u);

    // Water mode off: the field is ignored.
    heights.assign(32 * 32, 1.0f);
    options.ripples.heights = heights.data();
    options.ripples.count = heights.size();
    options.water = 0;
    frame(r, options);
    EXPECT_EQ(TestAccess::rippleSize_(r), 16u);
    options.water = 1;
    frame(r, options);
    EXPECT_EQ(TestAccess::rippleSize_(r), 32u);
    EXPECT_EQ(TestAccess::rippleVersion_(r), 5u);
}

/// Bytes handed out of `pool` so far: the sum of its blocks' used ends.
VkDeviceSize poolBytesUsed(GpuAllocator const& pool) {
    VkDeviceSize sum = 0;
    for (MemoryBlock const& b : pool.blocks) sum += b.used;
    return sum;
}

TEST(FrameRecording, ResizedUiImagesAndRipplesReleaseTheOldImagesMemory) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    const uint32_t sides[] = {64, 96, 128, 32, 160, 64};
    std::vector<uint8_t> pixels(size_t(160) * 160 * 4, 90);
    std::vector<float> heights(size_t(160) * 160, 0.5f);
    auto options = [&](uint32_t side, uint64_t version) {
        FrameOptions o;
        o.uiImages[0] = UiImage{pixels.data(), size_t(side) * side * 4, side, side, version};
        o.water = 1;
        o.ripples.cellSize = 25.6f;
        o.ripples.size = int32_t(side);
        o.ripples.heights = heights.data();
        o.ripples.count = size_t(side) * side;
        o.ripples.version = version;
        return o;
    };
    // Two frames at the first size: both slots have run, whatever a frame
    // makes once exists.
    frame(r, options(sides[0], 1));
    frame(r, options(sides[0], 1));
    const size_t blocks = TestAccess::memory_(r).blocks.size();
    const VkDeviceSize used = poolBytesUsed(TestAccess::memory_(r));

    uint64_t version = 2;
    for (uint32_t side : sides) {
        frame(r, options(side, version++));
        VkRenderer::UiPage const& page = TestAccess::uiPages_(r)[0];
        ASSERT_EQ(page.width, side);
        ASSERT_EQ(TestAccess::rippleSize_(r), side);
        // Each image lives alone in a pool of its own: one block, the old
        // image's block gone.
        EXPECT_EQ(page.memory.blocks.size(), 1u) << side;
        EXPECT_EQ(page.memory.blockSize, 0u);
        EXPECT_EQ(TestAccess::rippleMemory_(r).blocks.size(), 1u) << side;
        // The long-lived pool neither grows nor hands out more bytes.
        EXPECT_EQ(TestAccess::memory_(r).blocks.size(), blocks) << side;
        EXPECT_EQ(poolBytesUsed(TestAccess::memory_(r)), used) << side;
    }
    r.shutdown();
    EXPECT_TRUE(TestAccess::rippleMemory_(r).blocks.empty());
    for (VkRenderer::UiPage const& page : TestAccess::uiPages_(r)) EXPECT_TRUE(page.memory.blocks.empty());
}

TEST(FrameRecording, FrameLightsAndOverrideReachTheStoredScene) {
    QZ_VK_RENDERER_OR_SKIP(r);
    scene::SceneData scene = test::smallScene();
    scene.environment.present = true;
    scene.environment.lights.resize(1);
    scene.environment.lights[0].radius = 5.0f;
    r.uploadScene(scene);
    ASSERT_EQ(TestAccess::sceneInfo_(r).environment.lights.size(), 1u);

    std::vector<scene::Light> lights(2);
    lights[0].radius = 50.0f;
    lights[1].radius = 60.0f;
    scene::Environment look;
    look.present = true;
    look.fogFar = 1234.0f;
    FrameOptions options;
    options.lights = lights;
    options.lookOverride = &look;
    frame(r, options);
    ASSERT_EQ(TestAccess::sceneInfo_(r).environment.lights.size(), 1u);
    EXPECT_EQ(TestAccess::sceneInfo_(r).environment.lights[0].radius, 50.0f);
    EXPECT_EQ(TestAccess::sceneInfo_(r).environment.fogFar, 1234.0f);
    EXPECT_TRUE(TestAccess::sceneInfo_(r).environment.present);
}

TEST(FrameRecording, RayTracedFramesUseTheRayQueryVariant) {
    QZ_VK_RENDERER_OR_SKIP(r);
    if (!TestAccess::dev_(r).rtAvailable()) GTEST_SKIP() << "no ray tracing: " << TestAccess::dev_(r).rtUnavailable();
    test::uploadSmallScene(r);
    FrameOptions options;
    options.rtMode = 2;
    options.rtReflections = true;
    options.rtLights = true;
    options.rtAo = true;
    options.rtGi = true;
    frame(r, options);  // switches the variant and builds the structures
    EXPECT_TRUE(TestAccess::rtPipelines_(r));
    EXPECT_TRUE(TestAccess::rtActive_(r));
    EXPECT_NE(TestAccess::tlas_(r), VkAccelerationStructureKHR(VK_NULL_HANDLE));
    frame(r, options);
    RtStatus const status = r.rayTracingStatus();
    EXPECT_TRUE(status.active);
    EXPECT_TRUE(status.reflections);
    EXPECT_TRUE(status.localLightShadows);
    // The indirect lighting runs when its targets exist.
    EXPECT_EQ(status.ao, TestAccess::targets_(r).indirectExtent.width > 0);

    options.rtMode = 0;  // back to the plain variant
    frame(r, options);
    EXPECT_FALSE(TestAccess::rtPipelines_(r));
    EXPECT_FALSE(r.rayTracingStatus().active);
}

TEST(FrameRecording, ViewportChangeRebuildsBeforeAcquiring) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    frame(r);
    const VkSwapchainKHR first = TestAccess::swapchain_(r).swapchain;
    const Viewport other{300, 200};
    frame(r, {}, other);
    EXPECT_EQ(TestAccess::swapchain_(r).lastViewport.width, 300);
    EXPECT_EQ(TestAccess::swapchain_(r).lastViewport.height, 200);
    const VkSwapchainKHR second = TestAccess::swapchain_(r).swapchain;
    EXPECT_NE(second, first);
    frame(r, {}, other);
    EXPECT_EQ(TestAccess::swapchain_(r).swapchain, second);
    // The present thread's out-of-date report forces one more rebuild.
    TestAccess::swapchainOutOfDate_(r) = true;
    frame(r, {}, other);
    EXPECT_FALSE(TestAccess::swapchainOutOfDate_(r).load());
    EXPECT_NE(TestAccess::swapchain_(r).swapchain, second);
}

TEST(FrameRecording, LightRampIsStagedOnlyWhenItsRowChanges) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    frame(r);  // the upload's own batches are recorded and gone
    ASSERT_TRUE(TestAccess::pending_(r).empty());
    ASSERT_EQ(TestAccess::rampSignature_(r), rampRow(nullptr));

    TestAccess::refreshLightRamp(r, nullptr);  // the identity row is already there
    EXPECT_TRUE(TestAccess::pending_(r).empty());

    ShadeParams shade;
    shade.curve.fill(128);
    TestAccess::refreshLightRamp(r, &shade);
    ASSERT_EQ(TestAccess::pending_(r).size(), 1u);
    ASSERT_EQ(TestAccess::pending_(r)[0].images.size(), 1u);
    EXPECT_EQ(TestAccess::pending_(r)[0].images[0].image, TestAccess::statics_(r).lightRampImage.image);
    EXPECT_EQ(TestAccess::rampSignature_(r), rampRow(&shade));
    TestAccess::refreshLightRamp(r, &shade);
    EXPECT_EQ(TestAccess::pending_(r).size(), 1u);
    frame(r);  // the next frame records the staged copy
    EXPECT_TRUE(TestAccess::pending_(r).empty());
}

}  // namespace
}  // namespace qz::render::vk
