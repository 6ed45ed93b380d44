// FSR 3 in the Vulkan renderer: the FidelityFX contexts made with the
// swapchain, the frame's jitter, and the end of an FSR frame (upscale, frame
// generation and the copies of their images into the swapchain images with
// the overlay drawn over them). FidelityFX failures never throw: they switch
// FSR off with a reason until an FSR option changes.
#include "render/vk/VkRenderer.h"

#include "render/vk/device/Barriers.h"
#include "render/vk/device/VkCheck.h"
#include "render/vk/frame/FsrGlue.h"
#include "render/vk/frame/VkFrameDecisions.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <cstdio>

namespace qz::render::vk {
namespace {

VkImageMemoryBarrier2 colourBarrier(VkImage image, VkImageLayout from, VkImageLayout to,
                                    VkPipelineStageFlags2 srcStage, VkAccessFlags2 srcAccess,
                                    VkPipelineStageFlags2 dstStage, VkAccessFlags2 dstAccess) {
    return imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, from, to, srcStage, srcAccess, dstStage, dstAccess);
}

void copy3(float (&out)[3], glm::vec3 const& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

void VkRenderer::destroyFsrContexts() {
    for (ffx::Context& c : fsrContexts_) {
        if (c != nullptr && fsrApi_ != nullptr) fsrApi_->destroyContext(&c, nullptr);
        c = nullptr;
    }
}

void VkRenderer::createFsrContexts() {
    // The mask pass samples the scene depth through this set.
    VkDescriptorImageInfo depth{statics_.fontSampler, targets_.depth.view,
                                VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL};
    if (layouts_.fsrDepthSet != VK_NULL_HANDLE) {
        VkWriteDescriptorSet w{};
        w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        w.dstSet = layouts_.fsrDepthSet;
        w.dstBinding = 0;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = &depth;
        vkUpdateDescriptorSets(dev_.device, 1, &w, 0, nullptr);
    }
    VkExtent2D const r = targets_.renderExtent;
    VkExtent2D const d = swapchain_.extent;
    fsrSizes_ = {r.width, r.height, d.width, d.height};

    auto fail = [this](std::string reason) {
        destroyFsrContexts();
        fsrInactive_ = std::move(reason);
        std::fprintf(stderr, "qz: FSR off: %s\n", fsrInactive_.c_str());
        swapchainDirty_ = true;
    };

    ffx::CreateBackendVulkanDesc backend;
    backend.vkDevice = dev_.device;
    backend.vkPhysicalDevice = dev_.gpu;
    backend.vkDeviceProcAddr = vkGetDeviceProcAddr;
    ffx::CreateContextDescUpscaleVersion version;
    version.version = ffx::kUpscaleVersion;
    version.header.next = &backend.header;
    ffx::CreateContextDescUpscale upscale;
    upscale.flags = ffx::kUpscaleContextFlags;
    upscale.maxRenderSize = {r.width, r.height};
    upscale.maxUpscaleSize = {d.width, d.height};
    upscale.header.next = &version.header;
    ffx::ReturnCode rc = fsrApi_->createContext(&fsrContexts_[0], &upscale.header, nullptr);
    if (rc != ffx::kOk) {
        fsrContexts_[0] = nullptr;
        fail(fsrError("FSR upscaler context", rc));
        return;
    }
    ffx::QueryDescUpscaleResourceRequirements needs;
    fsrReactive_ = true;
    if (fsrApi_->query(&fsrContexts_[0], &needs.header) == ffx::kOk)
        fsrReactive_ = ((needs.requiredResources | needs.optionalResources) & (1u << 4)) != 0;

    if (fsrFrameGenWanted_) {
        ffx::CreateBackendVulkanDesc fgBackend = backend;
        fgBackend.header.next = nullptr;
        ffx::CreateContextDescFrameGeneration fg;
        fg.flags = 0;
        fg.displaySize = {d.width, d.height};
        fg.maxRenderSize = {r.width, r.height};
        fg.backBufferFormat = ffx::kFormatR8G8B8A8Unorm;
        fg.header.next = &fgBackend.header;
        rc = fsrApi_->createContext(&fsrContexts_[1], &fg.header, nullptr);
        if (rc != ffx::kOk) {
            fsrContexts_[1] = nullptr;
            fail(fsrError("FSR frame generation context", rc));  // drops the upscaler too
            return;
        }
    }
    jitterIndex_ = 0;
}

VkSampler VkRenderer::effectiveSceneSampler() const {
    return biasedSampler_ != VK_NULL_HANDLE ? biasedSampler_ : statics_.sceneSampler;
}

void VkRenderer::applyMipBias() {
    // Textures are sampled as sharp as the display needs, not the render size.
    float bias = mipBiasWithoutUpscaler_;
    if (fsrUpscale() && swapchain_.extent.width > 0)
        bias = std::log2(float(targets_.renderExtent.width) / float(swapchain_.extent.width)) - 1.0f;
    if (bias == mipBias_) return;
    VkSampler biased = VK_NULL_HANDLE;
    if (bias != 0.0f) {
        VkSamplerCreateInfo sci = staticSamplerInfo(StaticSampler::Scene, dev_.maxAnisotropy);
        sci.mipLodBias = bias;
        vkCheck(vkCreateSampler(dev_.device, &sci, nullptr, &biased),
                "vkCreateSampler(device_, &sci, nullptr, &biased)");
    }
    VkSampler const previous = effectiveSceneSampler();
    VkSampler const oldBiased = biasedSampler_;
    biasedSampler_ = biased;
    mipBias_ = bias;
    VkSampler const now = effectiveSceneSampler();

    // Binding 0 of every scene texture set (cubes share the white set).
    auto rewrite = [&](SceneImage const& img) {
        if (img.cube || img.set == VK_NULL_HANDLE || img.set == statics_.whiteSet) return;
        VkDescriptorImageInfo info{now, img.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet w{};
        w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        w.dstSet = img.set;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = &info;
        vkUpdateDescriptorSets(dev_.device, 1, &w, 0, nullptr);
    };
    for (auto const& [key, img] : textureCache_) rewrite(img);
    for (SceneImage const& img : sceneImages_) rewrite(img);
    // The translated materials' stages that sampled with the old sampler.
    // The records hold the white image for the stages that sample frame
    // images, so those are pointed at the frame images again afterwards.
    bool rewritten = false;
    for (MaterialSet& m : materialSets_) {
        bool changed = false;
        for (VkDescriptorImageInfo& info : m.images)
            if (info.sampler == previous) {
                info.sampler = now;
                changed = true;
            }
        if (!changed) continue;
        VkWriteDescriptorSet w{};
        w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        w.dstSet = m.set;
        w.dstBinding = 1;
        w.descriptorCount = static_cast<uint32_t>(m.images.size());
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = m.images.data();
        vkUpdateDescriptorSets(dev_.device, 1, &w, 0, nullptr);
        rewritten = true;
    }
    if (rewritten && targets_.sceneCopy.view != VK_NULL_HANDLE && targets_.depthCopy.view != VK_NULL_HANDLE)
        writeOriginalFrameImages();
    if (oldBiased != VK_NULL_HANDLE) vkDestroySampler(dev_.device, oldBiased, nullptr);
}

glm::vec2 VkRenderer::nextFsrJitter(VkExtent2D render, VkExtent2D display) {
    int32_t phases = 1;
    ffx::QueryDescUpscaleJitterPhaseCount count;
    count.renderWidth = render.width;
    count.displayWidth = display.width;
    count.pOutPhaseCount = &phases;
    if (fsrApi_->query(&fsrContexts_[0], &count.header) != ffx::kOk || phases < 1) phases = 1;
    glm::vec2 jitter(0.0f);
    ffx::QueryDescUpscaleJitterOffset offset;
    offset.index = jitterIndex_ % phases;
    offset.phaseCount = phases;
    offset.pOutX = &jitter.x;
    offset.pOutY = &jitter.y;
    if (fsrApi_->query(&fsrContexts_[0], &offset.header) != ffx::kOk) jitter = glm::vec2(0.0f);
    jitterIndex_ = (jitterIndex_ + 1) % phases;
    return jitter;
}

std::string VkRenderer::fsrVersionName(uint64_t contextType) const {
    if (fsrApi_ == nullptr) return "?";
    uint64_t count = 1;
    uint64_t id = 0;
    char const* name = nullptr;
    ffx::QueryDescGetVersions q;
    q.createDescType = contextType;
    q.outputCount = &count;
    q.versionIds = &id;
    q.versionNames = &name;
    if (fsrApi_->query(nullptr, &q.header) != ffx::kOk || count == 0 || name == nullptr) return "?";
    return name;
}

bool VkRenderer::dispatchFsr(FrameContext& fc, FsrCamera const& camera, bool reset,
                             std::function<void(VkImageView)> const& drawOverlay, glm::vec2 jitter,
                             float frameTimeMs, float sharpness) {
    VkCommandBuffer const cmd = fc.cmd;
    VkExtent2D const r = targets_.renderExtent;
    VkExtent2D const d = swapchain_.extent;
    constexpr VkImageLayout kRead = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    constexpr VkPipelineStageFlags2 kCompute = VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
    constexpr VkPipelineStageFlags2 kAttachment = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;

    // 1. The colour input, motion vectors and reactive mask become compute
    // reads (the provider samples them); the output is written by storage.
    {
        std::array<VkImageMemoryBarrier2, 4> b{
            colourBarrier(targets_.fsrColor.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, kRead, kAttachment,
                          VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, kCompute, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT),
            colourBarrier(targets_.fsrOutput.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL, kCompute, 0,
                          kCompute, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT),
            colourBarrier(targets_.fsrMotion.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, kRead, kAttachment,
                          VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, kCompute, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT),
            colourBarrier(targets_.fsrReactiveMask.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, kRead,
                          kAttachment, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, kCompute,
                          VK_ACCESS_2_SHADER_SAMPLED_READ_BIT)};
        imageBarriers(cmd, b.data(), static_cast<uint32_t>(b.size()));
    }
    constexpr VkImageUsageFlags kAttSampled = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    constexpr VkImageUsageFlags kStorage =
        VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    FsrImage const color{targets_.fsrColor.image, swapchain_.format.format, r.width, r.height, kAttSampled};
    FsrImage const depth{targets_.depth.image, dev_.depthFormat, r.width, r.height,
                         VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT};
    FsrImage const motion{targets_.fsrMotion.image, VK_FORMAT_R16G16_SFLOAT, r.width, r.height, kAttSampled};
    FsrImage const reactive{fsrReactive_ ? targets_.fsrReactiveMask.image : VK_NULL_HANDLE, VK_FORMAT_R8_UNORM,
                            r.width, r.height, kAttSampled};
    FsrImage const output{targets_.fsrOutput.image, VK_FORMAT_R8G8B8A8_UNORM, d.width, d.height, kStorage};
    FsrImage const generated{targets_.fsrGenerated.image, VK_FORMAT_R8G8B8A8_UNORM, d.width, d.height, kStorage};
    ffx::FloatCoords2D const motionScale{float(r.width), float(r.height)};

    // 2. Upscale.
    ffx::DispatchDescUpscale up;
    up.commandList = cmd;
    up.color = fsrResource(color, ffx::kStateComputeRead);
    up.depth = fsrResource(depth, ffx::kStateComputeRead);
    up.motionVectors = fsrResource(motion, ffx::kStateComputeRead);
    up.reactive = fsrResource(reactive, ffx::kStateComputeRead);
    up.output = fsrResource(output, ffx::kStateUnorderedAccess);
    up.jitterOffset = {jitter.x, jitter.y};
    up.motionVectorScale = motionScale;
    up.renderSize = {r.width, r.height};
    up.upscaleSize = {d.width, d.height};
    up.enableSharpening = sharpness > 0.0f;
    up.sharpness = std::clamp(sharpness, 0.0f, 1.0f);
    up.frameTimeDelta = frameTimeMs;
    up.preExposure = 1.0f;
    up.reset = reset;
    up.cameraNear = camera.zNear;
    up.cameraFar = camera.zFar;
    up.cameraFovAngleVertical = camera.fovY;
    up.viewSpaceToMetersFactor = 0.01f;
    up.flags = 0;
    ffx::ReturnCode rc = fsrUpscale() ? fsrApi_->dispatch(&fsrContexts_[0], &up.header) : ffx::kParameter;
    if (rc != ffx::kOk) {
        fsrInactive_ = fsrError("FSR upscale dispatch", rc);
        return false;
    }
    writeFsrTimestamp(fc, 0);  // the upscale's end

    // 3. Frame generation: the frame between the previous output and this one.
    bool const generatedRan = fsrFrameGen();
    if (generatedRan) {
        std::array<VkImageMemoryBarrier2, 2> b{
            colourBarrier(output.image, VK_IMAGE_LAYOUT_GENERAL, kRead, kCompute, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                          kCompute, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT),
            colourBarrier(generated.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL, kCompute, 0, kCompute,
                          VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT)};
        imageBarriers(cmd, b.data(), static_cast<uint32_t>(b.size()));

        fsrFrameId_ += 1;
        ffx::ConfigureDescFrameGeneration config;
        config.frameGenerationEnabled = true;
        config.allowAsyncWorkloads = false;
        config.flags = ffx::kFrameGenerationNoSwapchainNotify;
        config.onlyPresentGenerated = false;
        config.frameID = fsrFrameId_;
        rc = fsrApi_->configure(&fsrContexts_[1], &config.header);
        if (rc != ffx::kOk) {
            fsrInactive_ = fsrError("FSR frame generation configure", rc);
            return false;
        }
        ffx::DispatchDescFrameGenerationPrepareCamera prepare;
        prepare.frameID = fsrFrameId_;
        prepare.flags = 0;
        prepare.commandList = cmd;
        prepare.renderSize = {r.width, r.height};
        prepare.jitterOffset = {jitter.x, jitter.y};
        prepare.motionVectorScale = motionScale;
        prepare.frameTimeDelta = frameTimeMs;
        prepare.reset = reset;
        prepare.cameraNear = camera.zNear;
        prepare.cameraFar = camera.zFar;
        prepare.cameraFovAngleVertical = camera.fovY;
        prepare.viewSpaceToMetersFactor = 0.01f;
        prepare.depth = fsrResource(depth, ffx::kStateComputeRead);
        prepare.motionVectors = fsrResource(motion, ffx::kStateComputeRead);
        copy3(prepare.cameraPosition, camera.position);
        copy3(prepare.cameraUp, camera.up);
        copy3(prepare.cameraRight, camera.right);
        copy3(prepare.cameraForward, camera.forward);
        rc = fsrApi_->dispatch(&fsrContexts_[1], &prepare.header);
        if (rc != ffx::kOk) {
            fsrInactive_ = fsrError("FSR frame generation prepare", rc);
            return false;
        }
        ffx::DispatchDescFrameGeneration fg;
        fg.commandList = cmd;
        fg.presentColor = fsrResource(output, ffx::kStateComputeRead);
        fg.outputs[0] = fsrResource(generated, ffx::kStateUnorderedAccess);
        fg.numGeneratedFrames = 1;
        fg.reset = reset;
        fg.backbufferTransferFunction = 0;
        fg.frameID = fsrFrameId_;
        rc = fsrApi_->dispatch(&fsrContexts_[1], &fg.header);
        if (rc != ffx::kOk) {
            fsrInactive_ = fsrError("FSR frame generation dispatch", rc);
            return false;
        }
        writeFsrTimestamp(fc, 1);
    }

    // 4, 5. Each image into its swapchain image (a same-size blit that
    // converts the format), the overlay over it, then the present layout.
    // The FSR stamps after the copy and after the overlay; the real image's
    // overlay ends at timestamp 11 instead.
    constexpr uint32_t kNoStamp = kFsrTimestamps;
    auto show = [&](VkImage source, VkImageLayout layout, uint32_t index, uint32_t copied, uint32_t drawn) {
        VkImage const swap = swapchain_.images[index];
        std::array<VkImageMemoryBarrier2, 2> const before{
            colourBarrier(source, layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, kCompute,
                          VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                          VK_PIPELINE_STAGE_2_BLIT_BIT, VK_ACCESS_2_TRANSFER_READ_BIT),
            colourBarrier(swap, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                          VK_PIPELINE_STAGE_2_BLIT_BIT, 0, VK_PIPELINE_STAGE_2_BLIT_BIT,
                          VK_ACCESS_2_TRANSFER_WRITE_BIT)};
        imageBarriers(cmd, before.data(), static_cast<uint32_t>(before.size()));
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        blit.srcOffsets[1] = {int32_t(d.width), int32_t(d.height), 1};
        blit.dstOffsets[1] = {int32_t(d.width), int32_t(d.height), 1};
        vkCmdBlitImage(cmd, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, swap, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                       1, &blit, VK_FILTER_NEAREST);
        imageBarrier(cmd, colourBarrier(swap, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_BLIT_BIT,
                                        VK_ACCESS_2_TRANSFER_WRITE_BIT, kAttachment,
                                        VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT |
                                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT));
        writeFsrTimestamp(fc, copied);
        drawOverlay(swapchain_.views[index]);
        imageBarrier(cmd, colourBarrier(swap, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                        VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, kAttachment,
                                        VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_NONE, 0));
        writeFsrTimestamp(fc, drawn);
    };
    if (generatedImage_ != -1 && generatedRan)
        show(generated.image, VK_IMAGE_LAYOUT_GENERAL, static_cast<uint32_t>(generatedImage_), 2, 3);
    show(output.image, generatedRan ? kRead : VK_IMAGE_LAYOUT_GENERAL, imageIndex_, 4, kNoStamp);
    return true;
}

void VkRenderer::recordFsrOutput(FrameContext& fc) {
    Camera const& cam = fc.unjittered;
    glm::vec3 const forward = cam.forward();
    bool const reset = !fsrHistoryValid_.load(std::memory_order_acquire) ||
                       glm::distance(cam.position, fsrCameraPosition_) > 500.0f ||
                       glm::dot(forward, fsrCameraForward_) < 0.7f;
    FsrCamera camera;
    camera.zNear = cam.zNear;
    camera.zFar = cam.zFar;
    camera.fovY = cam.fovDeg * 0.017453292f;
    camera.position = cam.position;
    camera.forward = forward;
    glm::vec3 const right = glm::cross(forward, cam.up);
    camera.right = glm::length(right) > 0.0f ? glm::normalize(right) : glm::vec3(1.0f, 0.0f, 0.0f);
    camera.up = glm::cross(camera.right, forward);

    auto overlay = [this, &fc](VkImageView view) { recordOverlay(fc, view); };
    float const sharpness = std::clamp(fc.options->sharpness, 0.0f, 1.0f);
    bool const ok = dispatchFsr(fc, camera, reset, overlay, fc.jitterPixels, fc.frameTimeMs, sharpness);
    fsrCameraPosition_ = cam.position;
    fsrCameraForward_ = forward;
    fsrPreviousViewProj_ = fc.viewProjUnjittered;
    if (ok) {
        fsrHistoryValid_.store(true, std::memory_order_release);
    } else {
        std::fprintf(stderr, "qz: FSR off: %s\n", fsrInactive_.c_str());
        swapchainDirty_ = true;
        fsrHistoryValid_.store(false, std::memory_order_release);
        generatedImage_ = -1;
        // The frame shows undefined content once; the next one runs without FSR.
        imageBarrier(fc.cmd, colourBarrier(fc.swapImage, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                                           VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0, VK_PIPELINE_STAGE_2_NONE, 0));
    }
    fc.presentTransitionDone = true;
}

}  // namespace qz::render::vk
