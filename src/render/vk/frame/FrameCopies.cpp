#include "render/vk/frame/FrameCopies.h"

#include "render/vk/device/Barriers.h"

#include <algorithm>
#include <bit>

namespace qz::render::vk {

uint64_t vertexStagingCapacity(uint64_t needed) {
    return std::bit_ceil(std::max(needed, kMinVertexStaging));
}

std::vector<UpdatePiece> updatePieces(VkDeviceSize bytes) {
    std::vector<UpdatePiece> out;
    for (VkDeviceSize offset = 0; offset < bytes; offset += kMaxUpdateBytes)
        out.push_back({offset, std::min(kMaxUpdateBytes, bytes - offset)});
    return out;
}

std::vector<VkImage> pendingImages(std::span<PendingUpload const> pending) {
    std::vector<VkImage> out;
    for (PendingUpload const& p : pending)
        for (ImageCopy const& c : p.images)
            if (std::find(out.begin(), out.end(), c.image) == out.end()) out.push_back(c.image);
    return out;
}

CopyBarrier barrierBeforeCopies(std::span<VkImage const> images) {
    CopyBarrier b;
    b.memory = memoryBarrierInfo(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COPY_BIT,
                                 VK_ACCESS_2_TRANSFER_WRITE_BIT);
    for (VkImage image : images)
        b.images.push_back(imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                                            VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COPY_BIT,
                                            VK_ACCESS_2_TRANSFER_WRITE_BIT));
    return b;
}

CopyBarrier barrierAfterCopies(std::span<VkImage const> images, bool rayTracing) {
    VkPipelineStageFlags2 readers = VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
                                    VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_COPY_BIT;
    if (rayTracing) readers |= VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
    CopyBarrier b;
    b.memory = memoryBarrierInfo(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, readers,
                                 VK_ACCESS_2_INDEX_READ_BIT | VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT |
                                     VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_TRANSFER_READ_BIT);
    for (VkImage image : images)
        b.images.push_back(imageBarrierInfo(
            image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
            VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
            VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
    return b;
}

}  // namespace qz::render::vk
