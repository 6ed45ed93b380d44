// The end of a frame: present (interval estimate, captures, direct present
// or hand-off to the present thread), the present thread, swapchain
// read-back (screenshot, captures), vsync and swapchain invalidation.
#include "render/vk/VkRenderer.h"

#include "render/PpmFile.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/device/VkCheck.h"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace qz::render::vk {

namespace {

int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// Sleeps until the steady-clock moment `ns` when it lies in the future.
void sleepUntilNs(int64_t ns) {
    auto const when = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
    if (when > std::chrono::steady_clock::now()) std::this_thread::sleep_until(when);
}

/// RGBA or BGRA texels (4 bytes each) to tightly packed RGB.
std::vector<uint8_t> toRgb(uint8_t const* texels, size_t pixels, bool bgra) {
    std::vector<uint8_t> rgb(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t const* in = texels + 4 * i;
        uint8_t* out = rgb.data() + 3 * i;
        out[0] = bgra ? in[2] : in[0];
        out[1] = in[1];
        out[2] = bgra ? in[0] : in[2];
    }
    return rgb;
}

}  // namespace

void VkRenderer::invalidateSwapchain() {
    swapchainDirty_ = true;
}

Image VkRenderer::screenshot(Viewport viewport) {
    bool const haveFrame = frameSubmitted_ && swapchain_.swapchain != VK_NULL_HANDLE &&
                           imageIndex_ < swapchain_.images.size();
    if (haveFrame) return readSwapImage(imageIndex_);
    // No frame awaits presentation: a black image of the asked size.
    Image black;
    black.width = std::max(viewport.width, 0);
    black.height = std::max(viewport.height, 0);
    black.rgb.assign(size_t(black.width) * size_t(black.height) * 3, 0);
    return black;
}

void VkRenderer::present() {
    bool const markerPending = std::exchange(dev_.antiLagMarkerPending, false);
    if (!frameSubmitted_) return;
    frameSubmitted_ = false;
    if (markerPending) sendAntiLag(true, true);

    auto const now = std::chrono::steady_clock::now();
    if (captureDir_) {
        if (generatedImage_ != -1) writeCapture(static_cast<uint32_t>(generatedImage_), "gen");
        writeCapture(imageIndex_, "real");
    }

    if (lastPresent_) {
        double const dt = std::chrono::duration<double, std::milli>(now - *lastPresent_).count() -
                          static_cast<double>(acquireSincePresentNs_) * 1e-6;
        // A stall (loading, a breakpoint) says nothing about the frame rate.
        if (dt < 250.0) presentIntervalMs_ = presentIntervalMs_ > 0.0 ? 0.9 * presentIntervalMs_ + 0.1 * dt : dt;
    }
    lastPresent_ = now;
    acquireSincePresentNs_ = 0;

    // The pacing thread starts with the first frame that carries a
    // generated image (FSR frame generation) and from then on shows every
    // frame.
    if (generatedImage_ != -1 && !presentThread_.joinable())
        presentThread_ = std::thread([this] { presentLoop(); });

    if (presentThread_.joinable()) {
        PresentRequest r;
        r.swapchain = swapchain_.swapchain;
        r.generatedImage = generatedImage_ == -1 ? UINT32_MAX : static_cast<uint32_t>(generatedImage_);
        r.realImage = imageIndex_;
        r.halfIntervalMs = 0.5 * presentIntervalMs_;
        {
            std::lock_guard lock(presentMutex_);
            presentQueue_.push_back(r);
        }
        presentCv_.notify_all();
    } else {
        presentImage(swapchain_.swapchain, imageIndex_);
    }

    if (generatedImage_ != -1) ++generatedCount_;
    ++presentCount_;
    frameIndex_ = (frameIndex_ + 1) % kFramesInFlight;
}

void VkRenderer::presentImage(VkSwapchainKHR swapchain, uint32_t image) {
    VkResult result = VK_SUCCESS;
    {
        std::lock_guard lock(queueMutex_);
        int64_t const start = steadyNs();
        if (queuePresentHook_) {
            result = queuePresentHook_(swapchain, image);
        } else if (swapchain == VK_NULL_HANDLE || image >= swapchain_.presentSemaphores.size()) {
            result = VK_ERROR_OUT_OF_DATE_KHR;  // nothing to present into: rebuild
        } else {
            VkPresentInfoKHR info{};
            info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
            info.waitSemaphoreCount = 1;
            info.pWaitSemaphores = &swapchain_.presentSemaphores[image];
            info.swapchainCount = 1;
            info.pSwapchains = &swapchain;
            info.pImageIndices = &image;
            result = vkQueuePresentKHR(dev_.queue, &info);
        }
        presentCallNs_ += steadyNs() - start;
    }
    if (result != VK_SUCCESS) {
        if (result != VK_SUBOPTIMAL_KHR && result != VK_ERROR_OUT_OF_DATE_KHR)
            std::fprintf(stderr, "qz: vkQueuePresentKHR: %d\n", static_cast<int>(result));
        swapchainOutOfDate_ = true;
    }
    if (presentStats_) {
        std::lock_guard lock(presentMutex_);
        presentTimes_.push_back(steadyNs());
    }
}

bool VkRenderer::setVsync(bool on) {
    if (on) {
        if (!vsync_) swapchainDirty_ = true;
        vsync_ = true;
        return true;
    }
    if (dev_.gpu == VK_NULL_HANDLE || dev_.surface == VK_NULL_HANDLE) return false;  // no surface to ask
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(dev_.gpu, dev_.surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(dev_.gpu, dev_.surface, &count, modes.data());
    modes.resize(count);
    if (choosePresentMode(false, modes) == VK_PRESENT_MODE_FIFO_KHR) return false;
    if (vsync_) swapchainDirty_ = true;
    vsync_ = false;
    return true;
}

void VkRenderer::presentRequest(PresentRequest const& r) {
    presentRequest(r, true);
}

void VkRenderer::presentRequest(PresentRequest const& r, bool drained) {
    if (r.generatedImage != UINT32_MAX) {
        auto const step = static_cast<int64_t>(r.halfIntervalMs * 1e6);
        if (drained && lastRealPresentNs_ != 0) sleepUntilNs(lastRealPresentNs_ + step);
        presentImage(r.swapchain, r.generatedImage);
        if (drained) sleepUntilNs(steadyNs() + step);
    }
    presentImage(r.swapchain, r.realImage);
    lastRealPresentNs_ = steadyNs();
}

void VkRenderer::presentLoop() {
    for (;;) {
        PresentRequest r;
        bool drained = false;
        {
            std::unique_lock lock(presentMutex_);
            presentCv_.wait(lock, [this] { return !presentQueue_.empty() || presentStop_; });
            if (presentQueue_.empty()) return;  // stop asked and nothing left to show
            r = presentQueue_.front();
            presentQueue_.pop_front();
            presentBusy_ = true;
            drained = presentQueue_.empty();
        }
        presentRequest(r, drained);
        {
            std::lock_guard lock(presentMutex_);
            presentBusy_ = false;
        }
        presentCv_.notify_all();
    }
}

Image VkRenderer::readSwapImage(uint32_t image) {
    if (image >= swapchain_.images.size())
        throw std::runtime_error("readSwapImage: no swapchain image " + std::to_string(image));
    uint32_t const width = swapchain_.extent.width;
    uint32_t const height = swapchain_.extent.height;
    VkImage const src = swapchain_.images[image];

    GpuAllocator staging;
    staging.device = dev_.device;
    staging.properties = dev_.memoryProperties;
    staging.granularity = dev_.granularity;
    staging.blockSize = 0;
    Image out;
    GpuBuffer buffer{};
    try {
        buffer = createBuffer(staging, VkDeviceSize(width) * height * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                              VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        submitOnce(oneShot(), [&](VkCommandBuffer cmd) {
            imageBarrier(cmd, imageBarrierInfo(src, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                                               VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                               VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                                               VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT));
            VkBufferImageCopy region{};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {width, height, 1};
            vkCmdCopyImageToBuffer(cmd, src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer.buffer, 1, &region);
            VkMemoryBarrier2 const toHost = memoryBarrierInfo(VK_PIPELINE_STAGE_2_COPY_BIT,
                                                              VK_ACCESS_2_TRANSFER_WRITE_BIT,
                                                              VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
            imageBarrier(cmd,
                         imageBarrierInfo(src, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                          VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_PIPELINE_STAGE_2_COPY_BIT,
                                          VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE),
                         &toHost);
        });
        out.width = static_cast<int32_t>(width);
        out.height = static_cast<int32_t>(height);
        out.rgb = toRgb(static_cast<uint8_t const*>(buffer.mapped), size_t(width) * height,
                        swapchain_.format.format == VK_FORMAT_B8G8R8A8_UNORM);
    } catch (...) {
        vkDestroyBuffer(dev_.device, buffer.buffer, nullptr);
        staging.releaseAll();
        throw;
    }
    vkDestroyBuffer(dev_.device, buffer.buffer, nullptr);
    staging.releaseAll();
    return out;
}

void VkRenderer::writeCapture(uint32_t image, char const* kind) {
    Image const frame = readSwapImage(image);
    // The directory is the user's; the file name is built only from the
    // frame counter and the fixed kind, so nothing else can steer the path.
    char name[64];
    std::snprintf(name, sizeof name, "/%06llu-%s.ppm", static_cast<unsigned long long>(presentCount_), kind);
    writePpm(*captureDir_ + name, frame);  // an unwritable capture directory skips the capture
}

void VkRenderer::waitPresentIdle() {
    if (!presentThread_.joinable()) return;
    std::unique_lock lock(presentMutex_);
    presentCv_.wait(lock, [this] { return presentQueue_.empty() && !presentBusy_; });
}

void VkRenderer::stopPresentThread() {
    if (!presentThread_.joinable()) return;
    {
        std::lock_guard lock(presentMutex_);
        presentStop_ = true;
    }
    presentCv_.notify_all();
    presentThread_.join();
    presentStop_ = false;
}

}  // namespace qz::render::vk
