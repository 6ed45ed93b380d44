#include "render/vk/VkRendererFactory.h"

#include "render/vk/VkRenderer.h"

#include <cstdlib>

namespace qz::render {

std::unique_ptr<Renderer> makeVkRenderer() {
    auto r = std::make_unique<vk::VkRenderer>();
    if (char const* dir = std::getenv("QZ_VK_CAPTURE_DIR")) r->captureDir_ = dir;
    r->presentStats_ = std::getenv("QZ_VK_PRESENT_STATS") != nullptr;
    return r;
}

} // namespace qz::render
