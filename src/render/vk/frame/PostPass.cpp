#include "render/vk/frame/PostPass.h"

#include "render/vk/device/Barriers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qz::render::vk {

PostPush postPush(FrameOptions const& options, bool fsrUpscaling) {
    PostPush p;
    p.fxaa = options.fxaa && !fsrUpscaling ? 1 : 0;
    p.hdr = options.hdr ? 1 : 0;
    p.brightness = options.brightness;
    p.fade = std::isnan(options.screenFade) ? 0.0f : std::clamp(options.screenFade, 0.0f, 1.0f);
    p.tonemap = options.tonemap == 1 ? 1 : 0;
    return p;
}

uint32_t copyOverlayVertices(std::span<OverlayVertex const> vertices, void* mapped) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(vertices.size(), kMaxOverlayVertices));
    if (n > 0) std::memcpy(mapped, vertices.data(), n * sizeof(OverlayVertex));
    return n;
}

namespace {

VkImageBlit blit(VkExtent2D from, uint32_t fromLevel, VkExtent2D to, uint32_t toLevel) {
    VkImageBlit b{};
    b.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, fromLevel, 0, 1};
    b.srcOffsets[1] = {static_cast<int32_t>(from.width), static_cast<int32_t>(from.height), 1};
    b.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, toLevel, 0, 1};
    b.dstOffsets[1] = {static_cast<int32_t>(to.width), static_cast<int32_t>(to.height), 1};
    return b;
}

VkExtent2D levelExtent(VkExtent2D half, uint32_t level) {
    return {std::max(1u, half.width >> level), std::max(1u, half.height >> level)};
}

VkImageMemoryBarrier2 levelBarrier(VkImage image, uint32_t first, uint32_t count, VkImageLayout from,
                                   VkImageLayout to, VkPipelineStageFlags2 srcStage, VkAccessFlags2 srcAccess,
                                   VkPipelineStageFlags2 dstStage, VkAccessFlags2 dstAccess) {
    VkImageMemoryBarrier2 b =
        imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, from, to, srcStage, srcAccess, dstStage, dstAccess);
    b.subresourceRange.baseMipLevel = first;
    b.subresourceRange.levelCount = count;
    return b;
}

}  // namespace

std::vector<VkImageBlit> mipChainBlits(VkExtent2D source, VkExtent2D half, uint32_t levels) {
    std::vector<VkImageBlit> out;
    if (levels == 0) return out;
    out.push_back(blit(source, 0, levelExtent(half, 0), 0));
    for (uint32_t i = 1; i < levels; ++i)
        out.push_back(blit(levelExtent(half, i - 1), i - 1, levelExtent(half, i), i));
    return out;
}

void blitMipChain(VkCommandBuffer cmd, VkImage source, VkExtent2D sourceExtent, VkImage chain, VkExtent2D half,
                  uint32_t levels) {
    if (levels == 0) return;
    constexpr VkPipelineStageFlags2 kBlit = VK_PIPELINE_STAGE_2_BLIT_BIT;
    constexpr VkImageLayout kSrc = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    constexpr VkImageLayout kDst = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    constexpr VkImageLayout kRead = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    const std::array<VkImageMemoryBarrier2, 2> first{
        imageBarrierInfo(source, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, kSrc,
                         VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                         kBlit, VK_ACCESS_2_TRANSFER_READ_BIT),
        // The previous frame's samplers are done with the old contents.
        imageBarrierInfo(chain, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED, kDst,
                         VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, 0, kBlit, VK_ACCESS_2_TRANSFER_WRITE_BIT)};
    imageBarriers(cmd, first.data(), static_cast<uint32_t>(first.size()));

    const std::vector<VkImageBlit> blits = mipChainBlits(sourceExtent, half, levels);
    vkCmdBlitImage(cmd, source, kSrc, chain, kDst, 1, &blits[0], VK_FILTER_LINEAR);
    for (uint32_t i = 1; i < levels; ++i) {
        imageBarrier(cmd, levelBarrier(chain, i - 1, 1, kDst, kSrc, kBlit, VK_ACCESS_2_TRANSFER_WRITE_BIT, kBlit,
                                       VK_ACCESS_2_TRANSFER_READ_BIT));
        vkCmdBlitImage(cmd, chain, kSrc, chain, kDst, 1, &blits[i], VK_FILTER_LINEAR);
    }

    std::vector<VkImageMemoryBarrier2> last;
    if (levels > 1)
        last.push_back(levelBarrier(chain, 0, levels - 1, kSrc, kRead, kBlit, VK_ACCESS_2_TRANSFER_READ_BIT,
                                    VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
    last.push_back(levelBarrier(chain, levels - 1, 1, kDst, kRead, kBlit, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                                VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
    imageBarriers(cmd, last.data(), static_cast<uint32_t>(last.size()));
}

}  // namespace qz::render::vk
