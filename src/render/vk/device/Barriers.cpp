#include "render/vk/device/Barriers.h"

namespace qz::render::vk {
namespace {

void record(VkCommandBuffer cmd, const VkMemoryBarrier2* memory, const VkImageMemoryBarrier2* images,
            uint32_t imageCount) {
    VkDependencyInfo dep{};
    dep.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dep.dependencyFlags = 0;
    dep.memoryBarrierCount = memory ? 1u : 0u;
    dep.pMemoryBarriers = memory;
    dep.imageMemoryBarrierCount = images ? imageCount : 0u;
    dep.pImageMemoryBarriers = imageCount ? images : nullptr;
    vkCmdPipelineBarrier2(cmd, &dep);
}

}  // namespace

void imageBarrier(VkCommandBuffer cmd, const VkImageMemoryBarrier2& image, const VkMemoryBarrier2* memory) {
    record(cmd, memory, &image, 1);
}

void memoryBarrier(VkCommandBuffer cmd, const VkMemoryBarrier2* memory) { record(cmd, memory, nullptr, 0); }

void imageBarriers(VkCommandBuffer cmd, const VkImageMemoryBarrier2* images, uint32_t count) {
    record(cmd, nullptr, images, count);
}

VkMemoryBarrier2 memoryBarrierInfo(VkPipelineStageFlags2 srcStage, VkAccessFlags2 srcAccess,
                                   VkPipelineStageFlags2 dstStage, VkAccessFlags2 dstAccess) {
    VkMemoryBarrier2 b{};
    b.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER_2;
    b.srcStageMask = srcStage;
    b.srcAccessMask = srcAccess;
    b.dstStageMask = dstStage;
    b.dstAccessMask = dstAccess;
    return b;
}

VkImageMemoryBarrier2 imageBarrierInfo(VkImage image, VkImageAspectFlags aspect, VkImageLayout oldLayout,
                                       VkImageLayout newLayout, VkPipelineStageFlags2 srcStage,
                                       VkAccessFlags2 srcAccess, VkPipelineStageFlags2 dstStage,
                                       VkAccessFlags2 dstAccess) {
    VkImageMemoryBarrier2 b{};
    b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
    b.srcStageMask = srcStage;
    b.srcAccessMask = srcAccess;
    b.dstStageMask = dstStage;
    b.dstAccessMask = dstAccess;
    b.oldLayout = oldLayout;
    b.newLayout = newLayout;
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    return b;
}

}  // namespace qz::render::vk
