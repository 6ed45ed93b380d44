#pragma once
// What one upload flush copies to the GPU: buffer contents and image levels.
//
// The records do not own the bytes they point to: the bytes must stay valid
// until the flush that uploads the batch has returned.
#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::render::vk {

/// One buffer upload. The copy always lands at offset 0 of `dst`.
struct BufferUpload {
    VkBuffer dst = VK_NULL_HANDLE;  ///< destination buffer (transfer-destination usage)
    const void* data = nullptr;     ///< first byte to copy; `size` bytes must be readable
    VkDeviceSize size = 0;          ///< bytes to copy
    uint64_t spare = 0;             ///< unused word, kept for the record's layout; always 0
};

/// One mip level of an image upload: all array layers of the level, layer
/// after layer, tightly packed.
struct ImageLevel {
    const void* data = nullptr;  ///< first byte of the level
    size_t size = 0;             ///< bytes of the level (all layers)
    uint32_t width = 0;          ///< level width in texels
    uint32_t height = 0;         ///< level height in texels
};

/// One image upload: its levels from mip 0 up.
struct ImageUpload {
    VkImage image = VK_NULL_HANDLE;  ///< destination image
    std::vector<ImageLevel> levels;  ///< mip 0 first
    uint32_t layers = 1;             ///< array layers written per level
};

/// Everything one flush uploads. Owns only its vectors, not the bytes.
struct UploadBatch {
    std::vector<BufferUpload> buffers;
    std::vector<ImageUpload> images;
};

}  // namespace qz::render::vk
