#pragma once
// One-shot submissions on the shared test device for the resource tests: a
// transient command pool, the queue mutex, the OneShotContext over them and
// a memory pool (block size 0) for the test's own buffers and images.
#include "render/vk/VkTestDevice.h"
#include "render/vk/device/GpuMemory.h"
#include "render/vk/resources/Upload.h"

#include <mutex>

namespace qz::render::vk::test {

struct TestOneShot {
    VkCommandPool pool = VK_NULL_HANDLE;
    std::mutex mutex;
    OneShotContext ctx;
    GpuAllocator mem{};

    /// Sets everything up on `dev`; false (with the pool left null) when the
    /// command pool cannot be made.
    bool open(VkTestDevice const& dev) {
        VkCommandPoolCreateInfo pci{};
        pci.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        pci.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
        pci.queueFamilyIndex = dev.queueFamily;
        if (vkCreateCommandPool(dev.device, &pci, nullptr, &pool) != VK_SUCCESS) return false;
        ctx.device = dev.device;
        ctx.queue = dev.queue;
        ctx.queueMutex = &mutex;
        ctx.uploadPool = pool;
        ctx.memoryProperties = dev.memory;
        ctx.granularity = dev.properties.limits.bufferImageGranularity;
        mem.device = dev.device;
        mem.properties = dev.memory;
        mem.granularity = ctx.granularity;
        mem.blockSize = 0;
        return true;
    }
    /// Frees the memory pool and the command pool (the device must be idle
    /// and the test's buffers and images destroyed).
    void close(VkDevice device) {
        mem.releaseAll();
        vkDestroyCommandPool(device, pool, nullptr);
        pool = VK_NULL_HANDLE;
    }
};

}  // namespace qz::render::vk::test
