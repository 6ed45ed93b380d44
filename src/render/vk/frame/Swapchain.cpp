#include "render/vk/frame/Swapchain.h"

#include "render/vk/device/Barriers.h"
#include "render/vk/device/VkCheck.h"
#include "render/vk/device/VkDevice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>
#include <stdexcept>

namespace qz::render::vk {

// ---------------------------------------------------------------------------
// Rules

VkPresentModeKHR choosePresentMode(bool vsync, std::span<VkPresentModeKHR const> offered) {
    if (vsync) return VK_PRESENT_MODE_FIFO_KHR;
    for (VkPresentModeKHR wanted : {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR})
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) return wanted;
    return VK_PRESENT_MODE_FIFO_KHR;
}

VkExtent2D chooseSwapchainExtent(VkSurfaceCapabilitiesKHR const& caps, Viewport viewport) {
    if (caps.currentExtent.width != UINT32_MAX) return caps.currentExtent;
    auto side = [](int32_t v, uint32_t lo, uint32_t hi) {
        uint32_t const u = v < 0 ? 0u : static_cast<uint32_t>(v);
        return std::max(lo, std::min(u, hi));
    };
    return {side(viewport.width, caps.minImageExtent.width, caps.maxImageExtent.width),
            side(viewport.height, caps.minImageExtent.height, caps.maxImageExtent.height)};
}

uint32_t swapchainImageCount(VkSurfaceCapabilitiesKHR const& caps, bool frameGeneration) {
    uint32_t count = caps.minImageCount + 1 + (frameGeneration ? 1 : 0);
    if (caps.maxImageCount != 0) count = std::min(count, caps.maxImageCount);
    return count;
}

float fsrQualityRatio(int32_t quality) {
    constexpr std::array<float, 5> kRatios{1.0f, 1.5f, 1.7f, 2.0f, 3.0f};
    return kRatios[static_cast<size_t>(std::clamp(quality, 0, 4))];
}

VkExtent2D fsrRenderExtent(VkExtent2D display, int32_t quality) {
    float const ratio = fsrQualityRatio(quality);
    auto side = [ratio](uint32_t v) { return std::max(1u, static_cast<uint32_t>(static_cast<float>(v) / ratio)); };
    return {side(display.width), side(display.height)};
}

VkCompositeAlphaFlagBitsKHR chooseCompositeAlpha(VkCompositeAlphaFlagsKHR supported) {
    if ((supported & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) != 0 || supported == 0)
        return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    return static_cast<VkCompositeAlphaFlagBitsKHR>(supported & (~supported + 1));
}

VkImageUsageFlags swapchainUsage(VkImageUsageFlags supported) {
    return VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
           (supported & (VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT));
}

VkExtent2D halfExtent(VkExtent2D render) {
    auto half = [](uint32_t side) { return side < 4 ? 1u : side / 2; };
    return {half(render.width), half(render.height)};
}

uint32_t chainLevels(VkExtent2D half) {
    uint32_t const longest = std::max(half.width, half.height);
    uint32_t const levels = longest == 0 ? 1u : static_cast<uint32_t>(std::bit_width(longest));
    return std::min(levels, 6u);
}

VkExtent2D indirectExtent(VkExtent2D render) {
    return {(render.width + 1) / 2, (render.height + 1) / 2};
}

VkFormat indirectFormat(uint32_t index) {
    if (index == 3) return VK_FORMAT_R8G8B8A8_UNORM;
    if (index == 6 || index == 7) return VK_FORMAT_R32G32_SFLOAT;
    return VK_FORMAT_R16G16B16A16_SFLOAT;
}

std::vector<TargetSpec> targetSpecs(RenderConfig const& config, VkExtent2D render) {
    constexpr VkImageUsageFlags kColorAtt = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    constexpr VkImageUsageFlags kDepthAtt = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    constexpr VkImageUsageFlags kSampled = VK_IMAGE_USAGE_SAMPLED_BIT;
    constexpr VkImageUsageFlags kSrc = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    constexpr VkImageUsageFlags kDst = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    constexpr VkImageUsageFlags kTransient = VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT;
    constexpr VkImageAspectFlags kColor = VK_IMAGE_ASPECT_COLOR_BIT;
    constexpr VkImageAspectFlags kDepth = VK_IMAGE_ASPECT_DEPTH_BIT;
    constexpr VkSampleCountFlagBits kOne = VK_SAMPLE_COUNT_1_BIT;

    VkExtent2D const half = halfExtent(render);
    uint32_t const levels = chainLevels(half);
    VkSampleCountFlagBits const ms = config.msaaSamples;
    VkFormat const scene = config.sceneFormat;
    VkFormat const depth = config.depthFormat;
    bool const msaa = ms > VK_SAMPLE_COUNT_1_BIT;
    // FSR's masks and ray tracing sample the scene depth.
    VkImageUsageFlags const depthUsage = kDepthAtt | kSrc | (config.rtActive || config.fsrActive ? kSampled : 0);

    std::vector<TargetSpec> specs{
        {TargetId::Depth, depth, render, 1, depthUsage, kDepth, ms},
        {TargetId::Color, scene, render, 1, kColorAtt | kSampled | kSrc, kColor, kOne},
        {TargetId::SceneCopy, scene, render, 1, kColorAtt | kSampled | kDst, kColor, kOne},
        {TargetId::DepthCopy, depth, render, 1, kDepthAtt | kSampled | kDst, kDepth, kOne},
        {TargetId::Splash0, VK_FORMAT_R32G32_SFLOAT, render, 1, kColorAtt | kSampled, kColor, kOne},
        {TargetId::Splash1, VK_FORMAT_R32G32_SFLOAT, render, 1, kColorAtt | kSampled, kColor, kOne},
        {TargetId::SceneChain, scene, half, levels, kSrc | kDst | kSampled, kColor, kOne},
        {TargetId::Reflection, scene, half, 1, kColorAtt | kSampled, kColor, kOne},
        {TargetId::ReflectionDepth, depth, half, 1, kDepthAtt, kDepth, ms},
    };
    if (msaa) specs.push_back({TargetId::ReflectionMsaa, scene, half, 1, kColorAtt | kTransient, kColor, ms});
    specs.push_back({TargetId::PostChain, scene, half, levels, kSrc | kDst | kSampled, kColor, kOne});
    if (msaa) specs.push_back({TargetId::MsaaColor, scene, render, 1, kColorAtt | kTransient, kColor, ms});
    return specs;
}

GpuImage& SwapchainTargets::target(TargetId id) {
    switch (id) {
    case TargetId::Depth: return depth;
    case TargetId::Color: return color;
    case TargetId::MsaaColor: return msaaColor;
    case TargetId::SceneCopy: return sceneCopy;
    case TargetId::DepthCopy: return depthCopy;
    case TargetId::Splash0: return splashTargets[0];
    case TargetId::Splash1: return splashTargets[1];
    case TargetId::SceneChain: return sceneChain;
    case TargetId::Reflection: return reflection;
    case TargetId::ReflectionDepth: return reflectionDepth;
    case TargetId::ReflectionMsaa: return reflectionMsaa;
    case TargetId::PostChain: return postChain;
    }
    throw std::out_of_range("unknown render target");
}

// ---------------------------------------------------------------------------
// Operations

namespace {

void makeTarget(SwapchainTargets& t, GpuAllocator& memory, TargetSpec const& s) {
    createImage(t.target(s.id), memory, s.format, s.extent.width, s.extent.height, s.mipLevels, s.usage, s.aspect,
                s.samples, 1);
}

/// Bindings 0..11 of indirect set k and bindings 2, 3 of shadow set k, in
/// one descriptor update per frame slot.
void writeIndirectSets(VkDevice device, SwapchainInputs const& in, SwapchainTargets const& t) {
    auto const& ind = t.indirect;
    for (uint32_t k = 0; k < 2; ++k) {
        uint32_t const o = 1 - k;
        // History pairs: X[k] is this slot's element, X[1-k] the other's.
        VkImageView const a[2] = {ind[1].view, ind[2].view};
        VkImageView const b[2] = {ind[4].view, ind[5].view};
        VkImageView const c[2] = {ind[6].view, ind[7].view};
        std::array<VkDescriptorImageInfo, 14> infos{};
        infos[0] = {in.fontSampler, t.depth.view, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL};
        VkImageView const storage[11] = {ind[0].view, a[k], ind[3].view, a[o], b[o], b[k],
                                         c[o],        c[k], ind[8].view, ind[9].view, ind[10].view};
        for (uint32_t i = 0; i < 11; ++i) infos[1 + i] = {VK_NULL_HANDLE, storage[i], VK_IMAGE_LAYOUT_GENERAL};
        infos[12] = {in.fontSampler, ind[10].view, VK_IMAGE_LAYOUT_GENERAL};
        infos[13] = {in.fontSampler, a[k], VK_IMAGE_LAYOUT_GENERAL};

        std::array<VkWriteDescriptorSet, 14> writes{};
        for (uint32_t i = 0; i < 14; ++i) {
            VkWriteDescriptorSet& w = writes[i];
            w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            w.descriptorCount = 1;
            w.pImageInfo = &infos[i];
            if (i < 12) {
                w.dstSet = in.indSets[k];
                w.dstBinding = i;
                w.descriptorType = i == 0 ? VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER : VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
            } else {
                w.dstSet = in.shadowSets[k];
                w.dstBinding = i - 10;  // 2 and 3
                w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            }
        }
        vkUpdateDescriptorSets(device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
    }
}

}  // namespace

void recreateSwapchain(VulkanDevice const& device, VkSurfaceKHR surface, GpuAllocator& memory, bool vsync,
                       SwapchainInputs const& inputs, Viewport viewport, Swapchain& sc, SwapchainTargets& targets) {
    // No presentation may use the swapchain or the semaphores while they go.
    if (inputs.waitPresentIdle) inputs.waitPresentIdle();
    {
        std::lock_guard<std::mutex> lock(*inputs.oneShot.queueMutex);
        vkCheck(vkDeviceWaitIdle(device.device), "vkDeviceWaitIdle(device_)");
    }
    sc.dirty = false;
    sc.lastViewport = viewport;

    VkSurfaceCapabilitiesKHR caps{};
    vkCheck(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device.gpu, surface, &caps),
            "vkGetPhysicalDeviceSurfaceCapabilitiesKHR(gpu_, surface_, &caps)");
    recreateSwapchainWith(device, surface, memory, vsync, inputs, viewport, caps, sc, targets);
}

void recreateSwapchainWith(VulkanDevice const& device, VkSurfaceKHR surface, GpuAllocator& memory, bool vsync,
                           SwapchainInputs const& inputs, Viewport viewport, VkSurfaceCapabilitiesKHR const& caps,
                           Swapchain& sc, SwapchainTargets& targets) {
    VkDevice const dev = device.device;
    VkExtent2D const extent = chooseSwapchainExtent(caps, viewport);

    VkSwapchainKHR const old = sc.swapchain;
    sc.swapchain = VK_NULL_HANDLE;
    sc.extent = {};
    if (extent.width == 0 || extent.height == 0) {
        destroySwapchain(dev, sc, targets, memory, old);
        return;
    }

    VkImageUsageFlags const usage = swapchainUsage(caps.supportedUsageFlags);
    bool fsr = inputs.config.fsrActive;
    bool const frameGeneration = fsr && inputs.config.frameGeneration;
    if (fsr && (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) == 0) {
        // The upscaled image reaches the swapchain image by a blit.
        if (inputs.fsrOffReason != nullptr) *inputs.fsrOffReason = kFsrNoBlitTarget;
        fsr = false;
    }
    VkFormatProperties fp{};
    vkGetPhysicalDeviceFormatProperties(device.gpu, device.swapchainFormat.format, &fp);
    bool const readable = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0 &&
                          (fp.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_SRC_BIT) != 0;

    uint32_t modeCount = 0;
    vkCheck(vkGetPhysicalDeviceSurfacePresentModesKHR(device.gpu, surface, &modeCount, nullptr),
            "vkGetPhysicalDeviceSurfacePresentModesKHR(gpu_, surface_, &count, nullptr)");
    std::vector<VkPresentModeKHR> modes(modeCount);
    VkResult const listed = vkGetPhysicalDeviceSurfacePresentModesKHR(device.gpu, surface, &modeCount, modes.data());
    if (listed != VK_INCOMPLETE)  // a shorter list than counted is still a list
        vkCheck(listed, "vkGetPhysicalDeviceSurfacePresentModesKHR(gpu_, surface_, &count, modes.data())");
    modes.resize(modeCount);
    VkPresentModeKHR const mode = choosePresentMode(vsync, modes);

    VkSwapchainCreateInfoKHR ci{};
    ci.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    ci.surface = surface;
    ci.minImageCount = swapchainImageCount(caps, frameGeneration);
    ci.imageFormat = device.swapchainFormat.format;
    ci.imageColorSpace = device.swapchainFormat.colorSpace;
    ci.imageExtent = extent;
    ci.imageArrayLayers = 1;
    ci.imageUsage = usage;
    ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.preTransform = caps.currentTransform;
    ci.compositeAlpha = chooseCompositeAlpha(caps.supportedCompositeAlpha);
    ci.presentMode = mode;
    ci.clipped = VK_TRUE;
    ci.oldSwapchain = old;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    try {
        vkCheck(vkCreateSwapchainKHR(dev, &ci, nullptr, &created),
                "vkCreateSwapchainKHR(device_, &ci, nullptr, &swapchain_)");
    } catch (...) {
        // The old swapchain is no longer referenced anywhere: release it and
        // what was made for it rather than leak them.
        destroySwapchain(dev, sc, targets, memory, old);
        throw;
    }
    destroySwapchain(dev, sc, targets, memory, old);
    sc.swapchain = created;
    sc.format = device.swapchainFormat;
    sc.extent = extent;
    sc.usage = usage;
    sc.presentMode = mode;
    sc.readable = readable;
    targets.renderExtent = fsr ? fsrRenderExtent(extent, inputs.config.fsrQuality) : extent;

    uint32_t imageCount = 0;
    vkCheck(vkGetSwapchainImagesKHR(dev, sc.swapchain, &imageCount, nullptr),
            "vkGetSwapchainImagesKHR(device_, swapchain_, &count, nullptr)");
    sc.images.resize(imageCount);
    vkCheck(vkGetSwapchainImagesKHR(dev, sc.swapchain, &imageCount, sc.images.data()),
            "vkGetSwapchainImagesKHR(device_, swapchain_, &count, swapImages_.data())");
    sc.images.resize(imageCount);
    for (VkImage image : sc.images) {
        VkImageViewCreateInfo vi{};
        vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        vi.image = image;
        vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
        vi.format = sc.format.format;
        vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView view = VK_NULL_HANDLE;
        vkCheck(vkCreateImageView(dev, &vi, nullptr, &view), "vkCreateImageView(device_, &vi, nullptr, &view)");
        sc.views.push_back(view);

        VkSemaphoreCreateInfo sci{};
        sci.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
        VkSemaphore s = VK_NULL_HANDLE;
        vkCheck(vkCreateSemaphore(dev, &sci, nullptr, &s), "vkCreateSemaphore(device_, &sci, nullptr, &s)");
        sc.presentSemaphores.push_back(s);
    }

    memory.releaseAll();  // already empty; the reset below starts a fresh pool
    memory.device = dev;
    memory.properties = device.memoryProperties;
    memory.granularity = device.granularity;
    memory.blockSize = 0;
    memory.deviceAddress = false;

    RenderConfig config = inputs.config;
    config.fsrActive = fsr;
    std::vector<TargetSpec> const specs = targetSpecs(config, targets.renderExtent);
    targets.halfExtent = halfExtent(targets.renderExtent);
    for (TargetSpec const& s : specs)
        if (s.id != TargetId::MsaaColor) makeTarget(targets, memory, s);
    targets.sceneChainLevels = chainLevels(targets.halfExtent);
    targets.sceneChainValid = false;

    submitOnce(inputs.oneShot, [&](VkCommandBuffer cmd) {
        auto toRead = [](VkImage image, VkImageAspectFlags aspect) {
            return imageBarrierInfo(image, aspect, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                    VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                    VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
        };
        VkImageMemoryBarrier2 const barriers[5] = {
            toRead(targets.reflection.image, VK_IMAGE_ASPECT_COLOR_BIT),
            toRead(targets.sceneChain.image, VK_IMAGE_ASPECT_COLOR_BIT),
            toRead(targets.postChain.image, VK_IMAGE_ASPECT_COLOR_BIT),
            toRead(targets.sceneCopy.image, VK_IMAGE_ASPECT_COLOR_BIT),
            toRead(targets.depthCopy.image, VK_IMAGE_ASPECT_DEPTH_BIT),
        };
        imageBarriers(cmd, barriers, 5);
    });

    if (inputs.refreshFrameSets) inputs.refreshFrameSets(targets);
    for (TargetSpec const& s : specs)
        if (s.id == TargetId::MsaaColor) makeTarget(targets, memory, s);

    if (inputs.postSet != VK_NULL_HANDLE) {
        VkDescriptorImageInfo info{inputs.postSampler, targets.color.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet w{};
        w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        w.dstSet = inputs.postSet;
        w.dstBinding = 0;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = &info;
        vkUpdateDescriptorSets(dev, 1, &w, 0, nullptr);
    }

    if (fsr) {
        constexpr VkImageUsageFlags kAttSampled = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
        constexpr VkImageUsageFlags kStorage =
            VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        VkExtent2D const r = targets.renderExtent;
        auto make = [&](GpuImage& img, VkFormat format, VkExtent2D size, VkImageUsageFlags use) {
            createImage(img, memory, format, size.width, size.height, 1, use, VK_IMAGE_ASPECT_COLOR_BIT,
                        VK_SAMPLE_COUNT_1_BIT, 1);
        };
        make(targets.fsrMotion, VK_FORMAT_R16G16_SFLOAT, r, kAttSampled);
        make(targets.fsrReactiveMask, VK_FORMAT_R8_UNORM, r, kAttSampled);
        make(targets.fsrColor, sc.format.format, r, kAttSampled | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
        make(targets.fsrOutput, VK_FORMAT_R8G8B8A8_UNORM, extent, kStorage);
        if (frameGeneration) make(targets.fsrGenerated, VK_FORMAT_R8G8B8A8_UNORM, extent, kStorage);
    }

    if (inputs.config.rtActive && inputs.indLayout != VK_NULL_HANDLE) {
        targets.indirectExtent = indirectExtent(targets.renderExtent);
        for (uint32_t i = 0; i < kIndirectTargets; ++i)
            createImage(targets.indirect[i], memory, indirectFormat(i), targets.indirectExtent.width,
                        targets.indirectExtent.height, 1,
                        VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT,
                        VK_IMAGE_ASPECT_COLOR_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
        if (inputs.clearIndirectTargets)
            submitOnce(inputs.oneShot, [&](VkCommandBuffer cmd) { inputs.clearIndirectTargets(cmd, targets); });
        writeIndirectSets(dev, inputs, targets);
        if (inputs.indirectStamp != nullptr) *inputs.indirectStamp = 0;
    }
}

void destroySwapchain(VkDevice device, Swapchain& sc, SwapchainTargets& targets, GpuAllocator& memory,
                      VkSwapchainKHR swapchain) {
    for (VkImageView v : sc.views) vkDestroyImageView(device, v, nullptr);
    for (VkSemaphore s : sc.presentSemaphores) vkDestroySemaphore(device, s, nullptr);
    sc.views.clear();
    sc.presentSemaphores.clear();
    sc.images.clear();

    for (int id = 0; id <= static_cast<int>(TargetId::PostChain); ++id)
        destroyImage(device, targets.target(static_cast<TargetId>(id)));
    for (GpuImage& img : targets.indirect) destroyImage(device, img);
    for (GpuImage* img : {&targets.fsrMotion, &targets.fsrReactiveMask, &targets.fsrColor, &targets.fsrOutput,
                          &targets.fsrGenerated})
        destroyImage(device, *img);
    targets.renderExtent = {};
    targets.halfExtent = {};
    targets.indirectExtent = {};
    targets.sceneChainLevels = 0;
    targets.sceneChainValid = false;
    memory.releaseAll();

    if (swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(device, swapchain, nullptr);
    if (sc.swapchain == swapchain) {
        sc.swapchain = VK_NULL_HANDLE;
        sc.extent = {};
    }
}

}  // namespace qz::render::vk
