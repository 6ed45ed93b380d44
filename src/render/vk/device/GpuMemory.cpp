#include "render/vk/device/GpuMemory.h"

#include "render/vk/device/VkCheck.h"

#include <algorithm>
#include <stdexcept>

namespace qz::render::vk {
namespace {

constexpr const char* kNoMemoryType = "no Vulkan memory type for request";

/// `value` rounded up to a multiple of `alignment` (>= 1; any value, not
/// only powers of two, since granularity comes from the device).
VkDeviceSize alignUp(VkDeviceSize value, VkDeviceSize alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

int32_t findMemoryType(const VkPhysicalDeviceMemoryProperties& properties, uint32_t typeBits,
                       VkMemoryPropertyFlags wanted) {
    const uint32_t count = std::min<uint32_t>(properties.memoryTypeCount, VK_MAX_MEMORY_TYPES);
    for (uint32_t i = 0; i < count; ++i) {
        if ((typeBits & (1u << i)) == 0) continue;
        if ((properties.memoryTypes[i].propertyFlags & wanted) != wanted) continue;
        return static_cast<int32_t>(i);
    }
    return -1;
}

Allocation GpuAllocator::allocate(const VkMemoryRequirements& req, VkMemoryPropertyFlags wanted) {
    const int32_t type = findMemoryType(properties, req.memoryTypeBits, wanted);
    if (type < 0) throw std::runtime_error(kNoMemoryType);
    const bool mapped = (wanted & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
    return allocateFrom(static_cast<uint32_t>(type), mapped, req.size, req.alignment, BlockSearch::NewestOnly);
}

Allocation GpuAllocator::allocateFrom(uint32_t typeIndex, bool mapped, VkDeviceSize size, VkDeviceSize alignment,
                                      BlockSearch search) {
    const VkDeviceSize align = std::max<VkDeviceSize>({granularity, alignment, 1});
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        MemoryBlock& b = *it;
        if (b.typeIndex != typeIndex || (b.mapped != nullptr) != mapped) continue;
        const VkDeviceSize offset = alignUp(b.used, align);
        if (offset <= b.size && size <= b.size - offset) {
            b.used = offset + size;
            return {b.memory, offset, b.mapped ? static_cast<char*>(b.mapped) + offset : nullptr};
        }
        if (search == BlockSearch::NewestOnly) break;
    }

    VkMemoryAllocateFlagsInfo flags{};
    flags.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO;
    flags.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
    flags.deviceMask = 0;
    VkMemoryAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    ai.pNext = deviceAddress ? &flags : nullptr;
    ai.allocationSize = std::max(blockSize, size);
    ai.memoryTypeIndex = typeIndex;
    MemoryBlock b;
    b.size = ai.allocationSize;
    b.typeIndex = typeIndex;
    vkCheck(vkAllocateMemory(device, &ai, nullptr, &b.memory), "vkAllocateMemory(device_, &ai, nullptr, &b.memory)");
    if (mapped) {
        const VkResult r = vkMapMemory(device, b.memory, 0, VK_WHOLE_SIZE, 0, reinterpret_cast<void**>(&b.mapped));
        if (r != VK_SUCCESS) vkFreeMemory(device, b.memory, nullptr);  // not yet in the pool: free it here
        vkCheck(r, "vkMapMemory(device_, b.memory, 0, VK_WHOLE_SIZE, 0, reinterpret_cast<void**>(&b.mapped))");
    }
    b.used = size;
    blocks.push_back(b);
    return {b.memory, 0, b.mapped};
}

void GpuAllocator::releaseAll() {
    for (const MemoryBlock& b : blocks) vkFreeMemory(device, b.memory, nullptr);
    blocks.clear();
}

GpuBuffer createBuffer(GpuAllocator& pool, VkDeviceSize size, VkBufferUsageFlags usage,
                       VkMemoryPropertyFlags wanted) {
    VkDevice device = pool.device;
    VkBufferCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    ci.size = size;
    ci.usage = usage;
    ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    GpuBuffer b;
    vkCheck(vkCreateBuffer(device, &ci, nullptr, &b.buffer), "vkCreateBuffer(device_, &ci, nullptr, &b.buffer)");
    try {
        VkMemoryRequirements req{};
        vkGetBufferMemoryRequirements(device, b.buffer, &req);
        const Allocation a = pool.allocate(req, wanted);
        vkCheck(vkBindBufferMemory(device, b.buffer, a.memory, a.offset),
                "vkBindBufferMemory(device_, b.buffer, a.memory, a.offset)");
        b.mapped = a.mapped;
    } catch (...) {
        vkDestroyBuffer(device, b.buffer, nullptr);
        throw;
    }
    return b;
}

void createImage(GpuImage& img, GpuAllocator& pool, VkFormat format, uint32_t width, uint32_t height,
                 uint32_t mipLevels, VkImageUsageFlags usage, VkImageAspectFlags aspect,
                 VkSampleCountFlagBits samples, uint32_t layers) {
    VkDevice device = pool.device;
    img = GpuImage{};

    VkImageCreateInfo ci{};

    ci.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    ci.imageType = VK_IMAGE_TYPE_2D;
    ci.format = format;
    ci.extent = {width, height, 1};
    ci.mipLevels = mipLevels;
    ci.arrayLayers = layers;
    ci.samples = samples;
    ci.tiling = VK_IMAGE_TILING_OPTIMAL;
    ci.usage = usage;
    ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    const VkResult created = vkCreateImage(device, &ci, nullptr, &img.image);
    if (created != VK_SUCCESS) img = GpuImage{};
    vkCheck(created, "vkCreateImage(device_, &ci, nullptr, &img.image)");
    try {
        VkMemoryRequirements req{};
        vkGetImageMemoryRequirements(device, img.image, &req);
        const int32_t type = findMemoryType(pool.properties, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        if (type < 0) throw std::runtime_error(kNoMemoryType);
        const Allocation a =
            pool.allocateFrom(static_cast<uint32_t>(type), false, req.size, req.alignment, BlockSearch::FirstFit);
        vkCheck(vkBindImageMemory(device, img.image, a.memory, a.offset),
                "vkBindImageMemory(device_, img.image, a.memory, a.offset)");

        VkImageViewCreateInfo vi{};

        vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        vi.image = img.image;
        vi.viewType = layers == 1 ? VK_IMAGE_VIEW_TYPE_2D : VK_IMAGE_VIEW_TYPE_2D_ARRAY;
        vi.format = format;
        vi.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                         VK_COMPONENT_SWIZZLE_IDENTITY};
        vi.subresourceRange = {aspect, 0, mipLevels, 0, layers};
        vkCheck(vkCreateImageView(device, &vi, nullptr, &img.view), "vkCreateImageView(device_, &vi, nullptr, &img.view)");
    } catch (...) {
        vkDestroyImage(device, img.image, nullptr);
        img = GpuImage{};
        throw;
    }
}

void destroyImage(VkDevice device, GpuImage& img) {
    vkDestroyImageView(device, img.view, nullptr);
    vkDestroyImage(device, img.image, nullptr);
    img = GpuImage{};
}

}  // namespace qz::render::vk
