#include "render/vk/device/VkCheck.h"

#include <stdexcept>
#include <string>

namespace qz::render::vk {

void vkCheck(VkResult result, const char* call) {
    if (result == VK_SUCCESS) return;
    throw std::runtime_error(std::string(call ? call : "") + " failed (VkResult " +
                             std::to_string(static_cast<int>(result)) + ")");
}

}  // namespace qz::render::vk
