#pragma once
// One-shot submissions and upload batches of the Vulkan back end.
//
// Work that must reach the GPU outside a frame's own command buffer (static
// resources, replaced UI images, first layouts of new render targets,
// read-backs) goes through `submitOnce`, which records one command buffer
// with a caller's function, submits it alone and waits for it, and `flush`,
// which copies an `UploadBatch` through one temporary staging buffer inside
// such a submission. Both block the calling thread until the GPU is done, so
// they are meant for load time and rare changes, not per-frame streaming.
//
// Staging layout (shared with the per-frame pending uploads, which stage a
// batch ahead and record its copies later): the batch's buffer uploads
// first, in order, then every level of every image upload, in order; each
// chunk starts at a multiple of `kStagingAlignment` bytes.
#include "render/vk/device/GpuMemory.h"
#include "render/vk/resources/UploadRecords.h"

#include <vulkan/vulkan.h>

#include <functional>
#include <mutex>
#include <vector>

namespace qz::render::vk {

/// Every chunk of a staging buffer starts at a multiple of this (bytes).
inline constexpr VkDeviceSize kStagingAlignment = 16;

/// What one-shot submissions need of the renderer. The handles are borrowed:
/// the renderer owns them and keeps them alive across every call.
struct OneShotContext {
    /// The logical device all objects below belong to.
    VkDevice device = VK_NULL_HANDLE;
    /// The graphics queue the command buffers are submitted to.
    VkQueue queue = VK_NULL_HANDLE;
    /// Guards every use of `queue` (frame submits, presents, device waits);
    /// held only around the submission itself, never during the fence wait.
    /// Must not be null.
    std::mutex* queueMutex = nullptr;
    /// Command pool of the queue's family for one-shot buffers (created
    /// transient). Used only from the thread that calls these functions.
    VkCommandPool uploadPool = VK_NULL_HANDLE;
    /// The physical device's memory types, for the temporary staging pool.
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    /// The device's bufferImageGranularity (bytes, >= 1): the staging pool's
    /// alignment floor.
    VkDeviceSize granularity = 1;
};

/// One buffer copy out of a staging buffer: the copy lands at offset 0 of
/// `dst`; `region.size` > 0.
struct BufferCopy {
    VkBuffer dst = VK_NULL_HANDLE;
    VkBufferCopy region{};
};

/// The copies into one image out of a staging buffer: one region per mip
/// level that carries bytes, mip level n at the staging offset of its chunk,
/// tightly packed rows, colour aspect, base layer 0, the upload's layer
/// count, offset (0, 0, 0), extent (width, height, 1).
struct ImageCopy {
    VkImage image = VK_NULL_HANDLE;
    std::vector<VkBufferImageCopy> regions;
};

/// Where every chunk of a batch lies in its staging buffer.
struct StagingLayout {
    /// Total staging bytes: the sum of every chunk's size rounded up to
    /// `kStagingAlignment`. 0 when the batch carries no bytes.
    VkDeviceSize size = 0;
    /// One entry per buffer upload of non-zero size, in batch order.
    std::vector<BufferCopy> buffers;
    /// One entry per image upload, in batch order (an upload whose levels
    /// are all empty has no regions).
    std::vector<ImageCopy> images;
};

/// Rounds `size` up to the next multiple of `kStagingAlignment`.
constexpr VkDeviceSize stagingChunkSize(VkDeviceSize size) {
    return (size + kStagingAlignment - 1) / kStagingAlignment * kStagingAlignment;
}

/// Computes the staging layout of `batch` (no Vulkan calls).
StagingLayout layoutStaging(const UploadBatch& batch);

/// Copies every chunk of `batch` to its place in `mapped`, which must hold
/// at least `layout.size` bytes; `layout` must come from `layoutStaging` of
/// the same batch.
void writeStaging(const UploadBatch& batch, const StagingLayout& layout, void* mapped);

/// Records `record` into one primary command buffer from `ctx.uploadPool`
/// (begun for one-time submission), submits it alone with vkQueueSubmit2
/// while holding `*ctx.queueMutex`, waits for its fence without time-out,
/// then destroys the fence and frees the command buffer. A failed submit or
/// wait throws "one-shot submit failed (VkResult N)"; every other failing
/// call throws its own check text. The fence and the command buffer are
/// released on every path, also when `record` throws.
void submitOnce(const OneShotContext& ctx, const std::function<void(VkCommandBuffer)>& record);

/// Records the upload of `batch` into `cmd`, writing the staging bytes into
/// `staging.mapped` while it records (the buffer must be host-visible,
/// coherent, have transfer-source usage and hold `layoutStaging(batch).size`
/// bytes). Order: a global barrier before the copies; the buffer copies; one
/// dependency moving every uploaded image (all levels and layers, colour
/// aspect) from undefined to transfer-destination layout; the image copies;
/// one dependency making buffers readable by vertex input and moving the
/// images to shader-read-only layout; then `after` (when not empty).
/// Every image level's `size` must cover what its region reads (its width x
/// height x layers texels of the image's format); images must have been
/// created with transfer-destination usage and a colour aspect, and their
/// previous contents are discarded.
void recordUploads(VkCommandBuffer cmd, const UploadBatch& batch, const GpuBuffer& staging,
                   const std::function<void(VkCommandBuffer)>& after);

/// Uploads `batch` in one one-shot submission through a temporary staging
/// pool (block size 0, no device addresses) holding one host-visible,
/// coherent transfer-source buffer; `after` (may be empty) records further
/// commands into the same command buffer after the copies. A batch without
/// uploads, or whose uploads carry no bytes, returns at once without
/// submitting and without calling `after`. The staging buffer and its
/// memory are released before returning, also on failure. The batch's
/// source bytes need only live until `flush` returns. Throws the errors of
/// `createBuffer` and `submitOnce`.
void flush(const OneShotContext& ctx, const UploadBatch& batch,
           const std::function<void(VkCommandBuffer)>& after);

}  // namespace qz::render::vk
