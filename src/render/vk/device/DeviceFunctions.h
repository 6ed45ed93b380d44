#pragma once
// Loading device-level Vulkan functions that the loader does not export
// (extension entry points such as the acceleration-structure functions).
#include <vulkan/vulkan.h>

#include <stdexcept>
#include <string>

namespace qz::render::vk {

/// vkGetDeviceProcAddr(device, name); throws std::runtime_error("missing " +
/// name) when the device does not provide the function.
inline PFN_vkVoidFunction loadDeviceFunction(VkDevice device, const char* name) {
    PFN_vkVoidFunction f = vkGetDeviceProcAddr(device, name);
    if (f == nullptr) throw std::runtime_error(std::string("missing ") + name);
    return f;
}

/// Stores the device function `name` in `out`, typed as the caller's PFN_*;
/// throws std::runtime_error("missing " + name) when it is missing (`out`
/// is then left unchanged).
template <typename Pfn>
void loadDeviceFunction(VkDevice device, Pfn& out, const char* name) {
    out = reinterpret_cast<Pfn>(loadDeviceFunction(device, name));
}

}  // namespace qz::render::vk
