#pragma once
// The pieces of the post pass that do not need the renderer: the post push
// block, the overlay vertex copy and the blurred mip chain made with image
// blits.
#include "render/RenderCommon.h"
#include "render/vk/device/VkDevice.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <span>
#include <vector>

namespace qz::render::vk {

/// The post pass's fragment push block (postLayout, 20 bytes).
struct PostPush {
    int32_t fxaa = 0;         ///< FXAA on (never while FSR upscales)
    int32_t hdr = 0;          ///< floating-point scene colour and its curve
    float brightness = 1.0f;  ///< display gamma, 1 = neutral
    float fade = 0.0f;        ///< 0 none .. 1 black
    int32_t tonemap = 0;      ///< 1 = AgX
};
static_assert(sizeof(PostPush) == 20, "the post shader's push block is 20 bytes");

/// The block for `options`; `fsrUpscaling` turns FXAA off; the fade is
/// clamped to [0, 1] (NaN counts as 0).
PostPush postPush(FrameOptions const& options, bool fsrUpscaling);

/// Vertices a frame's overlay buffer holds (20 bytes each).
inline constexpr uint32_t kMaxOverlayVertices = static_cast<uint32_t>(kOverlayBufferBytes / sizeof(OverlayVertex));

/// Copies the first min(size, kMaxOverlayVertices) of `vertices` to
/// `mapped` (which holds kOverlayBufferBytes) and returns that count.
uint32_t copyOverlayVertices(std::span<OverlayVertex const> vertices, void* mapped);

/// The blits of a mip chain of `levels` levels whose level 0 is `half`,
/// made from a `source`-sized image: level 0 from the whole source, then
/// level i from level i - 1, each side max(1, half >> level).
std::vector<VkImageBlit> mipChainBlits(VkExtent2D source, VkExtent2D half, uint32_t levels);

/// Records the chain: `source` goes from colour-attachment to transfer-source
/// layout (and stays there); every level of `chain` is written by blits with
/// linear filtering and left in shader-read-only layout for fragment shaders.
void blitMipChain(VkCommandBuffer cmd, VkImage source, VkExtent2D sourceExtent, VkImage chain, VkExtent2D half,
                  uint32_t levels);

}  // namespace qz::render::vk
