#pragma once
// Thin recorders of synchronization-2 pipeline barriers, and builders of
// the barrier records the back end uses.
//
// Every recorder issues exactly one vkCmdPipelineBarrier2 with no
// dependency flags. The builders fill the conventions of this back end:
// queue family indices ignored, image barriers over all mip levels and
// array layers.
#include <vulkan/vulkan.h>

#include <cstdint>

namespace qz::render::vk {

/// Records `image` and, when `memory` is not null, that memory barrier too.
void imageBarrier(VkCommandBuffer cmd, const VkImageMemoryBarrier2& image, const VkMemoryBarrier2* memory = nullptr);

/// Records the memory barrier `memory`; when it is null the dependency holds
/// no barrier at all.
void memoryBarrier(VkCommandBuffer cmd, const VkMemoryBarrier2* memory);

/// Records `count` image barriers starting at `images`.
void imageBarriers(VkCommandBuffer cmd, const VkImageMemoryBarrier2* images, uint32_t count);

/// The same recorders under the names some callers use.
inline void recordBarrier(VkCommandBuffer cmd, const VkMemoryBarrier2& memory) { memoryBarrier(cmd, &memory); }
inline void recordImageBarriers(VkCommandBuffer cmd, const VkImageMemoryBarrier2* images, uint32_t count) {
    imageBarriers(cmd, images, count);
}

/// A global memory barrier from (srcStage, srcAccess) to (dstStage, dstAccess).
VkMemoryBarrier2 memoryBarrierInfo(VkPipelineStageFlags2 srcStage, VkAccessFlags2 srcAccess,
                                   VkPipelineStageFlags2 dstStage, VkAccessFlags2 dstAccess);

/// An image barrier of `image` over all mip levels and array layers of
/// `aspect`, from `oldLayout` to `newLayout`, queue families ignored.
VkImageMemoryBarrier2 imageBarrierInfo(VkImage image, VkImageAspectFlags aspect, VkImageLayout oldLayout,
                                       VkImageLayout newLayout, VkPipelineStageFlags2 srcStage,
                                       VkAccessFlags2 srcAccess, VkPipelineStageFlags2 dstStage,
                                       VkAccessFlags2 dstAccess);

}  // namespace qz::render::vk
