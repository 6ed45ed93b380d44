#include "render/vk/resources/Upload.h"

#include "render/vk/device/Barriers.h"
#include "render/vk/device/VkCheck.h"

#include <cstring>

namespace qz::render::vk {
namespace {

/// Frees the one-shot command buffer and destroys its fence on scope exit.
struct OneShotObjects {
    VkDevice device;
    VkCommandPool pool;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;

    OneShotObjects(VkDevice d, VkCommandPool p) : device(d), pool(p) {}
    OneShotObjects(const OneShotObjects&) = delete;
    OneShotObjects& operator=(const OneShotObjects&) = delete;
    ~OneShotObjects() {
        if (fence != VK_NULL_HANDLE) vkDestroyFence(device, fence, nullptr);
        if (cmd != VK_NULL_HANDLE) vkFreeCommandBuffers(device, pool, 1, &cmd);
    }
};

/// Destroys a flush's staging buffer and frees its pool's blocks on scope
/// exit.
struct StagingObjects {
    GpuAllocator& pool;
    GpuBuffer buffer{};

    explicit StagingObjects(GpuAllocator& p) : pool(p) {}
    StagingObjects(const StagingObjects&) = delete;
    StagingObjects& operator=(const StagingObjects&) = delete;
    ~StagingObjects() {
        if (buffer.buffer != VK_NULL_HANDLE) vkDestroyBuffer(pool.device, buffer.buffer, nullptr);
        pool.releaseAll();
    }
};

/// The distinct images of `layout`, in first-seen order: a batch that names
/// one image twice gets one layout transition before and one after.
std::vector<VkImage> distinctImages(const StagingLayout& layout) {
    std::vector<VkImage> out;
    for (const ImageCopy& c : layout.images) {
        bool seen = false;
        for (VkImage i : out) seen = seen || i == c.image;
        if (!seen) out.push_back(c.image);
    }
    return out;
}

/// One layout transition per image of `images`, each over the whole colour
/// image.
std::vector<VkImageMemoryBarrier2> colourTransitions(const std::vector<VkImage>& images,
                                                     VkImageLayout oldLayout, VkImageLayout newLayout,
                                                     VkPipelineStageFlags2 srcStage, VkAccessFlags2 srcAccess,
                                                     VkPipelineStageFlags2 dstStage, VkAccessFlags2 dstAccess) {
    std::vector<VkImageMemoryBarrier2> out;
    out.reserve(images.size());
    for (VkImage image : images)
        out.push_back(imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, oldLayout, newLayout, srcStage,
                                       srcAccess, dstStage, dstAccess));
    return out;
}

}  // namespace

StagingLayout layoutStaging(const UploadBatch& batch) {
    StagingLayout out;
    VkDeviceSize o = 0;
    for (const BufferUpload& u : batch.buffers) {
        // A zero-length copy is not a valid Vulkan command; such an upload
        // takes no staging space and records nothing.
        if (u.size > 0) out.buffers.push_back({u.dst, VkBufferCopy{o, 0, u.size}});
        o += stagingChunkSize(u.size);
    }
    for (const ImageUpload& u : batch.images) {
        ImageCopy c{u.image, {}};
        for (uint32_t m = 0; m < u.levels.size(); ++m) {
            const ImageLevel& l = u.levels[m];
            if (l.size > 0) {
                VkBufferImageCopy r{};
                r.bufferOffset = o;
                r.bufferRowLength = 0;
                r.bufferImageHeight = 0;
                r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, m, 0, u.layers};
                r.imageOffset = {0, 0, 0};
                r.imageExtent = {l.width, l.height, 1};
                c.regions.push_back(r);
            }
            o += stagingChunkSize(l.size);
        }
        out.images.push_back(std::move(c));
    }
    out.size = o;
    return out;
}

void writeStaging(const UploadBatch& batch, const StagingLayout& layout, void* mapped) {
    auto* base = static_cast<unsigned char*>(mapped);
    size_t b = 0;
    for (const BufferUpload& u : batch.buffers) {
        if (u.size == 0) continue;
        std::memcpy(base + layout.buffers[b++].region.srcOffset, u.data, u.size);
    }
    for (size_t i = 0; i < batch.images.size(); ++i) {
        size_t r = 0;
        for (const ImageLevel& l : batch.images[i].levels) {
            if (l.size == 0) continue;
            std::memcpy(base + layout.images[i].regions[r++].bufferOffset, l.data, l.size);
        }
    }
}

void submitOnce(const OneShotContext& ctx, const std::function<void(VkCommandBuffer)>& record) {
    OneShotObjects o(ctx.device, ctx.uploadPool);
    VkCommandBuffer cmd = VK_NULL_HANDLE;

    VkCommandBufferAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    ai.commandPool = ctx.uploadPool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    vkCheck(vkAllocateCommandBuffers(ctx.device, &ai, &cmd), "vkAllocateCommandBuffers(device_, &ai, &cmd)");
    o.cmd = cmd;

    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkCheck(vkBeginCommandBuffer(cmd, &bi), "vkBeginCommandBuffer(cmd, &bi)");
    if (record) record(cmd);
    vkCheck(vkEndCommandBuffer(cmd), "vkEndCommandBuffer(cmd)");

    VkFenceCreateInfo fci{};
    fci.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    vkCheck(vkCreateFence(ctx.device, &fci, nullptr, &fence), "vkCreateFence(device_, &fci, nullptr, &fence)");
    o.fence = fence;

    VkCommandBufferSubmitInfo cbi{};
    cbi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
    cbi.commandBuffer = cmd;
    VkSubmitInfo2 si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
    si.commandBufferInfoCount = 1;
    si.pCommandBufferInfos = &cbi;
    VkResult result;
    {
        std::lock_guard<std::mutex> lock(*ctx.queueMutex);
        result = vkQueueSubmit2(ctx.queue, 1, &si, fence);
    }
    if (result == VK_SUCCESS) result = vkWaitForFences(ctx.device, 1, &fence, VK_TRUE, UINT64_MAX);

    // Release before reporting, so that a failure leaks nothing. A submit
    // that failed left nothing pending; after a failed wait (device lost)
    // the device's objects may be destroyed regardless.
    vkDestroyFence(ctx.device, fence, nullptr);
    o.fence = VK_NULL_HANDLE;
    vkFreeCommandBuffers(ctx.device, ctx.uploadPool, 1, &cmd);
    o.cmd = VK_NULL_HANDLE;
    vkCheck(result, "one-shot submit");
}

void recordUploads(VkCommandBuffer cmd, const UploadBatch& batch, const GpuBuffer& staging,
                   const std::function<void(VkCommandBuffer)>& after) {
    const StagingLayout layout = layoutStaging(batch);
    if (layout.size > 0) writeStaging(batch, layout, staging.mapped);
    const std::vector<VkImage> images = distinctImages(layout);

    // Earlier work (also of other submissions still running) is done before
    // the copies write.
    const VkMemoryBarrier2 before =
        memoryBarrierInfo(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COPY_BIT,
                          VK_ACCESS_2_TRANSFER_WRITE_BIT);
    memoryBarrier(cmd, &before);

    for (const BufferCopy& c : layout.buffers) vkCmdCopyBuffer(cmd, staging.buffer, c.dst, 1, &c.region);

    if (!images.empty()) {
        // The layout transition must also wait for earlier readers of the
        // image (a frame still in flight), not only the copies.
        const std::vector<VkImageMemoryBarrier2> barriers = colourTransitions(
            images, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
            VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COPY_BIT,
            VK_ACCESS_2_TRANSFER_WRITE_BIT);
        imageBarriers(cmd, barriers.data(), static_cast<uint32_t>(barriers.size()));
    }

    for (const ImageCopy& c : layout.images) {
        if (c.regions.empty()) continue;
        vkCmdCopyBufferToImage(cmd, staging.buffer, c.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               static_cast<uint32_t>(c.regions.size()), c.regions.data());
    }

    const VkMemoryBarrier2 done =
        memoryBarrierInfo(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                          VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT,
                          VK_ACCESS_2_INDEX_READ_BIT | VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT);
    const std::vector<VkImageMemoryBarrier2> barriers = colourTransitions(
        images, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
        VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
        VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
    VkDependencyInfo adep{};
    adep.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    adep.memoryBarrierCount = 1;
    adep.pMemoryBarriers = &done;
    adep.imageMemoryBarrierCount = static_cast<uint32_t>(barriers.size());
    adep.pImageMemoryBarriers = barriers.empty() ? nullptr : barriers.data();
    vkCmdPipelineBarrier2(cmd, &adep);

    if (after) after(cmd);
}

void flush(const OneShotContext& ctx, const UploadBatch& batch,
           const std::function<void(VkCommandBuffer)>& after) {
    if (batch.buffers.empty() && batch.images.empty()) return;
    const VkDeviceSize size = layoutStaging(batch).size;
    if (size == 0) return;

    GpuAllocator pool{};
    pool.device = ctx.device;
    pool.properties = ctx.memoryProperties;
    pool.granularity = ctx.granularity;
    pool.blockSize = 0;
    pool.deviceAddress = false;
    StagingObjects staging(pool);
    staging.buffer = createBuffer(pool, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    submitOnce(ctx, [&](VkCommandBuffer cmd) { recordUploads(cmd, batch, staging.buffer, after); });
}

}  // namespace qz::render::vk
