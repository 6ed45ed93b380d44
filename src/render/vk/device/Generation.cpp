#include "render/vk/device/Generation.h"

namespace qz::render::vk {

Generation::~Generation() {
    // The pool's blocks are freed through the pool's own device handle,
    // which is the generation's device whenever blocks exist.
    memory.releaseAll();
    if (pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device, pool, nullptr);
}

}  // namespace qz::render::vk
