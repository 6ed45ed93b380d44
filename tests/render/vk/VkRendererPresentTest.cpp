// Presentation: present's counters, interval estimate and hand-off, the
// present thread's queue discipline (through the present seam), captures,
// screenshots, vsync and swapchain invalidation.
#include "render/vk/VkRendererTestKit.h"
#include "render/vk/VkTestWindow.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/device/VkCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz::render::vk::test {
namespace {

using namespace std::chrono_literals;

/// What the present seam saw: one entry per vkQueuePresentKHR.
struct PresentLog {
    struct Call {
        VkSwapchainKHR swapchain;
        uint32_t image;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    /// Result per call index; missing entries answer VK_SUCCESS.
    std::vector<VkResult> results;

    void attach(VkRenderer& r) {
        TestAccess::queuePresentHook_(r) = [this](VkSwapchainKHR sc, uint32_t image) {
            std::lock_guard lock(mutex);
            calls.push_back({sc, image, std::this_thread::get_id()});
            size_t const i = calls.size() - 1;
            return i < results.size() ? results[i] : VK_SUCCESS;
        };
    }
    std::vector<uint32_t> images() {
        std::lock_guard lock(mutex);
        std::vector<uint32_t> out;
        for (Call const& c : calls) out.push_back(c.image);
        return out;
    }
};

VkSwapchainKHR fakeSwapchain(uint64_t n) {
    return reinterpret_cast<VkSwapchainKHR>(n);
}

/// Marks a frame as submitted for image `image` (no GPU work): what
/// drawFrame leaves behind for present().
void fakeSubmitted(VkRenderer& r, uint32_t image, int32_t generated = -1) {
    TestAccess::frameSubmitted_(r) = true;
    TestAccess::imageIndex_(r) = image;
    TestAccess::generatedImage_(r) = generated;
    TestAccess::swapchain_(r).swapchain = fakeSwapchain(0x5c);
}

void startThread(VkRenderer& r) {
    TestAccess::presentThread_(r) = std::thread([&r] { TestAccess::presentLoop(r); });
}

void push(VkRenderer& r, PresentRequest const& req) {
    {
        std::lock_guard lock(TestAccess::presentMutex_(r));
        TestAccess::presentQueue_(r).push_back(req);
    }
    TestAccess::presentCv_(r).notify_all();
}

PresentRequest request(uint32_t generated, uint32_t real, double halfMs = 0.5) {
    PresentRequest q;
    q.swapchain = fakeSwapchain(0x5c);
    q.generatedImage = generated;
    q.realImage = real;
    q.halfIntervalMs = halfMs;
    return q;
}

// --- present() on the main thread -------------------------------------

TEST(VkRendererPresent, WithoutASubmittedFrameNothingMovesAndTheMarkerIsDropped) {
    auto r = makeBareRenderer();
    PresentLog log;
    log.attach(*r);
    TestAccess::dev_(*r).antiLagMarkerPending = true;
    r->present();
    EXPECT_FALSE(TestAccess::dev_(*r).antiLagMarkerPending);
    EXPECT_EQ(TestAccess::presentCount_(*r), 0u);
    EXPECT_EQ(TestAccess::frameIndex_(*r), 0u);
    EXPECT_FALSE(TestAccess::lastPresent_(*r).has_value());
    EXPECT_TRUE(log.calls.empty());
}

TEST(VkRendererPresent, PresentsTheRealImageDirectlyAndCounts) {
    auto r = makeBareRenderer();
    PresentLog log;
    log.attach(*r);
    TestAccess::presentStats_(*r) = true;
    fakeSubmitted(*r, 2);
    r->present();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].image, 2u);
    EXPECT_EQ(log.calls[0].swapchain, fakeSwapchain(0x5c));
    EXPECT_EQ(log.calls[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(TestAccess::frameSubmitted_(*r));
    EXPECT_EQ(TestAccess::presentCount_(*r), 1u);
    EXPECT_EQ(TestAccess::generatedCount_(*r), 0u);
    EXPECT_EQ(TestAccess::frameIndex_(*r), 1u);
    EXPECT_EQ(TestAccess::presentTimes_(*r).size(), 1u);
    EXPECT_FALSE(TestAccess::presentThread_(*r).joinable());
    // A second present without a new frame does nothing.
    r->present();
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(TestAccess::presentCount_(*r), 1u);

    fakeSubmitted(*r, 0);
    r->present();
    EXPECT_EQ(TestAccess::frameIndex_(*r), 0u);
    EXPECT_EQ(TestAccess::presentCount_(*r), 2u);
}

TEST(VkRendererPresent, PresentResultsMarkTheSwapchainAndOnlyRealErrorsPrint) {
    struct Case {
        VkResult result;
        bool outOfDate;
        char const* printed;
    };
    Case const cases[] = {
        {VK_SUCCESS, false, ""},
        {VK_SUBOPTIMAL_KHR, true, ""},
        {VK_ERROR_OUT_OF_DATE_KHR, true, ""},
        {VK_ERROR_SURFACE_LOST_KHR, true, "qz: vkQueuePresentKHR: -1000000000\n"},
        {VK_ERROR_DEVICE_LOST, true, "qz: vkQueuePresentKHR: -4\n"},
    };
    for (Case const& c : cases) {
        auto r = makeBareRenderer();
        PresentLog log;
        log.results = {c.result};
        log.attach(*r);
        TestAccess::presentStats_(*r) = true;
        fakeSubmitted(*r, 1);
        ::testing::internal::CaptureStderr();
        r->present();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed) << c.result;
        EXPECT_EQ(TestAccess::swapchainOutOfDate_(*r).load(), c.outOfDate) << c.result;
        EXPECT_EQ(TestAccess::presentCount_(*r), 1u) << "the frame counts whatever the result";
        EXPECT_EQ(TestAccess::presentTimes_(*r).size(), 1u) << "stamped whatever the result";
    }
}

TEST(VkRendererPresent, NoStampsWithoutStatistics) {
    auto r = makeBareRenderer();
    PresentLog log;
    log.attach(*r);
    TestAccess::presentStats_(*r) = false;
    fakeSubmitted(*r, 0);
    r->present();
    EXPECT_TRUE(TestAccess::presentTimes_(*r).empty());
}

TEST(VkRendererPresent, IntervalEstimateSeedsSmoothsAndDropsStalls) {
    auto r = makeBareRenderer();
    PresentLog log;
    log.attach(*r);

    // The first present gives no sample.
    fakeSubmitted(*r, 0);
    r->present();
    EXPECT_EQ(TestAccess::presentIntervalMs_(*r), 0.0);
    ASSERT_TRUE(TestAccess::lastPresent_(*r).has_value());

    // 100 ms since the last present, 90 of them spent acquiring: a sample
    // of at least 10 ms seeds the estimate; the acquire total is consumed.
    auto const seedStart = std::chrono::steady_clock::now();
    TestAccess::lastPresent_(*r) = seedStart - 100ms;
    TestAccess::acquireSincePresentNs_(*r) = 90'000'000;
    fakeSubmitted(*r, 0);
    r->present();
    double const seedLongest =
        10.0 + std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - seedStart).count();
    if (seedLongest < 250.0) {
        EXPECT_GE(TestAccess::presentIntervalMs_(*r), 10.0);
        EXPECT_LE(TestAccess::presentIntervalMs_(*r), seedLongest);
    }
    EXPECT_EQ(TestAccess::acquireSincePresentNs_(*r), 0);

    // A sample of 30 ms (plus however long this step takes) moves the
    // estimate a tenth of the way.
    TestAccess::presentIntervalMs_(*r) = 50.0;
    auto const start = std::chrono::steady_clock::now();
    TestAccess::lastPresent_(*r) = start - 30ms;
    fakeSubmitted(*r, 0);
    r->present();
    double const longest =
        30.0 + std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(TestAccess::presentIntervalMs_(*r), 0.9 * 50.0 + 0.1 * 30.0);
    if (longest < 250.0) {
        EXPECT_LE(TestAccess::presentIntervalMs_(*r), 0.9 * 50.0 + 0.1 * longest);
    }

    // A stall of 300 ms leaves the estimate alone.
    TestAccess::presentIntervalMs_(*r) = 20.0;
    TestAccess::lastPresent_(*r) = std::chrono::steady_clock::now() - 300ms;
    fakeSubmitted(*r, 0);
    auto const before = std::chrono::steady_clock::now();
    r->present();
    EXPECT_EQ(TestAccess::presentIntervalMs_(*r), 20.0);
    EXPECT_GE(*TestAccess::lastPresent_(*r), before);
}

TEST(VkRendererPresent, AGeneratedFrameStartsThePresentThreadWhichCarriesLaterFrames) {
    auto r = makeBareRenderer();
    PresentLog log;
    log.attach(*r);
    TestAccess::presentIntervalMs_(*r) = 2.0;
    fakeSubmitted(*r, 1, 3);
    r->present();
    ASSERT_TRUE(TestAccess::presentThread_(*r).joinable());
    EXPECT_EQ(TestAccess::generatedCount_(*r), 1u);
    fakeSubmitted(*r, 0);  // no generated image: still through the thread
    r->present();
    TestAccess::waitPresentIdle(*r);
    EXPECT_EQ(log.images(), (std::vector<uint32_t>{3, 1, 0}));
    for (auto const& c : log.calls) EXPECT_NE(c.thread, std::this_thread::get_id());
    EXPECT_EQ(TestAccess::presentCount_(*r), 2u);
    EXPECT_EQ(TestAccess::generatedCount_(*r), 1u);
    EXPECT_EQ(TestAccess::frameIndex_(*r), 0u);
    TestAccess::stopPresentThread(*r);
    EXPECT_FALSE(TestAccess::presentThread_(*r).joinable());
}

// --- the present thread --------------------------------------------------

TEST(VkRendererPresentThread, PresentsGeneratedBeforeRealAndOnlyRealWithoutGenerated) {
    auto r = makeBareRenderer();
    PresentLog log;
    log.attach(*r);
    TestAccess::presentStats_(*r) = true;
    startThread(*r);
    push(*r, request(4, 2));
    TestAccess::waitPresentIdle(*r);
    push(*r, request(UINT32_MAX, 1));
    TestAccess::waitPresentIdle(*r);
    EXPECT_EQ(log.images(), (std::vector<uint32_t>{4, 2, 1}));
    EXPECT_EQ(TestAccess::presentTimes_(*r).size(), 3u);  // one stamp per present call
    EXPECT_FALSE(TestAccess::presentBusy_(*r));
    TestAccess::stopPresentThread(*r);
}

TEST(VkRendererPresentThread, StopPresentsEveryQueuedRequestFirst) {
    auto r = makeBareRenderer();
    PresentLog log;
    log.attach(*r);
    {
        // Queue before the thread starts, then ask it to stop at once.
        std::lock_guard lock(TestAccess::presentMutex_(*r));
        for (uint32_t i = 0; i < 4; ++i) TestAccess::presentQueue_(*r).push_back(request(10 + i, i, 50.0));
    }
    startThread(*r);
    TestAccess::stopPresentThread(*r);
    EXPECT_EQ(log.images(), (std::vector<uint32_t>{10, 0, 11, 1, 12, 2, 13, 3}));
    EXPECT_TRUE(TestAccess::presentQueue_(*r).empty());
}

TEST(VkRendererPresentThread, OutOfDateOnTheGeneratedImageStillPresentsTheRealOne) {
    auto r = makeBareRenderer();
    PresentLog log;
    log.results = {VK_ERROR_OUT_OF_DATE_KHR, VK_SUCCESS};
    log.attach(*r);
    startThread(*r);
    push(*r, request(5, 6));
    TestAccess::waitPresentIdle(*r);
    EXPECT_EQ(log.images(), (std::vector<uint32_t>{5, 6}));
    EXPECT_TRUE(TestAccess::swapchainOutOfDate_(*r).exchange(false));
    TestAccess::stopPresentThread(*r);
}

TEST(VkRendererPresentThread, PacesTheGeneratedImageHalfAnIntervalBeforeTheRealOne) {
    auto r = makeBareRenderer();
    std::vector<std::chrono::steady_clock::time_point> when;
    TestAccess::queuePresentHook_(*r) = [&](VkSwapchainKHR, uint32_t) {
        when.push_back(std::chrono::steady_clock::now());
        return VK_SUCCESS;
    };
    // A lone request: generated at once (no real present before), then the
    // real one at least half an interval later.
    TestAccess::presentRequest(*r, request(1, 2, 20.0), true);
    ASSERT_EQ(when.size(), 2u);
    EXPECT_GE(when[1] - when[0], 20ms);
    // The next lone request waits until half an interval after that real
    // present before its generated image.
    TestAccess::presentRequest(*r, request(3, 4, 20.0), true);
    ASSERT_EQ(when.size(), 4u);
    EXPECT_GE(when[2] - when[1], 20ms);
    // With a backlog behind it the request goes out without waiting; only
    // the order is checked here.
    TestAccess::presentRequest(*r, request(5, 6, 20.0), false);
    EXPECT_EQ(when.size(), 6u);
}

// --- on lavapipe: screenshot, capture, vsync ------------------------------

/// Acquires a swapchain image, clears it to the colour `rgba`, leaves it ready to present and signals its present
/// semaphore, as a frame would; marks the frame submitted.
void clearedFrame(VkRenderer& r, float const (&rgba)[4]) {
    if (TestAccess::swapchainDirty_(r)) TestAccess::recreateSwapchain(r, kTestViewport);
    VkDevice const device = TestAccess::dev_(r).device;
    VkFenceCreateInfo fci{};
    fci.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    vkCheck(vkCreateFence(device, &fci, nullptr, &fence), "vkCreateFence");
    uint32_t image = 0;
    vkCheck(
        vkAcquireNextImageKHR(device, TestAccess::swapchain_(r).swapchain, UINT64_MAX, VK_NULL_HANDLE, fence, &image),
        "vkAcquireNextImageKHR");
    vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX);
    vkDestroyFence(device, fence, nullptr);

    VkCommandBufferAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    ai.commandPool = TestAccess::dev_(r).uploadPool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    vkCheck(vkAllocateCommandBuffers(device, &ai, &cmd), "vkAllocateCommandBuffers");
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    vkBeginCommandBuffer(cmd, &bi);
    VkImage const target = TestAccess::swapchain_(r).images[image];
    imageBarrier(cmd, imageBarrierInfo(target, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE,
                                       VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                                       VK_ACCESS_2_TRANSFER_WRITE_BIT));
    // Clear values name components (red first) whatever the format's byte
    // order, so a BGRA swapchain stores this colour swizzled in memory.
    VkClearColorValue colour{};
    for (int i = 0; i < 4; ++i) colour.float32[i] = rgba[i];
    VkImageSubresourceRange const range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colour, 1, &range);
    imageBarrier(cmd, imageBarrierInfo(target, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                       VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                                       VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE));
    vkEndCommandBuffer(cmd);

    VkCommandBufferSubmitInfo cbi{};
    cbi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
    cbi.commandBuffer = cmd;
    VkSemaphoreSubmitInfo signal{};
    signal.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
    signal.semaphore = TestAccess::swapchain_(r).presentSemaphores[image];
    signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSubmitInfo2 si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
    si.commandBufferInfoCount = 1;
    si.pCommandBufferInfos = &cbi;
    si.signalSemaphoreInfoCount = 1;
    si.pSignalSemaphoreInfos = &signal;
    {
        std::lock_guard lock(TestAccess::queueMutex_(r));
        vkCheck(vkQueueSubmit2(TestAccess::dev_(r).queue, 1, &si, VK_NULL_HANDLE), "vkQueueSubmit2");
        vkQueueWaitIdle(TestAccess::dev_(r).queue);
    }
    vkFreeCommandBuffers(device, TestAccess::dev_(r).uploadPool, 1, &cmd);
    TestAccess::imageIndex_(r) = image;
    TestAccess::generatedImage_(r) = -1;
    TestAccess::frameSubmitted_(r) = true;
}

TEST(VkRendererScreenshot, BlackImageOfTheViewportWhenNoFrameAwaits) {
    auto r = makeBareRenderer();
    for (Viewport v : {Viewport{7, 3}, Viewport{0, 5}, Viewport{-4, 2}}) {
        Image const img = r->screenshot(v);
        EXPECT_EQ(img.width, std::max(v.width, 0));
        EXPECT_EQ(img.height, v.height);
        EXPECT_EQ(img.rgb.size(), size_t(img.width) * size_t(img.height) * 3);
        for (uint8_t b : img.rgb) ASSERT_EQ(b, 0);
    }
}

TEST(VkRendererScreenshot, ReadsTheSubmittedFrameInRgbOrderThenBlackAfterPresent) {
    QZ_VK_RENDERER_OR_SKIP(r);
    clearedFrame(r, {1.0f, 0.0f, 0.5f, 1.0f});
    Image const img = r.screenshot(Viewport{10, 10});  // the viewport is not used
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 240);
    ASSERT_EQ(img.rgb.size(), 320u * 240 * 3);
    EXPECT_EQ(img.rgb[0], 255);
    EXPECT_EQ(img.rgb[1], 0);
    EXPECT_NEAR(img.rgb[2], 128, 1);
    size_t const last = img.rgb.size() - 3;
    EXPECT_EQ(img.rgb[last], 255);
    EXPECT_NEAR(img.rgb[last + 2], 128, 1);

    r.present();
    EXPECT_FALSE(TestAccess::swapchainOutOfDate_(r).load());
    EXPECT_EQ(TestAccess::presentCount_(r), 1u);
    Image const after = r.screenshot(Viewport{10, 10});
    EXPECT_EQ(after.width, 10);
    EXPECT_EQ(after.rgb, std::vector<uint8_t>(300, 0));
}

TEST(VkRendererScreenshot, ReadSwapImageRejectsAnImageThatDoesNotExist) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::recreateSwapchain(r, kTestViewport);
    EXPECT_THROW(TestAccess::readSwapImage(r, static_cast<uint32_t>(TestAccess::swapchain_(r).images.size())),
                 std::runtime_error);
}

std::string readFile(std::filesystem::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VkRendererCapture, EachPresentWritesANumberedRealPpm) {
    QZ_VK_RENDERER_OR_SKIP(r);
    std::filesystem::path const dir =
        std::filesystem::temp_directory_path() / ("qz-capture-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    TestAccess::captureDir_(r) = dir.string();
    clearedFrame(r, {0.0f, 1.0f, 0.0f, 1.0f});
    r.present();
    clearedFrame(r, {0.0f, 0.0f, 1.0f, 1.0f});
    r.present();
    std::string const first = readFile(dir / "000000-real.ppm");
    std::string const second = readFile(dir / "000001-real.ppm");
    std::string const header = "P6\n320 240\n255\n";
    ASSERT_EQ(first.size(), header.size() + 320u * 240 * 3);
    EXPECT_EQ(first.substr(0, header.size()), header);
    EXPECT_EQ(first.substr(header.size(), 3), std::string("\x00\xff\x00", 3));
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(second.substr(header.size(), 3), std::string("\x00\x00\xff", 3));
    EXPECT_FALSE(std::filesystem::exists(dir / "000000-gen.ppm"));
    std::filesystem::remove_all(dir);
}

TEST(VkRendererCapture, AGeneratedImageIsWrittenBeforeTheRealOneWithTheSameNumber) {
    QZ_VK_RENDERER_OR_SKIP(r);
    std::filesystem::path const dir =
        std::filesystem::temp_directory_path() / ("qz-capture-gen-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    TestAccess::captureDir_(r) = dir.string();
    // Two acquired images stand for the generated and the real frame; the
    // presents go to the seam (a real present of both is not needed here).
    clearedFrame(r, {1.0f, 0.0f, 0.0f, 1.0f});
    uint32_t const generated = TestAccess::imageIndex_(r);
    clearedFrame(r, {0.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_NE(TestAccess::imageIndex_(r), generated);
    PresentLog log;
    log.attach(r);
    TestAccess::generatedImage_(r) = static_cast<int32_t>(generated);
    r.present();
    TestAccess::waitPresentIdle(r);
    TestAccess::stopPresentThread(r);
    std::string const header = "P6\n320 240\n255\n";
    std::string const gen = readFile(dir / "000000-gen.ppm");
    std::string const real = readFile(dir / "000000-real.ppm");
    ASSERT_EQ(gen.size(), header.size() + 320u * 240 * 3);
    ASSERT_EQ(real.size(), gen.size());
    EXPECT_EQ(gen.substr(header.size(), 3), std::string("\xff\x00\x00", 3));
    EXPECT_EQ(real.substr(header.size(), 3), std::string("\x00\x00\xff", 3));
    EXPECT_LE(std::filesystem::last_write_time(dir / "000000-gen.ppm"),
              std::filesystem::last_write_time(dir / "000000-real.ppm"));
    EXPECT_EQ(log.images(), (std::vector<uint32_t>{generated, TestAccess::imageIndex_(r)}));
    EXPECT_EQ(r.generatedFrames(), 1u);
    TestAccess::queuePresentHook_(r) = nullptr;
    std::filesystem::remove_all(dir);
}

TEST(VkRendererCapture, AnUnwritableDirectoryIsSkippedAndTheFrameStillPresents) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::captureDir_(r) = "/nonexistent/qz-capture-dir";
    clearedFrame(r, {1.0f, 1.0f, 1.0f, 1.0f});
    r.present();
    EXPECT_EQ(TestAccess::presentCount_(r), 1u);
    EXPECT_FALSE(TestAccess::frameSubmitted_(r));
}

TEST(VkRendererVsync, SwitchingFollowsWhatTheSurfaceOffers) {
    QZ_VK_RENDERER_OR_SKIP(r);
    TestAccess::recreateSwapchain(r, kTestViewport);
    ASSERT_FALSE(TestAccess::swapchainDirty_(r));
    // The current value changes nothing.
    EXPECT_TRUE(r.setVsync(true));
    EXPECT_FALSE(TestAccess::swapchainDirty_(r));

    uint32_t count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(TestAccess::dev_(r).gpu, TestAccess::dev_(r).surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(TestAccess::dev_(r).gpu, TestAccess::dev_(r).surface, &count,
                                              modes.data());
    bool const canTurnOff = choosePresentMode(false, modes) != VK_PRESENT_MODE_FIFO_KHR;

    EXPECT_EQ(r.setVsync(false), canTurnOff);
    EXPECT_EQ(TestAccess::vsync_(r), !canTurnOff);
    EXPECT_EQ(TestAccess::swapchainDirty_(r), canTurnOff);
    if (!canTurnOff) return;
    TestAccess::recreateSwapchain(r, kTestViewport);
    EXPECT_NE(TestAccess::swapchain_(r).presentMode, VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_TRUE(r.setVsync(false));   // already off: no rebuild
    EXPECT_FALSE(TestAccess::swapchainDirty_(r));
    EXPECT_TRUE(r.setVsync(true));
    EXPECT_TRUE(TestAccess::swapchainDirty_(r));
}

TEST(VkRendererVsync, OffCannotBeAskedWithoutASurface) {
    auto r = makeBareRenderer();
    EXPECT_FALSE(r->setVsync(false));
    EXPECT_TRUE(TestAccess::vsync_(*r));
    EXPECT_TRUE(r->setVsync(true));
}

TEST(VkRendererPresent, InvalidateSwapchainMarksItForRebuild) {
    auto r = makeBareRenderer();
    TestAccess::swapchainDirty_(*r) = false;
    r->invalidateSwapchain();
    EXPECT_TRUE(TestAccess::swapchainDirty_(*r));
}

}  // namespace
}  // namespace qz::render::vk::test
