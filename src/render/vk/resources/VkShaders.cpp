#include "render/vk/resources/VkShaders.h"

#include <stdexcept>
#include <string>

namespace qz::render::vk {
namespace {

#include "VkShaderModules.inc"

const ShaderModuleInfo kModules[] = {QZ_VK_SHADER_MODULE_ROWS};

} // namespace

std::span<const ShaderModuleInfo> shaderModules() { return kModules; }

std::span<const uint32_t> shaderModule(std::string_view role) {
    for (const ShaderModuleInfo& m : kModules) {
        if (m.role == role) return m.code;
    }
    throw std::out_of_range("no Vulkan shader module '" + std::string(role) + "'");
}

} // namespace qz::render::vk
