#pragma once
// Rules of the copies that a frame's command buffer records before its
// passes: the barriers around the queued uploads, the growth of the
// per-frame vertex staging, and the split of buffer updates into pieces that
// vkCmdUpdateBuffer accepts. Pure functions: no Vulkan calls.
#include "render/vk/resources/VkSceneRecords.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <span>
#include <vector>

namespace qz::render::vk {

/// The least capacity a frame slot's vertex staging grows to (4 MiB).
inline constexpr uint64_t kMinVertexStaging = 4ull * 1024 * 1024;

/// Capacity of a vertex staging buffer that must hold `needed` bytes: the
/// smallest power of two >= max(needed, kMinVertexStaging).
uint64_t vertexStagingCapacity(uint64_t needed);

/// The most bytes one vkCmdUpdateBuffer may write.
inline constexpr VkDeviceSize kMaxUpdateBytes = 65536;

/// One vkCmdUpdateBuffer of a longer write.
struct UpdatePiece {
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
};

/// `bytes` split into pieces of kMaxUpdateBytes at offsets 0, 65536, ...;
/// the last holds the rest. No pieces for 0 bytes.
std::vector<UpdatePiece> updatePieces(VkDeviceSize bytes);

/// The distinct images of every queued upload, in first-seen order.
std::vector<VkImage> pendingImages(std::span<PendingUpload const> pending);

/// One pipeline barrier: a memory barrier and one image barrier per image.
struct CopyBarrier {
    VkMemoryBarrier2 memory{};
    std::vector<VkImageMemoryBarrier2> images;
};

/// Before the copies: everything earlier is done before the copies write,
/// and every image (all levels and layers) goes from undefined (contents
/// discarded) to transfer-destination layout.
CopyBarrier barrierBeforeCopies(std::span<VkImage const> images);

/// After the copies: the written buffers are visible to vertex input,
/// fragment and compute shaders, further copies (and acceleration-structure
/// builds when `rayTracing`), and every image is moved to shader-read-only
/// layout for sampling by fragment and compute shaders.
CopyBarrier barrierAfterCopies(std::span<VkImage const> images, bool rayTracing);

}  // namespace qz::render::vk
