#include "render/vk/VkRendererFactory.h"

#include "render/vk/VkRenderer.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace qz::render {

std::unique_ptr<Renderer> makeVkRenderer() {
    auto r = std::make_unique<vk::VkRenderer>();
    std::optional<std::string> captureDir;
    if (char const* dir = std::getenv("QZ_VK_CAPTURE_DIR")) captureDir = dir;
    r->setDiagnostics(std::move(captureDir), std::getenv("QZ_VK_PRESENT_STATS") != nullptr);
    return r;
}

} // namespace qz::render
