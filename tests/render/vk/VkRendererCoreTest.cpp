// The renderer object's life on lavapipe: prepare, init, the window flags,
// the swapchain rebuild and shutdown.
#include "render/vk/VkRendererTestKit.h"
#include "render/vk/VkTestWindow.h"
#include "render/vk/resources/PipelineCache.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace qz::render::vk::test {
namespace {

TEST(VkRendererCore, WindowFlagsAreVulkanOnly) {
    auto r = makeBareRenderer();
    EXPECT_EQ(r->windowFlags(), uint64_t{SDL_WINDOW_VULKAN});
}

TEST(VkRendererCore, InitMakesDeviceLayoutsAndStaticResources) {
    QZ_VK_RENDERER_OR_SKIP(r);
    EXPECT_NE(r.instance_.instance, VK_NULL_HANDLE);
    EXPECT_NE(r.dev_.surface, VK_NULL_HANDLE);
    EXPECT_NE(r.dev_.device, VK_NULL_HANDLE);
    EXPECT_NE(r.dev_.queue, VK_NULL_HANDLE);
    EXPECT_NE(r.layouts_.pipelineCache, VK_NULL_HANDLE);
    EXPECT_NE(r.layouts_.textPipeline, VK_NULL_HANDLE);
    EXPECT_NE(r.statics_.whiteImage.image, VK_NULL_HANDLE);
    EXPECT_NE(r.statics_.postSet, VK_NULL_HANDLE);
    for (Frame const& f : r.dev_.frames) {
        EXPECT_NE(f.cmd, VK_NULL_HANDLE);
        EXPECT_NE(f.overlayMapped, nullptr);
    }
    EXPECT_EQ(r.memory_.blockSize, VkDeviceSize{64} << 20);
    for (GpuAllocator const& pool : r.perFramePools_) {
        EXPECT_EQ(pool.device, r.dev_.device);
        EXPECT_EQ(pool.blockSize, 0u);
    }
    // The swapchain is built lazily by the first frame.
    EXPECT_TRUE(r.swapchainDirty_);
    EXPECT_EQ(r.swapchain_.swapchain, VK_NULL_HANDLE);
}

TEST(VkRendererCore, InitRefusesMisuseWithAClearError) {
    std::string why;
    SDL_Window* window = vkTestWindow(why);
    if (window == nullptr) GTEST_SKIP() << "no test window: " << why;
    auto bare = makeBareRenderer();
    std::string error;
    EXPECT_FALSE(bare->init(window, error));
    EXPECT_EQ(error, "init before a successful prepare");

    QZ_VK_RENDERER_OR_SKIP(r);
    error.clear();
    EXPECT_FALSE(r.init(window, error));
    EXPECT_EQ(error, "init called twice");
    EXPECT_NE(r.dev_.device, VK_NULL_HANDLE);  // the first init's device is untouched
}

TEST(VkRendererCore, ShutdownReleasesEverythingAndIsSafeTwice) {
    QZ_VK_RENDERER_OR_SKIP(r);
    r.recreateSwapchain(kTestViewport);
    r.shutdown();
    EXPECT_EQ(r.dev_.device, VK_NULL_HANDLE);
    EXPECT_EQ(r.dev_.surface, VK_NULL_HANDLE);
    EXPECT_EQ(r.instance_.instance, VK_NULL_HANDLE);
    EXPECT_EQ(r.instance_.messenger, VK_NULL_HANDLE);
    EXPECT_FALSE(r.instance_.libraryLoaded);
    EXPECT_EQ(r.layouts_.pipelineCache, VK_NULL_HANDLE);
    EXPECT_EQ(r.swapchain_.swapchain, VK_NULL_HANDLE);
    EXPECT_TRUE(r.swapchain_.views.empty());
    EXPECT_EQ(r.targets_.color.image, VK_NULL_HANDLE);
    EXPECT_TRUE(r.memory_.blocks.empty());
    EXPECT_TRUE(r.swapchainMemory_.blocks.empty());
    EXPECT_TRUE(r.buried_.empty());
    r.shutdown();
    EXPECT_EQ(r.dev_.device, VK_NULL_HANDLE);
}

TEST(VkRendererCore, ShutdownWritesThePipelineCache) {
    QZ_VK_RENDERER_OR_SKIP(r);
    std::filesystem::path const cache = pipelineCachePath();
    ASSERT_FALSE(cache.empty());
    std::filesystem::remove(cache);
    r.shutdown();
    EXPECT_TRUE(std::filesystem::exists(cache)) << cache;
}

TEST(VkRendererCore, FailedPrepareReleasesWhatItMadeAndShutdownIsHarmless) {
    std::string why;
    if (vkTestWindow(why) == nullptr) GTEST_SKIP() << "no test window: " << why;
    // A loader that finds no driver: the instance may come up, no GPU does.
    EnvGuard const driverFiles("VK_DRIVER_FILES", "/nonexistent/qz-no-driver.json");
    EnvGuard const icdFiles("VK_ICD_FILENAMES", "/nonexistent/qz-no-driver.json");
    auto r = makeBareRenderer();
    std::string error;
    EXPECT_FALSE(r->prepare(error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(r->instance_.instance, VK_NULL_HANDLE);
    EXPECT_EQ(r->instance_.messenger, VK_NULL_HANDLE);
    EXPECT_FALSE(r->instance_.libraryLoaded);
    r->shutdown();
    r->shutdown();
    EXPECT_EQ(r->dev_.device, VK_NULL_HANDLE);
}

TEST(VkRendererCore, ShutdownOfANeverPreparedRendererDoesNothing) {
    auto r = makeBareRenderer();
    r->shutdown();
    EXPECT_EQ(r->instance_.instance, VK_NULL_HANDLE);
}

TEST(VkRendererCore, RecreateSwapchainBuildsTheSwapchainAndTargets) {
    QZ_VK_RENDERER_OR_SKIP(r);
    r.indirectStamp_ = 42;
    r.recreateSwapchain(kTestViewport);
    EXPECT_FALSE(r.swapchainDirty_);
    ASSERT_NE(r.swapchain_.swapchain, VK_NULL_HANDLE);
    EXPECT_FALSE(r.swapchain_.images.empty());
    EXPECT_EQ(r.swapchain_.images.size(), r.swapchain_.presentSemaphores.size());
    EXPECT_EQ(r.swapchain_.extent.width, 320u);
    EXPECT_EQ(r.swapchain_.extent.height, 240u);
    EXPECT_EQ(r.swapchain_.presentMode, VK_PRESENT_MODE_FIFO_KHR);  // vsync on by default
    EXPECT_EQ(r.swapchain_.lastViewport.width, 320);
    EXPECT_NE(r.targets_.color.image, VK_NULL_HANDLE);
    EXPECT_NE(r.targets_.sceneCopy.image, VK_NULL_HANDLE);
    EXPECT_NE(r.targets_.reflection.image, VK_NULL_HANDLE);
    EXPECT_EQ(r.targets_.msaaColor.image, VK_NULL_HANDLE);  // one sample
    EXPECT_FALSE(r.swapchainMemory_.blocks.empty());

    // The frame sets sample the new targets: the FrameTargets handed to
    // writeTargetDescriptors name them.
    FrameTargets const t = r.frameTargets();
    EXPECT_EQ(t.sceneCopy, r.targets_.sceneCopy.view);
    EXPECT_EQ(t.depthCopy, r.targets_.depthCopy.view);
    EXPECT_EQ(t.filterBlur, r.targets_.sceneChain.view);
    EXPECT_EQ(t.feedback, r.targets_.postChain.view);
    EXPECT_EQ(t.splashAccum, r.targets_.splashTargets[0].view);
    EXPECT_EQ(t.splashResolve, r.targets_.splashTargets[1].view);
    EXPECT_EQ(t.reflection, r.targets_.reflection.view);

    // A second rebuild replaces the swapchain and keeps things consistent.
    VkSwapchainKHR const first = r.swapchain_.swapchain;
    r.swapchainDirty_ = true;
    r.recreateSwapchain(kTestViewport);
    EXPECT_NE(r.swapchain_.swapchain, VK_NULL_HANDLE);
    EXPECT_NE(r.swapchain_.swapchain, first);
    EXPECT_FALSE(r.swapchainDirty_);
}

TEST(VkRendererCore, RecreateSwapchainWithRayTracingClearsIndirectTargetsAndResetsTheStamp) {
    QZ_VK_RENDERER_OR_SKIP(r);
    if (!r.dev_.rtAvailable() || r.layouts_.indLayout == VK_NULL_HANDLE)
        GTEST_SKIP() << "no ray tracing: " << r.dev_.rtUnavailable();
    r.rtActive_ = true;
    r.indirectStamp_ = 42;
    r.recreateSwapchain(kTestViewport);
    EXPECT_EQ(r.indirectStamp_, 0);
    for (GpuImage const& img : r.targets_.indirect) EXPECT_NE(img.image, VK_NULL_HANDLE);
    EXPECT_EQ(r.targets_.indirectExtent.width, 160u);
}

TEST(VkRendererCore, RecreateSwapchainBeforeInitIsAClearError) {
    auto r = makeBareRenderer();
    EXPECT_THROW(r->recreateSwapchain(kTestViewport), std::runtime_error);
}

TEST(VkRendererCore, ContextsCarryTheDeviceHandles) {
    QZ_VK_RENDERER_OR_SKIP(r);
    OneShotContext const o = r.oneShot();
    EXPECT_EQ(o.device, r.dev_.device);
    EXPECT_EQ(o.queue, r.dev_.queue);
    EXPECT_EQ(o.queueMutex, &r.queueMutex_);
    EXPECT_EQ(o.uploadPool, r.dev_.uploadPool);
    EXPECT_GE(o.granularity, 1u);
    PipelineContext const p = r.pipelineContext();
    EXPECT_EQ(p.device, r.dev_.device);
    EXPECT_EQ(p.pipelineCache, r.layouts_.pipelineCache);
    EXPECT_EQ(p.rtPipelines, r.rtPipelines_);
    AccelDevice const a = r.accel();
    EXPECT_EQ(a.device, r.dev_.device);
    EXPECT_EQ(a.asScratchAlignment, r.dev_.asScratchAlignment);
    // A one-shot submission goes through.
    bool recorded = false;
    submitOnce(o, [&](VkCommandBuffer) { recorded = true; });
    EXPECT_TRUE(recorded);
}

}  // namespace
}  // namespace qz::render::vk::test

namespace qz::render::vk::test {
namespace {

TEST(VkRendererCore, ShutdownAfterUploadsAndFramesReleasesTheScene) {
    QZ_VK_RENDERER_OR_SKIP(r);
    EXPECT_TRUE(uploadSmallScene(r).empty());
    ASSERT_EQ(r.meshes_.size(), 2u);
    for (int i = 0; i < 3; ++i) drawAndPresent(r);
    EXPECT_EQ(r.presentCount_, 3u);
    // A second upload buries the first scene's leftovers; shutdown must run
    // them all although no two more frames were presented.
    EXPECT_TRUE(uploadSmallScene(r).empty());
    r.shutdown();
    EXPECT_TRUE(r.buried_.empty());
    EXPECT_TRUE(r.meshes_.empty());
    EXPECT_TRUE(r.meshCache_.empty());
    EXPECT_TRUE(r.textureCache_.empty());
    EXPECT_EQ(r.generation_, nullptr);
    EXPECT_EQ(r.dev_.device, VK_NULL_HANDLE);
}

TEST(VkRendererCore, ShutdownPrintsTheRunReportOnlyWithStatistics) {
    constexpr int64_t kMs = 1000000;
    for (bool stats : {true, false}) {
        QZ_VK_RENDERER_OR_SKIP(r);
        r.presentStats_ = stats;
        r.presentTimes_ = {0, 16 * kMs, 34 * kMs, 50 * kMs};
        r.presentCount_ = 4;
        r.gpuFrameTimes_.assign(3, GpuFrameTimes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        ::testing::internal::CaptureStderr();
        r.shutdown();
        std::string const err = ::testing::internal::GetCapturedStderr();
        if (stats) {
            EXPECT_NE(err.find("qz: presents 4 in 0.05 s = 60.0/s (real 4, generated 0); interval mean 16.67 ms"),
                      std::string::npos)
                << err;
            EXPECT_NE(err.find("qz: GPU ms per frame (last 3): uploads+BLAS 1.00"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("qz: presents"), std::string::npos) << err;
            EXPECT_EQ(err.find("qz: GPU ms"), std::string::npos) << err;
        }
    }
}

}  // namespace
}  // namespace qz::render::vk::test
