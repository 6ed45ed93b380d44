#pragma once
// A resource generation: the memory pool and descriptor pool that a set of
// GPU objects (one scene, one retained source, one staging batch, one
// ray-tracing group) is made from, shared by reference among them.
//
// Always held through std::shared_ptr<Generation>. When the last owner lets
// go, every block of `memory` is freed (in creation order) and then the
// descriptor pool, when set, is destroyed (freeing every set made from it).
// Every buffer, image and view made from the generation must have been
// destroyed before; the owners guarantee that by holding a reference until
// their own destruction has run.
#include "render/vk/device/GpuMemory.h"

#include <vulkan/vulkan.h>

namespace qz::render::vk {

struct Generation {
    VkDevice device = VK_NULL_HANDLE;  ///< the device of `memory` and `pool`
    /// The generation's memory pool; a new generation has the pool
    /// defaults (granularity 1, 64 MiB blocks, no device addresses, no blocks).
    GpuAllocator memory;
    /// Descriptor pool for the generation's texture sets; null when none.
    VkDescriptorPool pool = VK_NULL_HANDLE;

    Generation() = default;
    Generation(const Generation&) = delete;
    Generation& operator=(const Generation&) = delete;
    /// Frees the blocks, then destroys the descriptor pool (see above).
    ~Generation();
};

}  // namespace qz::render::vk
