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
    EXPECT_NE(TestAccess::instance_(r).instance, VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::dev_(r).surface, VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::dev_(r).device, VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::dev_(r).queue, VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::layouts_(r).pipelineCache, VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::layouts_(r).textPipeline, VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::statics_(r).whiteImage.image, VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::statics_(r).postSet, VK_NULL_HANDLE);
    for (Frame const& f : TestAccess::dev_(r).frames) {
        EXPECT_NE(f.cmd, VK_NULL_HANDLE);
        EXPECT_NE(f.overlayMapped, nullptr);
    }
    EXPECT_EQ(TestAccess::memory_(r).blockSize, VkDeviceSize{64} << 20);
    for (GpuAllocator const& pool : TestAccess::perFramePools_(r)) {
        EXPECT_EQ(pool.device, TestAccess::dev_(r).device);
        EXPECT_EQ(pool.blockSize, 0u);
    }
    // The swapchain is built lazily by the first frame.
    EXPECT_TRUE(TestAccess::swapchainDirty_(r));
    EXPECT_EQ(TestAccess::swapchain_(r).swapchain, VK_NULL_HANDLE);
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
    EXPECT_NE(TestAccess::dev_(r).device, VK_NULL_HANDLE);  // the first init's device is untouched
}

TEST(VkRendererCore, ShutdownReleasesEverythingAndIsSafeTwice) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::recreateSwapchain(r, kTestViewport);
    r.shutdown();
    EXPECT_EQ(TestAccess::dev_(r).device, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::dev_(r).surface, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::instance_(r).instance, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::instance_(r).messenger, VK_NULL_HANDLE);
    EXPECT_FALSE(TestAccess::instance_(r).libraryLoaded);
    EXPECT_EQ(TestAccess::layouts_(r).pipelineCache, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::swapchain_(r).swapchain, VK_NULL_HANDLE);
    EXPECT_TRUE(TestAccess::swapchain_(r).views.empty());
    EXPECT_EQ(TestAccess::targets_(r).color.image, VK_NULL_HANDLE);
    EXPECT_TRUE(TestAccess::memory_(r).blocks.empty());
    EXPECT_TRUE(TestAccess::swapchainMemory_(r).blocks.empty());
    EXPECT_TRUE(TestAccess::buried_(r).empty());
    r.shutdown();
    EXPECT_EQ(TestAccess::dev_(r).device, VK_NULL_HANDLE);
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
    EXPECT_EQ(TestAccess::instance_(*r).instance, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::instance_(*r).messenger, VK_NULL_HANDLE);
    EXPECT_FALSE(TestAccess::instance_(*r).libraryLoaded);
    r->shutdown();
    r->shutdown();
    EXPECT_EQ(TestAccess::dev_(*r).device, VK_NULL_HANDLE);
}

TEST(VkRendererCore, ShutdownOfANeverPreparedRendererDoesNothing) {
    auto r = makeBareRenderer();
    r->shutdown();
    EXPECT_EQ(TestAccess::instance_(*r).instance, VK_NULL_HANDLE);
}

TEST(VkRendererCore, RecreateSwapchainBuildsTheSwapchainAndTargets) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::indirectStamp_(r) = 42;
    TestAccess::recreateSwapchain(r, kTestViewport);
    EXPECT_FALSE(TestAccess::swapchainDirty_(r));
    ASSERT_NE(TestAccess::swapchain_(r).swapchain, VK_NULL_HANDLE);
    EXPECT_FALSE(TestAccess::swapchain_(r).images.empty());
    EXPECT_EQ(TestAccess::swapchain_(r).images.size(), TestAccess::swapchain_(r).presentSemaphores.size());
    EXPECT_EQ(TestAccess::swapchain_(r).extent.width, 320u);
    EXPECT_EQ(TestAccess::swapchain_(r).extent.height, 240u);
    EXPECT_EQ(TestAccess::swapchain_(r).presentMode, VK_PRESENT_MODE_FIFO_KHR);  // vsync on by default
    EXPECT_EQ(TestAccess::swapchain_(r).lastViewport.width, 320);
    EXPECT_NE(TestAccess::targets_(r).color.image, VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::targets_(r).sceneCopy.image, VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::targets_(r).reflection.image, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::targets_(r).msaaColor.image, VK_NULL_HANDLE);  // one sample
    EXPECT_FALSE(TestAccess::swapchainMemory_(r).blocks.empty());

    // The frame sets sample the new targets: the FrameTargets handed to
    // writeTargetDescriptors name them.
    FrameTargets const t = TestAccess::frameTargets(r);
    EXPECT_EQ(t.sceneCopy, TestAccess::targets_(r).sceneCopy.view);
    EXPECT_EQ(t.depthCopy, TestAccess::targets_(r).depthCopy.view);
    EXPECT_EQ(t.filterBlur, TestAccess::targets_(r).sceneChain.view);
    EXPECT_EQ(t.feedback, TestAccess::targets_(r).postChain.view);
    EXPECT_EQ(t.splashAccum, TestAccess::targets_(r).splashTargets[0].view);
    EXPECT_EQ(t.splashResolve, TestAccess::targets_(r).splashTargets[1].view);
    EXPECT_EQ(t.reflection, TestAccess::targets_(r).reflection.view);

    // A second rebuild replaces the swapchain and keeps things consistent.
    VkSwapchainKHR const first = TestAccess::swapchain_(r).swapchain;
    TestAccess::swapchainDirty_(r) = true;
    TestAccess::recreateSwapchain(r, kTestViewport);
    EXPECT_NE(TestAccess::swapchain_(r).swapchain, VK_NULL_HANDLE);
    EXPECT_NE(TestAccess::swapchain_(r).swapchain, first);
    EXPECT_FALSE(TestAccess::swapchainDirty_(r));
}

TEST(VkRendererCore, RecreateSwapchainWithRayTracingClearsIndirectTargetsAndResetsTheStamp) {
    QZ_VK_RENDERER_OR_SKIP(r);
    if (!TestAccess::dev_(r).rtAvailable() || TestAccess::layouts_(r).indLayout == VK_NULL_HANDLE)
        GTEST_SKIP() << "no ray tracing: " << TestAccess::dev_(r).rtUnavailable();
    TestAccess::rtActive_(r) = true;
    TestAccess::indirectStamp_(r) = 42;
    TestAccess::recreateSwapchain(r, kTestViewport);
    EXPECT_EQ(TestAccess::indirectStamp_(r), 0);
    for (GpuImage const& img : TestAccess::targets_(r).indirect) EXPECT_NE(img.image, VK_NULL_HANDLE);
    EXPECT_EQ(TestAccess::targets_(r).indirectExtent.width, 160u);
}

TEST(VkRendererCore, RecreateSwapchainBeforeInitIsAClearError) {
    auto r = makeBareRenderer();
    EXPECT_THROW(TestAccess::recreateSwapchain(*r, kTestViewport), std::runtime_error);
}

TEST(VkRendererCore, ContextsCarryTheDeviceHandles) {
    QZ_VK_RENDERER_OR_SKIP(r);
    OneShotContext const o = TestAccess::oneShot(r);
    EXPECT_EQ(o.device, TestAccess::dev_(r).device);
    EXPECT_EQ(o.queue, TestAccess::dev_(r).queue);
    EXPECT_EQ(o.queueMutex, &TestAccess::queueMutex_(r));
    EXPECT_EQ(o.uploadPool, TestAccess::dev_(r).uploadPool);
    EXPECT_GE(o.granularity, 1u);
    PipelineContext const p = TestAccess::pipelineContext(r);
    EXPECT_EQ(p.device, TestAccess::dev_(r).device);
    EXPECT_EQ(p.pipelineCache, TestAccess::layouts_(r).pipelineCache);
    EXPECT_EQ(p.rtPipelines, TestAccess::rtPipelines_(r));
    AccelDevice const a = TestAccess::accel(r);
    EXPECT_EQ(a.device, TestAccess::dev_(r).device);
    EXPECT_EQ(a.asScratchAlignment, TestAccess::dev_(r).asScratchAlignment);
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
    ASSERT_EQ(TestAccess::meshes_(r).size(), 2u);
    for (int i = 0; i < 3; ++i) drawAndPresent(r);
    EXPECT_EQ(TestAccess::presentCount_(r), 3u);
    // A second upload buries the first scene's leftovers; shutdown must run
    // them all although no two more frames were presented.
    EXPECT_TRUE(uploadSmallScene(r).empty());
    r.shutdown();
    EXPECT_TRUE(TestAccess::buried_(r).empty());
    EXPECT_TRUE(TestAccess::meshes_(r).empty());
    EXPECT_TRUE(TestAccess::meshCache_(r).empty());
    EXPECT_TRUE(TestAccess::textureCache_(r).empty());
    EXPECT_EQ(TestAccess::generation_(r), nullptr);
    EXPECT_EQ(TestAccess::dev_(r).device, VK_NULL_HANDLE);
}

TEST(VkRendererCore, ShutdownPrintsTheRunReportOnlyWithStatistics) {
    constexpr int64_t kMs = 1000000;
    for (bool stats : {true, false}) {
        QZ_VK_RENDERER_OR_SKIP(r);
        TestAccess::presentStats_(r) = stats;
        TestAccess::presentTimes_(r) = {0, 16 * kMs, 34 * kMs, 50 * kMs};
        TestAccess::presentCount_(r) = 4;
        TestAccess::gpuFrameTimes_(r).assign(3, GpuFrameTimes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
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
