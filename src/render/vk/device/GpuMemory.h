#pragma once
// GPU memory pools, and the buffers and images made from them.
//
// A GpuAllocator hands out pieces of large VkDeviceMemory blocks of one
// memory type each. Pieces are never returned to a block: memory goes back
// to the driver only when the whole pool is released (`releaseAll`, or the
// destruction of the pool's owner, see Generation.h). Host-visible blocks are
// mapped once, whole, for their whole life; device-local blocks never are,
// and a request is only ever served from a block of its own kind.
//
// The allocator takes no locks: each pool is used by one thread at a time.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace qz::render::vk {

/// The default block size of a pool: 64 MiB.
inline constexpr VkDeviceSize kDefaultBlockSize = 64ull * 1024 * 1024;

/// One VkDeviceMemory block of a pool.
struct MemoryBlock {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;     ///< bytes of the block
    VkDeviceSize used = 0;     ///< end of the last piece handed out (bytes); <= size
    uint32_t typeIndex = 0;    ///< memory type of the block
    void* mapped = nullptr;    ///< persistent mapping of the whole block; null for unmapped blocks
};

/// One piece of a block.
struct Allocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;  ///< the block's memory
    VkDeviceSize offset = 0;                 ///< bytes from the block start; a multiple of the alignment
    void* mapped = nullptr;                  ///< block mapping + offset, or null for unmapped blocks
};

/// How a pool looks for room in its existing blocks.
enum class BlockSearch {
    /// Only the newest block of the right type and kind is tried; when the
    /// request does not fit there a new block is made (buffers).
    NewestOnly,
    /// Blocks of the right type and kind are tried from the newest to the
    /// oldest and the first with room is taken (images).
    FirstFit,
};

/// A pool of memory blocks. Plain record: it does not free its blocks on
/// destruction; call `releaseAll` (Generation does so for its pool).
struct GpuAllocator {
    VkDevice device = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties properties{};  ///< memory types the choice is made among
    /// Alignment floor of every piece (bytes; the device's
    /// bufferImageGranularity once set up). Must be >= 1.
    VkDeviceSize granularity = 1;
    /// Size of a new block (bytes). A request larger than this gets a block
    /// of exactly its size; 0 gives every request a block of exactly its size.
    VkDeviceSize blockSize = kDefaultBlockSize;
    /// Blocks are allocated with VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT.
    bool deviceAddress = false;
    std::vector<MemoryBlock> blocks;  ///< in creation order

    /// Takes a piece for a resource with requirements `req` from memory whose
    /// property flags contain all of `wanted`. The memory type is the lowest
    /// index allowed by req.memoryTypeBits that has every wanted flag. The
    /// piece is mapped exactly when `wanted` contains HOST_VISIBLE. Only the
    /// newest block of that type and kind is tried (BlockSearch::NewestOnly).
    /// Throws std::runtime_error "no Vulkan memory type for request" when no
    /// type fits, and vkCheck's errors when allocating or mapping fails.
    Allocation allocate(const VkMemoryRequirements& req, VkMemoryPropertyFlags wanted);

    /// Takes `size` bytes aligned to max(granularity, alignment) from a block
    /// of memory type `typeIndex` that is mapped exactly when `mapped` is
    /// set, searching existing blocks as `search` says, else from a new block
    /// of max(blockSize, size) bytes (mapped whole when `mapped`).
    Allocation allocateFrom(uint32_t typeIndex, bool mapped, VkDeviceSize size, VkDeviceSize alignment,
                            BlockSearch search);

    /// vkFreeMemory on every block in creation order, then the block list is
    /// emptied (its storage kept). Every buffer and image bound to the pool
    /// must have been destroyed before.
    void releaseAll();
};

/// The lowest memory type index allowed by `typeBits` whose property flags
/// contain all of `wanted`, or -1 when there is none.
int32_t findMemoryType(const VkPhysicalDeviceMemoryProperties& properties, uint32_t typeBits,
                       VkMemoryPropertyFlags wanted);

/// A buffer whose memory belongs to a pool block (freed with the pool).
struct GpuBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    void* mapped = nullptr;  ///< host address of the buffer's first byte; null unless host-visible
};

/// Creates a buffer of `size` bytes with `usage` (no flags, exclusive
/// sharing) in memory with the `wanted` properties from `pool` (the rules
/// of GpuAllocator::allocate), bound at the piece's offset. Uses
/// pool.device. On failure throws and leaves no buffer behind.
GpuBuffer createBuffer(GpuAllocator& pool, VkDeviceSize size, VkBufferUsageFlags usage,
                       VkMemoryPropertyFlags wanted);

/// A 2D image (or 2D array, or cube) with its view. Its memory belongs to a
/// pool block and stays there when the image is destroyed.
struct GpuImage {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    /// Descriptor set of a scene texture or UI image; null otherwise.
    VkDescriptorSet set = VK_NULL_HANDLE;
    /// Owned by the code that uses the image (for a scene texture its element
    /// in the ray-tracing texture array); 0 unless that code sets it.
    uint32_t rtIndex = 0;
    /// The image and its view are a cube (set by the code that makes cubes).
    bool cube = false;
};

/// Creates a device-local 2D image (no flags, depth 1, optimal tiling,
/// exclusive sharing, undefined initial layout) of `format`, `width` x
/// `height`, `mipLevels` levels, `layers` array layers and `samples`, with
/// `usage`; binds it to memory of the lowest device-local type the image
/// allows, taken from an unmapped block of `pool` (BlockSearch::FirstFit);
/// and creates a view over all levels and layers with `aspect` (2D for one
/// layer, 2D array for more). `img` is cleared first and then receives
/// `image` and `view`. Uses pool.device. Throws "no Vulkan memory type for
/// request" when no device-local type fits and vkCheck's errors otherwise;
/// on failure nothing is left behind and `img` stays cleared.
void createImage(GpuImage& img, GpuAllocator& pool, VkFormat format, uint32_t width, uint32_t height,
                 uint32_t mipLevels, VkImageUsageFlags usage, VkImageAspectFlags aspect,
                 VkSampleCountFlagBits samples, uint32_t layers);

/// vkDestroyImageView(view), then vkDestroyImage(image), then clears every
/// field of `img`. Safe on a cleared record (Vulkan ignores null handles).
/// The memory stays with its pool.
void destroyImage(VkDevice device, GpuImage& img);

}  // namespace qz::render::vk
