#include "render/factory/RendererFactory.h"

#include "render/gl/GlRendererFactory.h"
#include "render/vk/VkRendererFactory.h"

namespace qz::render {

std::unique_ptr<Renderer> createRenderer(bool vulkan) {
    return vulkan ? makeVkRenderer() : makeGlRenderer();
}

} // namespace qz::render
